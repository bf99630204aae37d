/*
 * Turns the back office's look-up replies into the lists of series, sellers and warehouses that
 * the payment screen offers. Each load coroutine sends one named look-up, logs a reply it cannot
 * use, and passes it to a plain function that reduces the rows to distinct values. Those functions
 * get their rows from lookupRows, which also opens a document carried as text inside another one.
 * No state is kept between calls, and a request error is not caught here, so it reaches whoever
 * awaits the load.
 */
#include "pos/services/till/classic_payment_lookups.h"

#include <QSet>
#include <algorithm>
#include <exception>
#include <memory>

#include "pos/services/parsers/pos_xml_tree.h"
#include "pos/services/requests/pos_nv_entity_service.h"
#include "services/base/norvane_log.h"

namespace {

// Levels count from 0, so the outer reply and four documents nested inside it are read. The limit
// also ends the recursion of rowsAt.
constexpr int kDeepestLevel = 4;

// The order of the names is their priority. With "Serie" present but blank and "Codigo" holding
// "B", the result is empty, and the callers then skip the row.
QString firstField(const Row& row, std::initializer_list<QStringView> names) {
    // The first field that the row has wins, even when its text is empty.
    for (QStringView name : names) {
        if (row.keys().contains(name.toString()))
            return row.value(name).trimmed();
    }
    return {};
}

// A look-up without a usable reply offers no choices, without a message: the log says why.
void noteUnusable(const char* lookUp, const std::optional<PosReply>& reply) {
    if (!reply || !reply->isOk() || reply->body.trimmed().isEmpty())
        qCWarning(lcPos).noquote() << lookUp
                                   << "not read, no choices offered:" << SharedFunctions::replyState(reply);
}

}  // namespace

QList<Row> ClassicPaymentLookups::lookupRows(const QString& text) { return rowsAt(text, 0); }

QList<Row> ClassicPaymentLookups::rowsAt(const QString& text, int level) {
    if (level > kDeepestLevel || text.trimmed().isEmpty())
        return {};
    std::shared_ptr<const PosXmlTree> tree;
    try {
        tree = PosXmlTree::parse(text);
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "payment look-up reply not read:" << NorvaneLog::currentFailure();
        // A reply that is not XML offers no choices.
        return {};
    }
    // A "Table" without child elements is passed over here because it has no fields to give. Its
    // text may still hold a nested document, which the second loop opens.
    QList<Row> rows;
    for (int e = 0; e < tree->elementCount(); ++e) {
        const QString& name = tree->localName(e);
        if ((name != u"Table" && name != u"Empresa") || tree->isLeaf(e))
            continue;
        Row row;
        for (int child = tree->firstChild(e); child >= 0; child = tree->nextSibling(child))
            row.insert(tree->localName(child), tree->trimmedText(child).toString());
        rows.append(row);
    }
    // Rows found at this level end the search, so rows of an outer and a nested document are never
    // mixed.
    if (!rows.isEmpty())
        return rows;
    for (int e = 0; e < tree->elementCount(); ++e) {
        if (!tree->isLeaf(e))
            continue;
        const QString inner = tree->trimmedText(e).toString();
        // An escaped document such as "&lt;Table&gt;" reads back as text that begins with "<".
        // Testing for that first spares ordinary values a parse that would fail and write a
        // warning for each of them.
        if (!inner.startsWith(u'<'))
            continue;
        // A leaf that does not parse or has no rows gives an empty list, and the loop goes on to
        // the next leaf.
        if (QList<Row> found = rowsAt(inner, level + 1); !found.isEmpty())
            return found;
    }
    return {};
}

// The parameters are taken by value because the coroutine outlives the call that started it.
// `documentType` is copied into the request, not moved, since seriesOf still needs it after the
// wait.
QCoro::Task<QStringList> ClassicPaymentLookups::loadSeries(GlobalData data, QString documentType) {
    QCoro::Task<std::optional<PosReply>> reading =
        PosNvEntityService::readLookup(QStringLiteral("Lookup.DocumentSeries"), std::move(data), documentType);
    const std::optional<PosReply> reply = co_await reading;
    noteUnusable("payment document series", reply);
    co_return seriesOf(reply, documentType);
}

QStringList ClassicPaymentLookups::seriesOf(const std::optional<PosReply>& reply, const QString& documentType) {
    QStringList series;
    for (const Row& row : lookupRows(reply ? reply->body : QString())) {
        const QString value = firstField(row, {u"Serie", u"Codigo"});
        if (!value.isEmpty() && !series.contains(value))
            series.append(value);
    }
    // The type is compared trimmed and in capitals, so " tl " counts as "TL". A missing reply ends
    // here too, because it is read as an empty text without rows.
    const QString type = documentType.trimmed().toUpper();
    if (series.isEmpty() && (type == u"TL" || type == u"VM"))
        series.append(QStringLiteral("A"));
    return series;
}

QCoro::Task<QStringList> ClassicPaymentLookups::loadSellers(GlobalData data) {
    QCoro::Task<std::optional<PosReply>> reading =
        PosNvEntityService::readLookup(QStringLiteral("Zidi_De.Ver_Vendedores"), std::move(data));
    const std::optional<PosReply> reply = co_await reading;
    noteUnusable("payment sellers", reply);
    co_return sellersOf(reply);
}

QStringList ClassicPaymentLookups::sellersOf(const std::optional<PosReply>& reply) {
    QStringList sellers;
    for (const Row& row : lookupRows(reply ? reply->body : QString())) {
        // Duplicates are found by exact text, so "Ana" and "ana" stay two sellers; the sort below
        // puts capitals first, "Zita" before "ana".
        const QString value = firstField(row, {u"Valor", u"Utilizador", u"Codigo"});
        if (!value.isEmpty() && !sellers.contains(value))
            sellers.append(value);
    }
    // Sorted by character codes, not by the locale.
    std::sort(sellers.begin(), sellers.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return sellers;
}

QCoro::Task<QList<ClassicPaymentLookups::Warehouse>> ClassicPaymentLookups::loadWarehouses(GlobalData data) {
    QCoro::Task<std::optional<PosReply>> reading =
        PosNvEntityService::readLookup(QStringLiteral("Lookup.Warehouse"), std::move(data));
    const std::optional<PosReply> reply = co_await reading;
    noteUnusable("payment warehouses", reply);
    co_return warehousesOf(reply);
}

QList<ClassicPaymentLookups::Warehouse> ClassicPaymentLookups::warehousesOf(const std::optional<PosReply>& reply) {
    QList<Warehouse> warehouses;
    for (const Row& row : lookupRows(reply ? reply->body : QString())) {
        const QString code = firstField(row, {u"Codigo", u"Armazem"});
        if (code.isEmpty())
            continue;
        const QString description = row.value(u"Descricao").trimmed();
        const QString shown = description.isEmpty() ? code : description;
        // A repeated code changes the text in place and keeps its first position: 1 "Main", 2
        // "Shop", 1 "Depot" gives 1 "Depot", 2 "Shop". A repeat without a description puts the
        // code back as the text.
        auto same = std::find_if(warehouses.begin(), warehouses.end(),
                                 [&code](const Warehouse& warehouse) { return warehouse.first == code; });
        if (same != warehouses.end())
            same->second = shown;
        else
            warehouses.append({code, shown});
    }
    return warehouses;
}

// "ana@loja" is shown as "ana". Two sellers can share the shown text, so it cannot stand in for
// the seller's full value.
QString ClassicPaymentLookups::sellerText(const QString& seller) {
    const qsizetype at = seller.indexOf(u'@');
    return at < 0 ? seller : seller.left(at);
}
