#pragma once

#include <QList>
#include <QString>

class StandInBackOffice;

// The document output of the point of sale in the stand-in, installed over the POS demo
// actions:
//
//   "POS.Get" 2.0 for the history's tickets 900 to 919: the whole closed ticket (its
//            fiscal row with ATCUD, QR data, total and the issuer's tax number, then three
//            line rows: two coffees at 23 %, a toast at 13 % and 1 + (ticket - 900)
//            waters at 6 %); every other call goes to the handler installed before.
//   "Pos.IVA" for the same tickets: the VAT of their lines by rate, each line's VAT at
//            its own rate and rounded.
//   "Pos.Report"  reports "1" to "4" in the back office's own row shapes ("Table" rows
//            with Descricao_Tipo_Documento, TP, Categoria, Qtd, Total ...); report "9"
//            answers nothing.
//   "ReadDocumentEmailPayload"  the SMTP settings of `smtp` (host, port, user,
//            password, sender, "SSL" or "TLS") with the document's XML.
struct StandInSmtpAccount {
    QString host = QStringLiteral("127.0.0.1");
    int port = 587;
    QString user = QStringLiteral("pos");
    QString password = QStringLiteral("segredo");
    QString from = QStringLiteral("pos@restaurante.example");
    QString security = QStringLiteral("TLS");
    bool secure = true;
};
void installPosDocumentActions(StandInBackOffice& backOffice, StandInSmtpAccount smtp = {});

namespace PosDocumentDemoData {

// A line of a history document: its VAT is that of the line's own rate, rounded.
struct HistoryLine {
    QString reference;
    QString description;
    int quantity;
    qint64 priceCents;
    int rate;

    qint64 totalCents() const { return priceCents * quantity; }
    qint64 netCents() const;
};
// The lines of history ticket `ticket` (900 to 919): two coffees, a toast and
// 1 + (ticket - 900) waters.
QList<HistoryLine> historyLines(const QString& ticket);

// The document type of history ticket `ticket` ("FR" for 904, 909, ..., else "FS"), its
// total in cents (what its history row shows), and its QR text (bases and VAT by rate).
QString documentType(const QString& ticket);
qint64 totalCents(const QString& ticket);
QString qrText(const QString& ticket);

}  // namespace PosDocumentDemoData
