/*
 * Asks the back office for articles by a typed text or a scanned code through the same request and
 * parses the XML reply. The typed search throws when nothing comes back and is capped; the barcode
 * look-up logs that case and gives an empty list, with no cap.
 */
#include "pos/services/till/classic_article_search.h"

#include <utility>

#include "pos/services/parsers/pos_produto_parsers.h"
#include "pos/services/requests/pos_service.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"

QCoro::Task<QList<ProdutoPos>> ClassicArticleSearch::search(GlobalData data, QString entity, QString text,
                                                            PosText texts) {
    QCoro::Task<PosService::Reply> asking = PosService::searchProdutos(std::move(data), entity, text);
    const PosService::Reply reply = co_await asking;
    if (!reply || reply->body.trimmed().isEmpty())
        throw FormatException(texts.ui(QStringLiteral("serverNoResponse")));
    QList<ProdutoPos> products = parseProdutosFromXml(reply->body);
    // A reply with 130 hits keeps its first 100, and the caller is not told of the cut.
    if (products.size() > maxResults)
        products.resize(maxResults);
    co_return products;
}

QCoro::Task<QList<ProdutoPos>> ClassicArticleSearch::lookUpBarcode(GlobalData data, QString entity, QString code) {
    QCoro::Task<PosService::Reply> asking = PosService::searchProdutos(std::move(data), entity, code);
    const PosService::Reply reply = co_await asking;
    if (!reply || reply->body.trimmed().isEmpty()) {
        qCWarning(lcPos).noquote() << "barcode look-up not answered, no article found:"
                                   << SharedFunctions::replyState(reply);
        // An empty list here looks the same as an unknown code; only the log tells them apart.
        co_return QList<ProdutoPos>{};
    }
    co_return parseProdutosFromXml(reply->body);
}
