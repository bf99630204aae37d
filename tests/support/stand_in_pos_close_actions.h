#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <utility>

class StandInBackOffice;

// The closes of the point of sale in the stand-in, over a ticket book of their own that
// keeps its state while the stand-in lives:
//
//   ticket 2001, table 7:  line 1 (document line 11) CAF01 3 x 0.80,
//                          line 2 (12) TOS01 2 x 3.50, line 3 (13) AGU01 1 x 1.00
//   ticket 2002, table 8:  line 1 (21) PRA01 2 x 9.50
//
//   "POS.Close"         the ticket of Query is closed whole into one document (a ticket of
//                       no book of its own goes to the "POS.Close" installed before).
//   "POS.PartialClose"  the quantities of Linhas (by Numero_Linha_Documento) leave the
//                       ticket of Query into a new ticket, closed into one document; the
//                       payments must add up to Amount. The reply, XML held as text, says
//                       Status, ComId, Talao_Emitido (the new ticket), Talao_Restante (the
//                       ticket, or "0" when nothing is left of it) and Numero_Documento.
//
// Each accepted close issues one document. A refused one answers Status "ERROR" with an
// Error text and issues none. Both are write actions of the stand-in: a repeated ComId
// gets the first answer again and issues nothing.
struct StandInPosCloseBook {
    struct Line {
        QString lineNumber{};
        QString documentLineNumber{};
        QString reference{};
        qint64 quantityMilli = 0;  // thousandths
        qint64 priceCents = 0;
    };
    struct Ticket {
        QString id{};
        QString table{};
        QList<Line> lines{};
        bool closed = false;
    };
    struct Document {
        QString number{};  // "<Doc_Type> A/<n>"
        QString action{};  // "POS.Close" or "POS.PartialClose"
        QString ticket{};  // the ticket closed into it
        QString comId{};
        qint64 totalCents = 0;
    };

    QMap<QString, Ticket> tickets;  // by id
    QList<Document> documents;      // in the order issued
    int nextTicket = 3001;
    int nextDocument = 501;

    StandInPosCloseBook();

    int issuedDocuments() const { return int(documents.size()); }
};

// The chosen lines (Numero_Linha_Documento, Quantity) and the payment amounts of a
// "POS.PartialClose" request, read from its body.
struct StandInPartialCloseRequest {
    QList<std::pair<QString, QString>> lines{};
    QList<QString> payments{};

    static StandInPartialCloseRequest read(const QByteArray& body);
};

// Installs the two actions and gives their ticket book. A partial close of a ticket of no
// book of its own goes to the "POS.PartialClose" installed before.
std::shared_ptr<StandInPosCloseBook> installPosCloseActions(StandInBackOffice& backOffice);
