#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_history_document.h"
#include "pos/models/pos_invoice.h"
#include "services/row.h"

// The POS's last documents and their second copies. The list is one "POS.Get" 0.2
// request; a second copy is rebuilt from the back office (the whole ticket, its VAT
// summary and the amounts only the history row holds) by PosInvoiceBuilder, never
// stored. A second copy carries the "2.ª via" mark and, when its fiscal data give no
// date, the date of its history row.
class PosHistoryService {
public:
    // The documents of the history; fails with "Sem resposta em RezORE 0.2" without a reply.
    static QCoro::Task<QList<PosHistoryDocument>> loadHistory(GlobalData data);
    // The second copy of a document; fails with "Sem resposta ao buscar o talao " + ticket
    // without a reply, and with "O historico nao retornou o numero do talao." when the
    // document has no ticket.
    static QCoro::Task<PosInvoice> secondCopy(GlobalData data, PosHistoryDocument document,
                                              QString softwareCertificate);

    static QList<PosHistoryDocument> parseHistory(const QString& reply);
    static QList<LinhaPos> parseLines(const QString& reply);
    // The trimmed value of the first name with text, exactly or once normalised; else empty.
    static QString first(const Row& row, const QList<QStringView>& names);

    // Lower case, "/" and "-" as blanks, "," as ".", runs of white space as one blank, trimmed.
    static QString normalizeSearch(const QString& text);
    // The documents whose ticket, type, series, number, display number, date, total,
    // customer, tax number and table hold the search, in order; all for an empty search.
    static QList<PosHistoryDocument> filter(const QList<PosHistoryDocument>& documents, const QString& search);

    // "2026-12-20 12:30" and the other forms of the history's dates; invalid when unknown.
    static QDateTime parseRowDate(const QString& text);

private:
    PosHistoryService() = delete;
};
