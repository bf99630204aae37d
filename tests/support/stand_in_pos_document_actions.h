#pragma once

#include <QList>
#include <QString>

class StandInBackOffice;

// The document output of the point of sale in the stand-in, installed over the POS demo
// actions:
//
//   "POS.Get" 2.0 for the history's tickets 900 to 919: the whole closed ticket (its
//            fiscal row with ATCUD, QR data and certification, then three line rows);
//            every other call goes to the handler installed before.
//   "Pos.IVA" for the same tickets: the VAT of their three lines (6, 13 and 23 %).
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

// One line of the closed tickets of the history (900 to 919), as their documents hold it.
struct HistoryLine {
    QString reference;
    QString description;
    int quantity;
    qint64 priceCents;
    int vatRate;
};
const QList<HistoryLine>& historyLines();

// The QR text of history ticket `ticket`.
QString qrText(const QString& ticket);

}  // namespace PosDocumentDemoData
