/*
 * Fetches a POS report as XML, flattens it into rows of named text fields and lays those rows out
 * as table cells or as fixed-width print lines. load() awaits the reply and hands its body to
 * parseRows(); columns() and cellText() then serve a table, while buildPrintLines() puts a heading
 * around the lines of buildTablePrintLines(). Both ways read fields through reportValue(), whose
 * key lists put the preferred name first, and both translate document and payment types with the
 * same token rules. Rows, texts and width are handed in by the caller.
 */
#include "pos/services/output/pos_report_service.h"

#include <QRegularExpression>
#include <cmath>
#include <stdexcept>

#include "pos/services/parsers/pos_xml_element.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/texts/pos_text.h"

namespace {

// The order is a priority: reportValue() takes the first key that has a non-empty value, so the
// description of the type wins over the bare type when a row holds both.
const QStringList kDocumentKeys{QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Descricao"),
                                QStringLiteral("Descrição"), QStringLiteral("Tipo_Documento"),
                                QStringLiteral("Documento")};
const QStringList kPaymentKeys{QStringLiteral("Descricao_Tipo_Pagamento"), QStringLiteral("Descricao_Pagamento"),
                               QStringLiteral("TP"), QStringLiteral("Tipo_Pagamento"), QStringLiteral("TipoPagamento"),
                               QStringLiteral("Payment_Type")};
const QStringList kTotalKeys{QStringLiteral("Total"), QStringLiteral("Valor_Total")};
const QStringList kCategoryKeys{QStringLiteral("Categoria"), QStringLiteral("Grupo"), QStringLiteral("Familia")};
const QStringList kQuantityKeys{QStringLiteral("Qtd"), QStringLiteral("Qtd."), QStringLiteral("Quantidade")};
const QStringList kDescriptionKeys{QStringLiteral("Descricao_Produto"), QStringLiteral("Descricao_Artigo"),
                                   QStringLiteral("Descricao"), QStringLiteral("Descrição")};
const QStringList kReferenceKeys{QStringLiteral("Referencia"), QStringLiteral("Referência")};

// A token matches when it equals an entry of exact or contains an entry of contains; key then
// names the interface text. Entries must be written as normalizeToken() leaves text, in upper case
// without accents, spaces or signs, or they cannot match. Short codes belong in exact, because two
// letters would turn up inside longer words.
struct TokenRule {
    QStringList exact;
    QStringList contains;
    const char* key;
};

// Rules are tried in order and the first match wins. Text with an empty token, such as "--", and
// text that no rule matches come back cleaned but untranslated, so an unknown type still shows.
QString applyRules(const QString& text, const PosText& texts, const QList<TokenRule>& rules) {
    const QString cleaned = PosReportService::clean(text);
    const QString token = PosReportService::normalizeToken(cleaned);
    if (token.isEmpty())
        return cleaned;
    for (const TokenRule& rule : rules) {
        bool match = rule.exact.contains(token);
        for (const QString& part : rule.contains)
            match = match || token.contains(part);
        if (match)
            return texts.ui(QString::fromLatin1(rule.key));
    }
    return cleaned;
}

PosReportRow rowOf(const PosXmlElement& element) {
    PosReportRow row;
    for (const PosXmlElement& child : element.childElements()) {
        const QString name = child.localName();
        // When a child name repeats, the earlier entry is removed first, so the last value is the
        // one kept.
        if (row.fields.contains(name))
            row.fields.remove(name);
        row.fields.insert(name, child.text());
    }
    return row;
}

}  // namespace

// columns() and buildTablePrintLines() branch on these ids. An id added here alone would get the
// layout of report 1, their fallback.
QList<PosReportDefinition> PosReportService::localizedReports(const PosText& texts) {
    return {{QStringLiteral("1"), texts.ui(QStringLiteral("reportDocument"))},
            {QStringLiteral("2"), texts.ui(QStringLiteral("reportPayment"))},
            {QStringLiteral("3"), texts.ui(QStringLiteral("reportCategory"))},
            {QStringLiteral("4"), texts.ui(QStringLiteral("reportProduct"))}};
}

// The ValueKind of a column decides whether cellText() translates its value or shows it as it
// came, apart from white space.
QList<PosReportService::Column> PosReportService::columns(const QString& reportId, const PosText& texts) {
    auto label = [&texts](const char* key) { return texts.ui(QString::fromLatin1(key)); };
    if (reportId == u"2")
        return {{label("documentType"), 3, kDocumentKeys, ValueKind::documentType},
                {label("payment"), 2, kPaymentKeys, ValueKind::paymentType},
                {label("total"), 1.3, kTotalKeys, ValueKind::normal}};
    if (reportId == u"3")
        return {{label("documentType"), 2.4, kDocumentKeys, ValueKind::documentType},
                {label("category"), 2.2, kCategoryKeys, ValueKind::normal},
                {label("total"), 1.2, kTotalKeys, ValueKind::normal}};
    if (reportId == u"4")
        return {{label("quantityShort"), 1.1, kQuantityKeys, ValueKind::normal},
                {label("description"), 2.3, kDescriptionKeys, ValueKind::normal},
                {label("reference"), 1.7, kReferenceKeys, ValueKind::normal},
                {label("total"), 1.2, kTotalKeys, ValueKind::normal}};
    return {{label("documentType"), 3, kDocumentKeys, ValueKind::documentType},
            {label("total"), 1.3, kTotalKeys, ValueKind::normal}};
}

QCoro::Task<QList<PosReportRow>> PosReportService::load(GlobalData data, QString reportId) {
    QCoro::Task<PosService::Reply> request = PosService::rezOreReport(data, reportId);
    const PosService::Reply reply = co_await request;
    // A missing reply and a body of nothing but white space both count as no response and throw. A
    // body in which parseRows() finds no rows is returned as an empty list instead.
    if (!reply || reply->body.trimmed().isEmpty())
        throw std::runtime_error(PosText::of()
                                     .ui(QStringLiteral("posReportNoResponse"), {{QStringLiteral("id"), reportId}})
                                     .toStdString());
    co_return parseRows(reply->body);
}

// Tries four shapes of reply, from the most specific to the loosest, and stops at the first that
// gives rows: elements named Empresa, elements named Table, children of Message, and last any
// element that looks like a record. The order matters, because the loosest test could also pick up
// elements that an earlier shape treats differently. When no shape fits, the list is empty.
QList<PosReportRow> PosReportService::parseRows(const QString& reply) {
    const std::shared_ptr<const PosXmlTree> tree = PosXmlTree::parse(reply);
    auto named = [&tree](const QString& name) {
        QList<PosReportRow> rows;
        for (int i = 0; i < tree->elementCount(); ++i) {
            // A leaf of the right name holds text but no fields; counted as a row, it would end
            // the search with an empty record.
            if (tree->localName(i) == name && !tree->isLeaf(i))
                rows.append(rowOf(PosXmlElement(tree, i)));
        }
        return rows;
    };
    if (QList<PosReportRow> rows = named(QStringLiteral("Empresa")); !rows.isEmpty())
        return rows;
    if (QList<PosReportRow> rows = named(QStringLiteral("Table")); !rows.isEmpty())
        return rows;
    QList<PosReportRow> rows;
    for (int i = 0; i < tree->elementCount(); ++i) {
        if (tree->localName(i) != u"Message")
            continue;
        for (const PosXmlElement& child : PosXmlElement(tree, i).childElements()) {
            if (!child.isLeaf())
                rows.append(rowOf(child));
        }
    }
    if (!rows.isEmpty())
        return rows;
    for (int i = 0; i < tree->elementCount(); ++i) {
        const QList<PosXmlElement> children = PosXmlElement(tree, i).childElements();
        // A record needs at least four children, all of them leaves, and one with "total" or
        // "documento" in its name, in any case. The leaf test keeps out wrappers, whose children
        // have children of their own.
        if (children.size() < 4)
            continue;
        bool leaves = true;
        bool named = false;
        for (const PosXmlElement& child : children) {
            leaves = leaves && child.isLeaf();
            const QString lower = child.localName().toLower();
            named = named || lower.contains(u"total") || lower.contains(u"documento");
        }
        if (leaves && named)
            rows.append(rowOf(PosXmlElement(tree, i)));
    }
    return rows;
}

// Each key is tried exactly and then ignoring case before the next key is looked at, so key order
// outranks exact spelling: with the keys Total and Valor_Total, a field "total" beats an exact
// "Valor_Total". Empty values are passed over, and no hit gives an empty string.
QString PosReportService::reportValue(const PosReportRow& row, const QStringList& keys) {
    for (const QString& key : keys) {
        if (row.fields.contains(key) && !row.fields.value(key).isEmpty())
            return row.fields.value(key);
        for (const auto& [name, value] : row.fields.fields()) {
            if (name.compare(key, Qt::CaseInsensitive) == 0 && !value.isEmpty())
                return value;
        }
    }
    return {};
}

// Turns each run of white space, line breaks included, into one space and trims the ends, so that
// a value cannot split a printed line.
QString PosReportService::clean(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

QString PosReportService::cellText(const PosReportRow& row, const Column& column, const PosText& texts) {
    const QString value = clean(reportValue(row, column.keys));
    switch (column.kind) {
    case ValueKind::documentType:
        return localizedDocumentText(value, texts);
    case ValueKind::paymentType:
        return localizedPaymentText(value, texts);
    case ValueKind::normal:
        break;
    }
    return value;
}

// Makes spellings comparable: upper case, then the base letter of each character's decomposition,
// then only A to Z and 0 to 9. "Numerário" becomes NUMERARIO and "Fatura-Recibo" becomes
// FATURARECIBO.
QString PosReportService::normalizeToken(const QString& text) {
    QString out;
    for (const QChar c : text.toUpper()) {
        const QString plain = QString(c).normalized(QString::NormalizationForm_D);
        const QChar base = plain.isEmpty() ? c : plain.at(0);
        if ((base >= u'A' && base <= u'Z') || (base >= u'0' && base <= u'9'))
            out.append(base);
    }
    return out;
}

QString PosReportService::localizedDocumentText(const QString& text, const PosText& texts) {
    // The rules for FS and FR must stand before the one for FT: FATURASIMPLIFICADA and
    // FATURARECIBO both contain FATURA, so the general rule placed first would turn them into
    // plain invoices.
    static const QList<TokenRule> rules{
        {{QStringLiteral("FS")}, {QStringLiteral("FATURASIMPLIFICADA"), QStringLiteral("FACTURASIMPLIFICADA")},
         "simplifiedInvoiceShort"},
        {{QStringLiteral("NC")}, {QStringLiteral("NOTACREDITO"), QStringLiteral("CREDITNOTE")}, "creditNoteShort"},
        {{QStringLiteral("GT")}, {QStringLiteral("GUIATRANSPORTE"), QStringLiteral("TRANSPORT")}, "transportGuideShort"},
        {{QStringLiteral("GE")}, {QStringLiteral("GUIAENTRADA"), QStringLiteral("ENTRY")}, "entryGuideShort"},
        {{QStringLiteral("FR")},
         {QStringLiteral("FATURARECIBO"), QStringLiteral("FACTURARECIBO"), QStringLiteral("INVOICERECEIPT")},
         "invoiceReceiptShort"},
        {{QStringLiteral("FT"), QStringLiteral("FA"), QStringLiteral("FAC")},
         {QStringLiteral("FATURA"), QStringLiteral("FACTURA")},
         "invoice"},
        {{QStringLiteral("VB"), QStringLiteral("VD")},
         {QStringLiteral("VENDAAOBALCAO"), QStringLiteral("VENTAENMOSTRADOR"), QStringLiteral("COUNTERSALE")},
         "counterSale"},
    };
    return applyRules(text, texts, rules);
}

QString PosReportService::localizedPaymentText(const QString& text, const PosText& texts) {
    // DEBIT and CREDIT work as stems: "Débito" gives DEBITO and "Debit card" gives DEBITCARD, and
    // both match. A text that holds both stems goes to debitCard, the earlier rule.
    static const QList<TokenRule> rules{
        {{QStringLiteral("NU"), QStringLiteral("NUM")},
         {QStringLiteral("NUMERARIO"), QStringLiteral("DINHEIRO"), QStringLiteral("EFECTIVO"), QStringLiteral("CASH")},
         "cash"},
        {{QStringLiteral("MB")}, {QStringLiteral("MULTIBANCO"), QStringLiteral("DEBIT")}, "debitCard"},
        {{QStringLiteral("VI")}, {QStringLiteral("VISA"), QStringLiteral("CREDIT")}, "creditCard"},
        {{QStringLiteral("CH")}, {QStringLiteral("CHEQUE")}, "cheque"},
    };
    return applyRules(text, texts, rules);
}

// The prefix test is case-sensitive, and a code without it passes unchanged: "PT123" gives "123".
QString PosReportService::companyTaxId(const QString& companyCode) {
    return companyCode.startsWith(u"PT") ? companyCode.mid(2) : companyCode;
}

QString PosReportService::timeStamp(const QDateTime& now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Pads on the left only and rounds an odd space down: 5 characters in 10 columns get 2 spaces.
// Text of w characters or more comes back whole, not cut.
QString PosReportService::centerPrint(const QString& text, int w) {
    const QString c = clean(text);
    if (c.size() >= w)
        return c;
    return QString((w - c.size()) / 2, u' ') + c;
}

// Gives exactly n characters, cut or padded on the right, so that the next column starts at the
// same place on each line.
QString PosReportService::fit(const QString& text, int n) {
    const QString c = clean(text);
    return c.size() > n ? c.left(n) : c.leftJustified(n, u' ');
}

// Pads on the left, so that amounts line up on their right edge.
QString PosReportService::fitLeft(const QString& text, int n) {
    const QString c = clean(text);
    return c.size() > n ? c.left(n) : c.rightJustified(n, u' ');
}

// Here base is a width out of 42 columns, scaled to w and rounded: 18 stays 18 at w 42 and becomes
// 14 at w 32 (13.7). The result is at least 3. The inner max keeps the upper bound of std::clamp
// from falling below 3 when w is smaller, which would be undefined behaviour.
int PosReportService::proportionalWidth(int w, int base) {
    const int value = int(std::lround(double(w) * base / 42.0));
    return std::clamp(value, 3, std::max(3, w));
}

// Gives one column what the others and the single spaces between them leave, so it absorbs their
// rounding. Report 2 at w 32 has columns of 14 and 10 and 2 gaps, which leaves 6.
int PosReportService::remainingWidth(int w, const QList<int>& widths, int gaps) {
    int value = w - gaps;
    for (const int width : widths)
        value -= width;
    return std::clamp(value, 3, std::max(3, w));
}

// Builds one heading line and one line per row, both cut with the same widths so that they align.
// Without rows the result is the single noResults text, with no heading.
QStringList PosReportService::buildTablePrintLines(const QString& reportId, const QList<PosReportRow>& rows,
                                                   const PosText& texts, int w) {
    if (rows.isEmpty())
        return {texts.ui(QStringLiteral("noResults"))};
    auto ui = [&texts](const char* key) { return texts.ui(QString::fromLatin1(key)); };
    // The printed table accepts more field names than columns() does, among them spellings with
    // accents.
    const QStringList printDocumentKeys{
        QStringLiteral("Descricao_Tipo_Documento"), QStringLiteral("Descricao_Documento"),
        QStringLiteral("Descrição_Tipo_Documento"), QStringLiteral("Descricao"), QStringLiteral("Descrição"),
        QStringLiteral("Tipo_Documento"), QStringLiteral("TipoDocumento"), QStringLiteral("Documento")};
    const QStringList printPaymentKeys{
        QStringLiteral("Descricao_Tipo_Pagamento"), QStringLiteral("Descricao_Pagamento"),
        QStringLiteral("Descrição_Tipo_Pagamento"), QStringLiteral("Descrição_Pagamento"), QStringLiteral("TP"),
        QStringLiteral("Tipo_Pagamento"), QStringLiteral("TipoPagamento"), QStringLiteral("Payment_Type")};
    auto document = [&](const PosReportRow& row) {
        return localizedDocumentText(reportValue(row, printDocumentKeys), texts);
    };
    auto total = [](const PosReportRow& row) { return reportValue(row, kTotalKeys); };
    QStringList lines;
    if (reportId == u"2" || reportId == u"3") {
        // Reports 2 and 3 share one layout and differ in the middle column. At w 42 payment gives
        // 18, 13 and 9 columns, category 14, 16 and 10.
        const bool payment = reportId == u"2";
        const int a = proportionalWidth(w, payment ? 18 : 14);
        const int b = proportionalWidth(w, payment ? 13 : 16);
        const int c = remainingWidth(w, {a, b}, 2);
        lines.append(fit(ui(payment ? "documentType" : "document"), a) + u' ' +
                     fit(ui(payment ? "payment" : "category"), b) + u' ' + fitLeft(ui("total"), c));
        for (const PosReportRow& row : rows) {
            const QString middle = payment ? localizedPaymentText(reportValue(row, printPaymentKeys), texts)
                                           : reportValue(row, kCategoryKeys);
            lines.append(fit(document(row), a) + u' ' + fit(middle, b) + u' ' + fitLeft(total(row), c));
        }
        return lines;
    }
    if (reportId == u"4") {
        const int q = proportionalWidth(w, 4);
        const int t = proportionalWidth(w, 10);
        // The description takes the rest: at w 42 the quantity has 4 columns and the total 10,
        // which leaves 26 after 2 gaps.
        const int d = remainingWidth(w, {q, t}, 2);
        lines.append(fit(ui("quantityShort"), q) + u' ' + fit(ui("description") + u'/' + ui("reference"), d) + u' ' +
                     fitLeft(ui("total"), t));
        for (const PosReportRow& row : rows) {
            QString description = clean(reportValue(row, kDescriptionKeys));
            // The reference shares the description's column and stands last, so it is what fit()
            // cuts first when the two are too long together.
            if (const QString reference = clean(reportValue(row, kReferenceKeys)); !reference.isEmpty())
                description += u' ' + reference;
            lines.append(fit(reportValue(row, kQuantityKeys), q) + u' ' + fit(description, d) + u' ' +
                         fitLeft(total(row), t));
        }
        return lines;
    }
    // Report 1 and any other id land here. At w 42 the total has 10 columns, and the document type
    // 31 after one gap.
    const int t = proportionalWidth(w, 10);
    const int d = remainingWidth(w, {t}, 1);
    lines.append(fit(ui("documentType"), d) + u' ' + fitLeft(ui("total"), t));
    for (const PosReportRow& row : rows)
        lines.append(fit(document(row), d) + u' ' + fitLeft(total(row), t));
    return lines;
}

// The time comes from source.now, not from a clock read here, so the same source, texts and width
// give the same lines. The table gets the same w as the rules and the centred heading, which keeps
// them aligned.
QStringList PosReportService::buildPrintLines(const PrintSource& source, const PosText& texts, int w) {
    const QString rule(w, u'-');
    QStringList lines{centerPrint(source.title, w),
                      QString(),
                      centerPrint(source.company, w),
                      rule,
                      centerPrint(texts.ui(QStringLiteral("taxId")) + QStringLiteral(" : ") + source.taxId, w),
                      centerPrint(QStringLiteral("POS"), w),
                      centerPrint(timeStamp(source.now), w),
                      rule};
    lines += buildTablePrintLines(source.reportId, source.rows, texts, w);
    lines.append(rule);
    return lines;
}

QString PosReportService::withoutExceptionPrefix(const QString& text) {
    // Anchored at the start, so "Exception: x" gives "x" while the same word further on stays.
    static const QRegularExpression prefix(QStringLiteral("^Exception:\\s*"));
    return QString(text).remove(prefix);
}
