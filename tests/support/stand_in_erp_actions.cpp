/*
 * Answers back-office actions from a fixed set of made-up customers, suppliers, documents,
 * categories and articles. The lists the handlers read are computed from the row index at first
 * use and then kept, so a read action finds the same row that a query action listed. Query
 * handlers filter a list with select() and matches() and cut it with page(); read handlers take
 * one row by its key and add detail fields to a copy. Documents take their customers from
 * entities(), which ties the two lists together by entity code.
 */
#include "stand_in_erp_actions.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <functional>

#include "models/lookup_value.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"
#include "screen_test_setup.h"
#include "stand_in_back_office.h"
#include "stand_in_values.h"
#include "wait_for.h"

namespace {

// As the "Ver" of a document query, this means that no entity filter applies.
const QString kAll = QStringLiteral("<Todos>");

// A Portuguese tax number: eight digits and the check digit of the modulo 11 rule.
QString taxNumber(int first, int serial) {
    // first must be one digit and serial at most seven, so that exactly eight digits come before
    // the check digit.
    QString digits = QString::number(first) + QStringLiteral("%1").arg(serial, 7, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits.at(i).digitValue() * (9 - i);
    // The weights run from 9 down to 2. For 2 and 1000 the digits are 20001000, the sum is 18 + 5
    // = 23, 23 % 11 is 1 and the check comes to 10, which is written as 0: 200010000. A result of
    // 11 becomes 0 as well.
    const int check = 11 - sum % 11;
    return digits + QString::number(check >= 10 ? 0 : check);
}

// A "Limite" that is missing, not a number, zero or negative gives the fallback, so page() gets a
// positive size as long as the fallback is one.
int pageSize(const StandInBackOffice::ActionCall& call, int fallback) {
    bool ok = false;
    const int limit = call.content.value(u"Limite").trimmed().toInt(&ok);
    return ok && limit > 0 ? limit : fallback;
}

// One page of the rows, each with the total of the whole search.
ScriptedReply page(const QList<Row>& found, int page, int size) {
    QList<Row> rows;
    // Pages count from 0, and a negative page is read as the first. With 60 rows and a size of 50,
    // page 1 holds rows 50 to 59, each with a "Total" of 60. A page past the end is empty and so
    // carries no total at all.
    const qsizetype first = qsizetype(std::max(page, 0)) * size;
    const QString total = QString::number(found.size());
    for (qsizetype i = first; i < found.size() && i < first + size; ++i) {
        Row row = found.at(i);
        row.insert(QStringLiteral("Total"), total);
        rows.append(row);
    }
    return ScriptedReply::withRows(rows);
}

// One matching field is enough, and a blank query matches through the first key. The query is
// tested against each field by itself, so its parts cannot be spread over two fields.
bool anyMatches(const Row& row, std::initializer_list<QStringView> keys, const QString& query) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](QStringView key) { return ErpDemoData::matches(row.value(key), query); });
}

// Keeps the order of the rows and returns copies, so that handlers can change the result without
// touching the kept lists.
QList<Row> select(const QList<Row>& rows, const std::function<bool(const Row&)>& keep) {
    QList<Row> found;
    for (const Row& row : rows) {
        if (keep(row))
            found.append(row);
    }
    return found;
}

// --- the made-up data ------------------------------------------------------------------

struct DocumentType {
    const char* code;
    const char* description;
};

// documents() picks from this table with % 5, so a change in its length needs a change there too.
// It also compares the code "NC" to choose between debit and credit.
const DocumentType kDocumentTypes[] = {
    {"FT", "Fatura"},          {"FR", "Fatura-Recibo"}, {"NC", "Nota de Crédito"},
    {"GR", "Guia de Remessa"}, {"ORC", "Orçamento"},
};

// The name tables are indexed with their lengths written out as numbers (12, 15, 8 and 7) in
// entities(), and addressOf() uses the 15 surnames again. Changing a length means changing those
// divisors.
const char* const kFirstNames[] = {"Ana",  "João",  "Maria", "Rui",  "Conceição", "Pedro",
                                   "Inês", "Tiago", "Sofia", "Nuno", "Beatriz",   "André"};
const char* const kSurnames[] = {"Silva",     "Gonçalves", "Ferreira", "Pereira",  "Simões",
                                 "Santos",    "Lourenço",  "Carvalho", "Gomes",    "Martins",
                                 "Rodrigues", "Sousa",     "Antunes",  "Patrício", "Araújo"};
const char* const kSupplierWords[] = {"Distribuidora", "Armazéns", "Importadora", "Cafés",
                                      "Frutas",        "Vinhos",   "Embalagens",  "Transportes"};
const char* const kPlaces[] = {"do Norte", "de São Mamede", "Lusitana", "do Algarve",
                               "da Beira", "Atlântica",     "do Minho"};

struct Category {
    const char* code;
    const char* description;
    const char* parent;
    const char* order;
    const char* active;  // nullptr: the row has no "Activo"
};

// A parent is the code of another row, or empty at the top level: SNK hangs under REF. "Activo"
// comes in several spellings and SRV has none, so code that reads these rows meets each form.
const Category kCategories[] = {
    {"BEB", "Bebidas", "", "1", "1"},        {"CAF", "Cafetaria", "BEB", "2", "1"},
    {"VIN", "Vinhos", "BEB", "3", "sim"},    {"PAS", "Pastelaria", "", "4", "1"},
    {"REF", "Refeições", "", "5", "true"},   {"SNK", "Snacks", "REF", "6", "1"},
    {"LIM", "Limpeza", "", "7", "1"},        {"OLD", "Artigos descontinuados", "", "8", "0"},
    {"TMP", "Temporária", "", "9", "false"}, {"SRV", "Serviços", "", "10", nullptr},
};

// Nouns and kArticleCategories run in parallel: index 7 is "Vinho tinto" and VIN. Insert or remove
// in both, and adjust the % 12 in articles().
const char* const kArticleNouns[] = {"Café",  "Galão",     "Pastel de nata", "Água", "Sumo",
                                     "Tosta", "Croissant", "Vinho tinto",    "Sopa", "Bolo",
                                     "Chá",   "Detergente"};
const char* const kArticleKinds[] = {"simples", "grande", "pequeno", "da casa", "especial"};
const char* const kArticleCategories[] = {"CAF", "CAF", "PAS", "BEB", "BEB", "SNK",
                                          "PAS", "VIN", "REF", "PAS", "CAF", "LIM"};

}  // namespace

namespace ErpDemoData {

// Both sides go through the same folding before they are compared. The pattern is not anchored, so
// the query may match anywhere in the text.
bool matches(const QString& text, const QString& query) {
    const QString folded = NvLookup::searchText(query.trimmed());
    // A blank query means no filter. Document.Search has to refuse blank queries itself for this
    // reason.
    if (folded.isEmpty())
        return true;
    // A % stands for any run of characters: "a%b" becomes the pattern "a.*b". Each part is escaped
    // on its own, so that typed characters such as "(" or "." are taken literally while the
    // joining ".*" keeps its meaning.
    QStringList parts = folded.split(u'%');
    for (QString& part : parts)
        part = QRegularExpression::escape(part);
    const QRegularExpression pattern(parts.join(QStringLiteral(".*")));
    return pattern.match(NvLookup::searchText(text)).hasMatch();
}

// The caller passes the documents, so the same filters can serve another list. Entity, type and
// query must all agree, and an empty one of them lets every row through. The entity is compared
// exactly, the type without regard to case.
ScriptedReply documentQuery(const QList<Row>& documents, const StandInBackOffice::ActionCall& call) {
    QString entity = call.content.value(u"Entidade").trimmed();
    const QString view = call.content.value(u"Ver").trimmed();
    // "Ver" counts only when "Entidade" is blank, and then holds an entity code unless it is kAll.
    if (entity.isEmpty() && view != kAll)
        entity = view;
    const QString type = call.content.firstNonBlank({u"Tipo_Documento", u"Tipo"});
    const QList<Row> found = select(documents, [&](const Row& row) {
        return (entity.isEmpty() || row.value(u"Entidade") == entity) &&
               (type.isEmpty() || row.value(u"Tipo").compare(type, Qt::CaseInsensitive) == 0) &&
               anyMatches(row, {u"Documento", u"Cliente", u"Descricao"}, call.query);
    });
    // The size is fixed and "Limite" is not read here: the 137 rows of documents() come as pages
    // of 50, 50 and 37.
    return page(found, call.page, 50);
}

// The 60 customers come first and the 26 suppliers after them; documents() depends on that order.
// The list is built once and returned by value.
QList<Row> entities() {
    static const QList<Row> rows = [] {
        QList<Row> made;
        for (int i = 0; i < 60; ++i) {
            // Names are not unique: rows 0 and 36 are both "Ana Silva", as C0001 and C0037. Tell
            // customers apart by their code.
            const QString name = QString::fromUtf8(kFirstNames[i % 12]) + u' ' +
                                 QString::fromUtf8(kSurnames[(i * 7 + i / 12) % 15]);
            // Codes count from 1 while i counts from 0. The country is ES for i = 5, 22, 39 and
            // 56, which are C0006, C0023, C0040 and C0057.
            made.append(
                Row{{QStringLiteral("Codigo"), QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                    {QStringLiteral("Nome"), name},
                    {QStringLiteral("Contribuinte"), taxNumber(2, 1000 + i * 37)},
                    {QStringLiteral("Tipo"), QStringLiteral("C")},
                    {QStringLiteral("Pais"), i % 17 == 5 ? QStringLiteral("ES") : QStringLiteral("PT")}});
        }
        for (int i = 0; i < 26; ++i) {
            const QString name = QString::fromUtf8(kSupplierWords[i % 8]) + u' ' +
                                 QString::fromUtf8(kPlaces[(i * 3) % 7]) + QStringLiteral(", Lda.");
            // The country is FR for i = 4, 13 and 22, which are F0005, F0014 and F0023.
            made.append(
                Row{{QStringLiteral("Codigo"), QStringLiteral("F%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
                    {QStringLiteral("Nome"), name},
                    {QStringLiteral("Contribuinte"), taxNumber(5, 2000 + i * 53)},
                    {QStringLiteral("Tipo"), QStringLiteral("F")},
                    {QStringLiteral("Pais"), i % 9 == 4 ? QStringLiteral("FR") : QStringLiteral("PT")}});
        }
        return made;
    }();
    return rows;
}

// The caller chooses the key that holds the country code, so the rows are made anew on each call
// instead of being kept like the other lists.
QList<Row> countries(const QString& codeKey) {
    static const char* const list[][2] = {
        {"DE", "Alemanha"},   {"AO", "Angola"},         {"AT", "Áustria"},        {"BE", "Bélgica"},
        {"BR", "Brasil"},     {"BG", "Bulgária"},       {"CV", "Cabo Verde"},     {"CZ", "Chéquia"},
        {"CY", "Chipre"},     {"HR", "Croácia"},        {"DK", "Dinamarca"},      {"SK", "Eslováquia"},
        {"SI", "Eslovénia"},  {"ES", "Espanha"},        {"US", "Estados Unidos"}, {"EE", "Estónia"},
        {"FI", "Finlândia"},  {"FR", "França"},         {"GR", "Grécia"},         {"HU", "Hungria"},
        {"IE", "Irlanda"},    {"IT", "Itália"},         {"LV", "Letónia"},        {"LT", "Lituânia"},
        {"LU", "Luxemburgo"}, {"MT", "Malta"},          {"MZ", "Moçambique"},     {"NO", "Noruega"},
        {"NL", "Países Baixos"}, {"PL", "Polónia"},     {"PT", "Portugal"},       {"GB", "Reino Unido"},
        {"RO", "Roménia"},    {"SE", "Suécia"},         {"CH", "Suíça"},
    };
    QList<Row> rows;
    for (const auto& [code, name] : list)
        rows.append(Row{{codeKey, QString::fromLatin1(code)}, {QStringLiteral("Descricao"), QString::fromUtf8(name)}});
    return rows;
}

QList<Row> documents() {
    static const QList<Row> rows = [] {
        // Takes the customers alone, so that no document belongs to a supplier. The count must
        // follow the customer loop in entities().
        const QList<Row> customers = entities().mid(0, 60);
        QList<Row> made;
        const QDate start(2025, 1, 2);
        for (int i = 0; i < 137; ++i) {
            // Adding i / 5 shifts the cycle of types every five rows. Together with the customer
            // step below, it gives one customer documents of several types: rows 0, 60 and 120 all
            // belong to C0001 and are FT, NC and ORC.
            const DocumentType& type = kDocumentTypes[(i * 3 + i / 5) % 5];
            // 11 and 60 share no factor, so the steps reach all 60 customers before one comes
            // round again.
            const Row& customer = customers.at((i * 11) % customers.size());
            // Amounts are whole cents, and adding 50 before the division rounds the tax to the
            // nearest cent. For i = 1 the net is 9494, the tax is (218362 + 50) / 100 = 2184 and
            // the total is 11678.
            const qint64 net = 1575 + (qint64(i) * 7919) % 98000;
            const qint64 tax = (net * 23 + 50) / 100;
            const bool credit = QByteArrayView(type.code) == "NC";
            const QDate date = start.addDays(i * 2);
            // A credit note puts its total in "Credito" and the other types put it in "Debito";
            // the other side is "0.00". For "Estado" the test of 9 must come before that of 3,
            // since multiples of 9 would otherwise all be "Aberto".
            made.append(
                Row{{QStringLiteral("Documento"), QString::number(10001 + i)},
                    {QStringLiteral("Cliente"), customer.value(u"Nome")},
                    {QStringLiteral("Entidade"), customer.value(u"Codigo")},
                    {QStringLiteral("Tipo"), QString::fromLatin1(type.code)},
                    {QStringLiteral("Descricao"), QString::fromUtf8(type.description)},
                    {QStringLiteral("Serie"), QStringLiteral("2025")},
                    {QStringLiteral("Data"), date.toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("Vencimento"), date.addDays(30).toString(QStringLiteral("yyyy-MM-dd"))},
                    {QStringLiteral("Debito"), credit ? QStringLiteral("0.00") : StandInValues::cents(net + tax)},
                    {QStringLiteral("Credito"), credit ? StandInValues::cents(net + tax) : QStringLiteral("0.00")},
                    {QStringLiteral("Imposto"), StandInValues::cents(tax)},
                    {QStringLiteral("Valor_Total"), StandInValues::cents(net + tax)},
                    {QStringLiteral("Estado"), i % 9 == 0   ? QStringLiteral("Anulado")
                                               : i % 3 == 0 ? QStringLiteral("Aberto")
                                                            : QStringLiteral("Fechado")}});
        }
        return made;
    }();
    return rows;
}

QList<Row> categories() {
    static const QList<Row> rows = [] {
        QList<Row> made;
        for (const Category& category : kCategories) {
            Row row{{QStringLiteral("Categoria"), QString::fromLatin1(category.code)},
                    {QStringLiteral("Descricao"), QString::fromUtf8(category.description)},
                    {QStringLiteral("Pai"), QString::fromLatin1(category.parent)},
                    {QStringLiteral("Ordem"), QString::fromLatin1(category.order)}};
            // A null active leaves the key out altogether, which a reader can tell from a value of
            // "0".
            if (category.active)
                row.insert(QStringLiteral("Activo"), QString::fromLatin1(category.active));
            row.insert(QStringLiteral("POS"), QStringLiteral("1"));
            made.append(row);
        }
        return made;
    }();
    return rows;
}

// The 12 nouns pass once with each of the 5 kinds, then the kinds start over: i = 60 gives "Café
// simples" again, so ART001 and ART061 share a description.
QList<Row> articles() {
    static const QList<Row> rows = [] {
        QList<Row> made;
        for (int i = 0; i < 64; ++i) {
            const int noun = i % 12;
            const QString description = QString::fromUtf8(kArticleNouns[noun]) + u' ' +
                                        QString::fromUtf8(kArticleKinds[(i / 12) % 5]);
            // Moves i = 20, 41 and 62 (ART021, ART042 and ART063) into the inactive category OLD,
            // whatever their noun.
            const QString category =
                i % 21 == 20 ? QStringLiteral("OLD") : QString::fromLatin1(kArticleCategories[noun]);
            // Inactive articles are i = 7, 20, 33, 46 and 59. ART021 is thus inactive itself and
            // in an inactive category too.
            made.append(Row{
                {QStringLiteral("Referencia"), QStringLiteral("ART%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("Descricao"), description},
                {QStringLiteral("Categoria"), category},
                {QStringLiteral("Preco_Venda"), StandInValues::cents(60 + (qint64(i) * 137) % 2400)},
                {QStringLiteral("Activo"), i % 13 == 7 ? QStringLiteral("0") : QStringLiteral("1")},
                {QStringLiteral("POS"), QStringLiteral("1")}});
        }
        return made;
    }();
    return rows;
}

}  // namespace ErpDemoData

// The handlers capture nothing and keep no state, so calls may come in any order and repeat with
// the same result.
void installErpDemoActions(StandInBackOffice& backOffice) {
    using Call = StandInBackOffice::ActionCall;

    backOffice.setActionHandler(QStringLiteral("Document.Query"), [](const Call& call) {
        return ErpDemoData::documentQuery(ErpDemoData::documents(), call);
    });

    backOffice.setActionHandler(QStringLiteral("Entity.Query"), [](const Call& call) {
        const QList<Row> found = select(ErpDemoData::entities(), [&](const Row& row) {
            return anyMatches(row, {u"Codigo", u"Nome", u"Contribuinte"}, call.query);
        });
        return page(found, call.page, pageSize(call, 50));
    });

    backOffice.setActionHandler(QStringLiteral("Catalog.Query"), [](const Call& call) {
        const QString category = call.content.value(u"Categoria").trimmed();
        const QString reference = call.content.value(u"Referencia").trimmed();
        // Category and reference are exact filters that an empty value switches off, while the
        // query may match part of a text. Inactive articles are listed as well.
        const QList<Row> found = select(ErpDemoData::articles(), [&](const Row& row) {
            return (category.isEmpty() || row.value(u"Categoria") == category) &&
                   (reference.isEmpty() || row.value(u"Referencia") == reference) &&
                   anyMatches(row, {u"Referencia", u"Descricao"}, call.query);
        });
        return page(found, call.page, pageSize(call, 20));
    });
    // The reference must match in full, and an unknown or blank one gives a reply without rows.
    backOffice.setActionHandler(QStringLiteral("Catalog.Read"), [](const Call& call) {
        QList<Row> found = select(ErpDemoData::articles(), [&](const Row& row) {
            return row.value(u"Referencia") == call.query.trimmed();
        });
        // found holds copies, so these extra fields appear in this reply and not in later
        // Catalog.Query results.
        for (Row& row : found) {
            row.insert(QStringLiteral("Servico"), QStringLiteral("0"));
            row.insert(QStringLiteral("Stock"), QStringLiteral("1"));
            row.insert(QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("NOR"));
        }
        return ScriptedReply::withRows(found);
    });

    backOffice.setActionHandler(QStringLiteral("Category.Query"), [](const Call& call) {
        const QList<Row> found = select(ErpDemoData::categories(), [&](const Row& row) {
            return anyMatches(row, {u"Categoria", u"Descricao"}, call.query);
        });
        return page(found, call.page, pageSize(call, 50));
    });

    backOffice.setActionHandler(QStringLiteral("Document.Search"), [](const Call& call) {
        // The amount travels as "Valor": "Total" holds the count, as in every list.
        QList<Row> found;
        // Unlike the list queries, a blank search finds nothing; without this test matches() would
        // let all the documents through.
        if (!call.query.trimmed().isEmpty()) {
            for (const Row& document : ErpDemoData::documents()) {
                if (!anyMatches(document, {u"Documento", u"Tipo", u"Cliente", u"Estado"}, call.query))
                    continue;
                // "Entidade" carries the customer's name here, not the code that Document.Query
                // returns under the same key.
                found.append(Row{{QStringLiteral("Documento"), document.value(u"Documento")},
                                 {QStringLiteral("Tipo"), document.value(u"Tipo")},
                                 {QStringLiteral("Entidade"), document.value(u"Cliente")},
                                 {QStringLiteral("Data"), document.value(u"Data")},
                                 {QStringLiteral("Estado"), document.value(u"Estado")},
                                 {QStringLiteral("Valor"), document.value(u"Valor_Total")}});
            }
        }
        return page(found, call.page, 50);
    });
}

namespace {

// A missing row becomes a reply with an empty list, so an unknown code is answered like a query
// that found nothing.
ScriptedReply oneRow(const std::optional<Row>& row) {
    return ScriptedReply::withRows(row ? QList<Row>{*row} : QList<Row>{});
}

// Returns a copy of the first row whose value is exactly the trimmed one, case included. A blank
// value finds nothing, even if a row lacks the key.
std::optional<Row> findRow(const QList<Row>& rows, QStringView key, const QString& value) {
    const QString wanted = value.trimmed();
    for (const Row& row : rows) {
        if (!wanted.isEmpty() && row.value(key) == wanted)
            return row;
    }
    return std::nullopt;
}

// Derives the address from the digits after the first letter, so Entity.Read and the document
// reads agree on it. C0012 gives surname 12 and number 37: "Rua Antunes, n.º 37, Lisboa". F0012
// gets the same one, and a code without a number counts as 0.
QString addressOf(const QString& code) {
    const int serial = code.mid(1).toInt();
    return QStringLiteral("Rua %1, n.º %2, Lisboa")
        .arg(QString::fromUtf8(kSurnames[serial % 15]))
        .arg(serial * 3 + 1);
}

}  // namespace

void installErpReadActions(StandInBackOffice& backOffice) {
    using Call = StandInBackOffice::ActionCall;

    backOffice.setActionHandler(QStringLiteral("Document.Read"), [](const Call& call) {
        std::optional<Row> document = findRow(ErpDemoData::documents(), u"Documento", call.query);
        if (document) {
            // The address needs the entity code, since addressOf() reads its digits; "Cliente"
            // holds just the name.
            const QString entity = document->value(u"Entidade");
            document->insert(QStringLiteral("Nome"), document->value(u"Cliente"));
            document->insert(QStringLiteral("Morada"), addressOf(entity));
            document->insert(
                QStringLiteral("Observacoes"),
                QStringLiteral("Documento %1 de %2.").arg(document->value(u"Documento"), entity));
        }
        return oneRow(document);
    });

    backOffice.setActionHandler(QStringLiteral("Entity.Read"), [](const Call& call) {
        std::optional<Row> entity = findRow(ErpDemoData::entities(), u"Codigo", call.query);
        if (entity) {
            const QString code = entity->value(u"Codigo");
            entity->insert(QStringLiteral("Morada"), addressOf(code));
            entity->insert(QStringLiteral("Email"), code.toLower() + QStringLiteral("@exemplo.pt"));
            // Pads the number of the code to seven digits after 21: C0012 gives 210000012.
            entity->insert(QStringLiteral("Telefone"),
                           QStringLiteral("21%1").arg(code.mid(1).toInt(), 7, 10, QLatin1Char('0')));
        }
        return oneRow(entity);
    });

    backOffice.setActionHandler(QStringLiteral("Document.Search.Read"), [](const Call& call) {
        const std::optional<Row> document = findRow(ErpDemoData::documents(), u"Documento", call.query);
        if (!document)
            return oneRow(std::nullopt);
        // Built from scratch with the keys of a Document.Search row, so "Entidade" is again the
        // name and the amount is in "Valor". The address still comes from the entity code of the
        // document.
        return oneRow(Row{{QStringLiteral("Documento"), document->value(u"Documento")},
                          {QStringLiteral("Tipo"), document->value(u"Tipo")},
                          {QStringLiteral("Serie"), document->value(u"Serie")},
                          {QStringLiteral("Entidade"), document->value(u"Cliente")},
                          {QStringLiteral("Data"), document->value(u"Data")},
                          {QStringLiteral("Estado"), document->value(u"Estado")},
                          {QStringLiteral("Valor"), document->value(u"Valor_Total")},
                          {QStringLiteral("Morada"), addressOf(document->value(u"Entidade"))},
                          {QStringLiteral("Observacoes"),
                           QStringLiteral("Pesquisa do documento %1.").arg(document->value(u"Documento"))}});
    });
}

// Sends a query of its own and returns once the wait for it ends; delayMs is handed to the
// scripted reply, which has no rows.
void flushErpRequests(StandInBackOffice& backOffice, NorvaneService& service, const NorvaneSession& session,
                      int delayMs) {
    const QString barrier = QStringLiteral("Test.Barrier");
    // The reply is scripted before the query goes out, so that it is in place when the request
    // arrives.
    backOffice.script(barrier, TestSupport::rowsReply({}, delayMs));
    TestSupport::waitFor(service.query(session, barrier, QString()));
}
