#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "pos/services/texts/pos_text.h"

// The till's article look-ups through "POS.ReadProduct": the search of the article
// search dialog and the look-up of a scanned barcode. Both send the customer's code as
// the entity ("0" without one).
class ClassicArticleSearch {
public:
    // The most hits a search shows.
    static constexpr qsizetype maxResults = 100;

    // The hits of a typed or scanned text, at most maxResults, in reply order. No reply,
    // or a blank one, throws FormatException with the text `serverNoResponse`; a reply
    // that is not XML or carries a fault throws what the reply reader throws.
    static QCoro::Task<QList<ProdutoPos>> search(GlobalData data, QString entity, QString text, PosText texts);
    // The articles of a scanned code; no reply, or a blank one, finds none.
    static QCoro::Task<QList<ProdutoPos>> lookUpBarcode(GlobalData data, QString entity, QString code);

private:
    ClassicArticleSearch() = delete;
};
