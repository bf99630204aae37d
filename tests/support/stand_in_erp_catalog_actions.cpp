#include "stand_in_erp_catalog_actions.h"

#include <QDate>
#include <algorithm>
#include <functional>

#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"

namespace {

using Call = StandInBackOffice::ActionCall;

// Every refusal made here carries the same code, "CATALOG", so two of them differ only in their
// text.
ScriptedReply failure(const QString& text) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Erro_Texto"), text},
                                       {QStringLiteral("Codigo_Erro"), QStringLiteral("CATALOG")}});
}

// The fields of the request after the standard ones.
Row sentFields(const Call& call) {
    Row fields;
    for (const Row::Field& field : call.content) {
        // The standard fields are told by name and not by position, so their place in the request
        // does not matter. If they passed, a save would store them as columns of the article or
        // category.
        if (field.first != u"Session" && field.first != u"Action" && field.first != u"Version" &&
            field.first != u"Query" && field.first != u"Page")
            fields.insert(field.first, field.second);
    }
    return fields;
}

// Cuts one page out of the rows found. Pages count from 0: with 45 rows, a size of 20 and page 2,
// `first` is 40 and rows 40 to 44 are shown, while page 3 starts at 60 and shows none. "Total" is
// put on copies, so the stored rows never gain that column.
ScriptedReply page(const QList<Row>& found, const Call& call, int fallback) {
    bool ok = false;
    const int limit = call.content.value(u"Limite").trimmed().toInt(&ok);
    // A "Limite" that is absent, not a number, zero or negative gives way to the default of the
    // action.
    const int size = ok && limit > 0 ? limit : fallback;
    QList<Row> shown;
    // A negative page counts as the first. The conversion comes before the multiplication, so on
    // 64-bit platforms a large page number does not overflow an int.
    const qsizetype first = qsizetype(std::max(call.page, 0)) * size;
    for (qsizetype i = first; i < found.size() && i < first + size; ++i) {
        Row row = found.at(i);
        row.insert(QStringLiteral("Total"), QString::number(found.size()));
        shown.append(row);
    }
    return ScriptedReply::withRows(shown);
}

// True as soon as one of the named columns matches; the search text need not fit them all.
bool matches(const Row& row, std::initializer_list<QStringView> keys, const QString& query) {
    return std::any_of(keys.begin(), keys.end(),
                       [&](QStringView key) { return ErpDemoData::matches(row.value(key), query); });
}

// ISO order, so these texts also sort by date. The value follows the machine's clock, unlike the
// seeded data, so a test should not expect a fixed day.
QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// One kind of sub-record: its key fields and how a created row is filled.
struct LineKind {
    using Make = std::function<Row(const StandInCatalogStore&, const Row& fields)>;
    // The last two arguments may be left out: the kind then offers ".Update", and a delete finds
    // its rows by the same keys as the other writes.
    LineKind(QString kind_, QString prefix_, QStringList keys_, Make make_, bool updates_ = true,
             QStringList deleteKeys_ = {})
        : kind(std::move(kind_)), prefix(std::move(prefix_)), keys(std::move(keys_)), make(std::move(make_)),
          updates(updates_), deleteKeys(std::move(deleteKeys_)) {}

    // The outer key of the store's `lines`.
    QString kind;
    // The start of the action names: "Catalog.Price" becomes "Catalog.Price.Query",
    // "Catalog.Price.Create" and so on.
    QString prefix;
    QStringList keys;  // of the request fields
    // Builds the stored row from the sent fields. It must carry each key field over, under the
    // name `storedKey` reads, or the record could not be found again.
    Make make;
    bool updates = true;
    QStringList deleteKeys;  // empty: `keys`
};

// Joins the trimmed key values in the order of `keys`: a price of type "1" with the start
// "2025-01-01" has the key "1|2025-01-01". An empty value still takes its place between the bars.
QString keyOf(const Row& row, const QStringList& keys) {
    QStringList parts;
    for (const QString& key : keys)
        parts.append(row.value(key).trimmed());
    return parts.join(u'|');
}

// The key of a stored row: the translations store "Codigo_Lingua" for the request's
// "Codigo_Lingua_".
QString storedKey(const Row& row, const QStringList& keys) {
    // Takes the request's names for the keys, so its result can be compared with `keyOf` over the
    // same list. Without the change of name a translation would not be recognised as taken.
    QStringList parts;
    for (const QString& key : keys)
        parts.append(row.value(key == u"Codigo_Lingua_" ? QStringLiteral("Codigo_Lingua") : key).trimmed());
    return parts.join(u'|');
}

// Registers the handlers of one kind of sub-record. The lambdas copy both the pointer and the
// description, because they run after this call has ended, when the description passed in, a
// temporary at the calls below, is gone.
void installLines(StandInBackOffice& backOffice, const std::shared_ptr<StandInCatalogStore>& store,
                  const LineKind& line) {
    backOffice.setActionHandler(line.prefix + QStringLiteral(".Query"), [store, line](const Call& call) {
        // `rowsOf` makes an empty list for a reference it has not met, so an unknown article is
        // answered with no rows and not with an error.
        return ScriptedReply::withRows(store->rowsOf(line.kind, call.content.value(u"Referencia").trimmed()));
    });
    backOffice.setActionHandler(line.prefix + QStringLiteral(".Create"), [store, line](const Call& call) {
        const Row fields = sentFields(call);
        const QString reference = fields.value(u"Referencia").trimmed();
        if (reference.isEmpty())
            return failure(QStringLiteral("Referência em falta."));
        // A reference into the nested hashes, so that the append reaches the stored rows. Do not
        // hold it across a `rowsOf` call for another kind or article, which may insert an entry
        // and move this one.
        QList<Row>& list = store->rowsOf(line.kind, reference);
        const QString key = keyOf(fields, line.keys);
        // Comes before the unconfirmed switch, so a taken key is refused even while the action is
        // switched to unconfirmed.
        if (std::any_of(list.begin(), list.end(), [&](const Row& row) { return storedKey(row, line.keys) == key; }))
            return failure(QStringLiteral("O registo já existe."));
        // The answer is the same whether the row was added or not; a caller learns of a dropped
        // write only by querying again.
        if (!store->isUnconfirmed(call.action))
            list.append(line.make(*store, fields));
        return ScriptedReply::withRows({});
    });
    if (line.updates) {
        backOffice.setActionHandler(line.prefix + QStringLiteral(".Update"), [store, line](const Call& call) {
            const Row fields = sentFields(call);
            QList<Row>& list = store->rowsOf(line.kind, fields.value(u"Referencia").trimmed());
            // The key is taken from the sent fields, so an update changes the other columns of a
            // row but cannot move it to another key.
            const QString key = keyOf(fields, line.keys);
            auto found = std::find_if(list.begin(), list.end(),
                                      [&](const Row& row) { return storedKey(row, line.keys) == key; });
            if (found == list.end())
                return failure(QStringLiteral("O registo não existe."));
            if (!store->isUnconfirmed(call.action)) {
                // The row is built anew and laid over the stored one: each column `make` produces
                // is overwritten, and others stay.
                Row made = line.make(*store, fields);
                for (const Row::Field& field : made) {
                    // `make` stamps the current day; leaving that column out keeps the day on
                    // which the row was created.
                    if (field.first != u"Data")
                        found->insert(field.first, field.second);
                }
            }
            return ScriptedReply::withRows({});
        });
    }
    backOffice.setActionHandler(line.prefix + QStringLiteral(".Delete"), [store, line](const Call& call) {
        const Row fields = sentFields(call);
        QList<Row>& list = store->rowsOf(line.kind, fields.value(u"Referencia").trimmed());
        // A translation needs more than its create key here: one stored as "EN" for "%" is removed
        // by a request with "EN" and "%", while "EN" with "C0001" leaves it in place.
        const QStringList keys = line.deleteKeys.isEmpty() ? line.keys : line.deleteKeys;
        const QString key = keyOf(fields, keys);
        // A key that matches nothing removes nothing and is still answered without an error.
        if (!store->isUnconfirmed(call.action))
            list.removeIf([&](const Row& row) { return storedKey(row, keys) == key; });
        return ScriptedReply::withRows({});
    });
}

// Read when the sub-record is written, which then keeps its own copy: renaming the linked article
// later does not change it. An unknown article gives an empty text.
QString description(const StandInCatalogStore& store, const QString& reference) {
    const Row* article = store.article(reference);
    return article ? article->value(u"Descricao") : QString();
}

// Merges and does not replace: columns that were not sent keep their values. Callers must have
// refused an empty key before, since it would match a record whose key is blank.
void upsert(QList<Row>& records, QStringView key, const Row& fields) {
    const QString code = fields.value(key).trimmed();
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const Row& row) { return row.value(key).trimmed() == code; });
    if (found == records.end()) {
        records.append(fields);
        return;
    }
    for (const Row::Field& field : fields)
        found->insert(field.first, field.second.trimmed());
}

// The name of the code column differs from one look-up to the next, while the text is "Descricao"
// in all of them. The names hold accents, hence the decoding as UTF-8.
QList<Row> lookupRows(std::initializer_list<std::pair<const char*, const char*>> entries, const QString& codeKey) {
    QList<Row> made;
    for (const auto& [code, name] : entries)
        made.append(Row{{codeKey, QString::fromUtf8(code)}, {QStringLiteral("Descricao"), QString::fromUtf8(name)}});
    return made;
}

}  // namespace

// `action` must be the full name as it is sent, because the handlers look up `call.action`. The
// name is not checked, so a misspelt one has no effect.
void StandInCatalogStore::setUnconfirmed(const QString& action, bool unconfirmed) {
    if (unconfirmed)
        m_unconfirmed.insert(action);
    else
        m_unconfirmed.remove(action);
}

// The pointer leads into `articles` and holds only until that list is changed, for instance by a
// save. The comparison is exact, spaces and case included.
const Row* StandInCatalogStore::article(const QString& reference) const {
    for (const Row& row : articles) {
        if (row.value(u"Referencia") == reference)
            return &row;
    }
    return nullptr;
}

std::shared_ptr<StandInCatalogStore> installErpCatalogActions(StandInBackOffice& backOffice) {
    auto store = std::make_shared<StandInCatalogStore>();
    store->articles = ErpDemoData::articles();
    store->categories = ErpDemoData::categories();
    store->languageOptions = {
        Row{{QStringLiteral("Codigo_Lingua"), QStringLiteral("EN")}, {QStringLiteral("Descricao"), QStringLiteral("Inglês")}},
        Row{{QStringLiteral("Codigo_Lingua"), QStringLiteral("ES")}, {QStringLiteral("Descricao"), QStringLiteral("Espanhol")}},
        Row{{QStringLiteral("Codigo_Lingua"), QStringLiteral("FR")}, {QStringLiteral("Descricao"), QStringLiteral("Francês")}},
    };

    backOffice.setActionHandler(QStringLiteral("Catalog.Query"), [store](const Call& call) {
        const QString category = call.content.value(u"Categoria").trimmed();
        const QString reference = call.content.value(u"Referencia").trimmed();
        QList<Row> found;
        for (const Row& row : store->articles) {
            // An empty filter lets every row pass; a filled one must equal the column, and the
            // search text must match as well.
            if ((category.isEmpty() || row.value(u"Categoria") == category) &&
                (reference.isEmpty() || row.value(u"Referencia") == reference) &&
                matches(row, {u"Referencia", u"Descricao"}, call.query))
                found.append(row);
        }
        return page(found, call, 20);
    });
    backOffice.setActionHandler(QStringLiteral("Catalog.Save"), [store](const Call& call) {
        const Row fields = sentFields(call);
        // `upsert` finds its record by this field, so it is the one field a save must carry.
        if (fields.value(u"Referencia").trimmed().isEmpty())
            return failure(QStringLiteral("Indique a referência do artigo."));
        if (!store->isUnconfirmed(call.action))
            upsert(store->articles, u"Referencia", fields);
        return ScriptedReply::withRows({});
    });
    backOffice.setActionHandler(QStringLiteral("Category.Query"), [store](const Call& call) {
        QList<Row> found;
        for (const Row& row : store->categories) {
            if (matches(row, {u"Categoria", u"Descricao"}, call.query))
                found.append(row);
        }
        return page(found, call, 50);
    });
    backOffice.setActionHandler(QStringLiteral("Category.Save"), [store](const Call& call) {
        const Row fields = sentFields(call);
        if (fields.value(u"Categoria").trimmed().isEmpty())
            return failure(QStringLiteral("Indique o código da categoria."));
        if (!store->isUnconfirmed(call.action))
            upsert(store->categories, u"Categoria", fields);
        return ScriptedReply::withRows({});
    });

    // The query text names the kind of measure, with its case: "Peso" gives the weights, while
    // "peso", an empty text or any other gives the general units.
    backOffice.setActionHandler(QStringLiteral("Lookup.Unit"), [](const Call& call) {
        const QString kind = call.query.trimmed();
        if (kind == u"Area")
            return ScriptedReply::withRows(lookupRows({{"M2", "Metro quadrado"}, {"CM2", "Centímetro quadrado"}}, QStringLiteral("Unidade")));
        if (kind == u"Peso")
            return ScriptedReply::withRows(lookupRows({{"KG", "Quilograma"}, {"G", "Grama"}}, QStringLiteral("Unidade")));
        if (kind == u"Volume")
            return ScriptedReply::withRows(lookupRows({{"L", "Litro"}, {"ML", "Mililitro"}}, QStringLiteral("Unidade")));
        return ScriptedReply::withRows(lookupRows({{"UN", "Unidade"}, {"CX", "Caixa"}, {"KG", "Quilograma"}}, QStringLiteral("Unidade")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.Country"), [](const Call&) {
        return ScriptedReply::withRows(ErpDemoData::countries());
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.ProductType"), [](const Call&) {
        return ScriptedReply::withRows(lookupRows({{"M", "Mercadoria"}, {"S", "Serviço"}}, QStringLiteral("Tipo_Produto")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.Model"), [](const Call&) {
        return ScriptedReply::withRows(lookupRows({{"MM1", "Delta · Clássico"}, {"MM2", "Sical · Gold"}}, QStringLiteral("Codigo_MM")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.CostCenter"), [](const Call&) {
        return ScriptedReply::withRows(lookupRows({{"CC1", "Loja"}, {"CC2", "Esplanada"}}, QStringLiteral("Centro_Custo")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.FinancialCategory"), [](const Call&) {
        return ScriptedReply::withRows(lookupRows({{"VND", "Vendas"}, {"SRV", "Prestação de serviços"}}, QStringLiteral("Categoria")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.Vat"), [](const Call&) {
        // Built by hand because the second column is "IVA", the rate in percent, and not
        // "Descricao".
        QList<Row> made;
        for (const auto& [code, rate] : {std::pair{"NOR", "23"}, std::pair{"INT", "13"}, std::pair{"RED", "6"}})
            made.append(Row{{QStringLiteral("Codigo_Iva_Empresa"), QString::fromLatin1(code)},
                            {QStringLiteral("IVA"), QString::fromLatin1(rate)}});
        return ScriptedReply::withRows(made);
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.TaxData"), [](const Call& call) {
        // Just "Entrada" selects the purchase entries; any other text, an empty one too, gets the
        // sales entries.
        if (call.query.trimmed() == u"Entrada")
            return ScriptedReply::withRows(lookupRows({{"E01", "Compra nacional"}, {"E02", "Importação"}}, QStringLiteral("Dado_Tributario")));
        return ScriptedReply::withRows(lookupRows({{"S01", "Venda nacional"}, {"S02", "Exportação"}}, QStringLiteral("Dado_Tributario")));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.TaxGroup"), [](const Call&) {
        return ScriptedReply::withRows(lookupRows({{"GI1", "Geral"}, {"GI2", "Isento"}}, QStringLiteral("Grupo_Imposto")));
    });

    // Makes a function that builds a row from the listed fields. The keys are copied into a QList
    // because the array behind an initializer list does not outlive the call, whereas the returned
    // function may; the pointers themselves stay valid, as string literals live as long as the
    // program.
    const auto copyOf = [](std::initializer_list<const char*> keys) {
        return [keys = QList<const char*>(keys)](const StandInCatalogStore&, const Row& fields) {
            Row made;
            for (const char* key : keys)
                made.insert(QString::fromLatin1(key), fields.value(QString::fromLatin1(key)));
            made.insert(QStringLiteral("Data"), today());
            return made;
        };
    };
    // Type and start together form the key, so one type can have several prices with different
    // starts.
    installLines(backOffice, store,
                 {QStringLiteral("Price"), QStringLiteral("Catalog.Price"), {QStringLiteral("Tipo"), QStringLiteral("Inicio")},
                  [copyOf](const StandInCatalogStore& s, const Row& fields) {
                      Row made = copyOf({"Tipo", "Inicio", "Fim", "Preco_Venda", "Desconto", "Data_Inicio", "Data_Fim",
                                         "Dia"})(s, fields);
                      made.insert(QStringLiteral("Descricao"), QStringLiteral("Preço ") + fields.value(u"Tipo"));
                      return made;
                  }});
    installLines(backOffice, store,
                 {QStringLiteral("Industry"), QStringLiteral("Catalog.Industry"), {QStringLiteral("Referencia_Industria")},
                  [copyOf](const StandInCatalogStore& s, const Row& fields) {
                      Row made = copyOf({"Referencia_Industria", "Quantidade", "Factor", "Largura", "Altura",
                                         "Preco_Custo", "Resto", "Fixo"})(s, fields);
                      made.insert(QStringLiteral("Descricao"), description(s, fields.value(u"Referencia_Industria")));
                      const double subtotal =
                          fields.value(u"Quantidade").toDouble() * fields.value(u"Preco_Custo").toDouble();
                      made.insert(QStringLiteral("subtotal"), QString::number(subtotal, 'f', 4));
                      return made;
                  }});
    installLines(backOffice, store,
                 {QStringLiteral("Component"), QStringLiteral("Catalog.Component"),
                  {QStringLiteral("Referencia_Componente")},
                  [copyOf](const StandInCatalogStore& s, const Row& fields) {
                      Row made = copyOf({"Referencia_Componente", "Quantidade", "Factor", "Largura", "Altura", "Resto",
                                         "Preco_Venda", "Apresenta", "Fixo"})(s, fields);
                      made.insert(QStringLiteral("Descricao"), description(s, fields.value(u"Referencia_Componente")));
                      return made;
                  }});
    installLines(backOffice, store,
                 {QStringLiteral("Compatible"), QStringLiteral("Catalog.Compatible"),
                  {QStringLiteral("Referencia_Compativeis")},
                  [copyOf](const StandInCatalogStore& s, const Row& fields) {
                      // The link holds just a note besides its key, and the `false` below leaves
                      // ".Update" out: to change the note, delete the link and create it again.
                      Row made = copyOf({"Referencia_Compativeis", "Observacoes"})(s, fields);
                      made.insert(QStringLiteral("Descricao"), description(s, fields.value(u"Referencia_Compativeis")));
                      return made;
                  },
                  false});
    installLines(backOffice, store,
                 {QStringLiteral("Language"), QStringLiteral("Catalog.Language"), {QStringLiteral("Codigo_Lingua_")},
                  [](const StandInCatalogStore&, const Row& fields) {
                      // Writes the language under the name `storedKey` reads. Without an
                      // "Entidade" the translation is stored for "%". A create looks at the
                      // language alone, so a second "EN" is refused even for another entity,
                      // whereas a delete compares both.
                      return Row{{QStringLiteral("Codigo_Lingua"), fields.value(u"Codigo_Lingua_")},
                                 {QStringLiteral("Descricao"), fields.value(u"Descricao")},
                                 {QStringLiteral("Entidade"), fields.value(u"Entidade", QStringLiteral("%"))},
                                 {QStringLiteral("Activo"), QStringLiteral("1")},
                                 {QStringLiteral("Data"), today()}};
                  },
                  false,
                  {QStringLiteral("Codigo_Lingua_"), QStringLiteral("Entidade")}});
    backOffice.setActionHandler(QStringLiteral("Catalog.Language.Options"),
                                [store](const Call&) { return ScriptedReply::withRows(store->languageOptions); });
    // The same store the handlers use, so a test can read or change its public lists between two
    // requests.
    return store;
}
