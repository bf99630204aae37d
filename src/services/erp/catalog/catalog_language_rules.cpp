/*
 * Supplies the texts, columns, keys and checks with which the shared panel code lists, adds and
 * deletes an article's translations. Rows hold only a language code, so readOptions() fetches the
 * offered languages and setOptions() must store them before language() can name a row. The table,
 * the search and the delete question all go through language(). A new entry passes check(), is
 * built by result() and is compared with the loaded rows by refuseCreate().
 */
#include "services/erp/catalog/catalog_language_rules.h"

#include <algorithm>

CatalogPanelRequest CatalogLanguageRules::optionsRequest() {
    return {QStringLiteral("Catalog.Language.Options"), QString(), Row()};
}

QCoro::Task<QList<Row>> CatalogLanguageRules::readOptions(const CatalogExecute& channel) {
    const CatalogPanelRequest request = optionsRequest();
    return channel(request.action, request.query, request.fields);
}

// Both codes are trimmed by cell() and compared with case kept. While no options are set the loop
// finds nothing, so the placeholder is shown in the table and can itself be matched by a search.
QString CatalogLanguageRules::language(const Row& row) const {
    const QString code = cell(row, u"Codigo_Lingua");
    for (const Row& option : m_options) {
        if (cell(option, u"Codigo_Lingua") == code)
            return cell(option, u"Descricao");
    }
    return QStringLiteral("Língua indisponível");
}

QString CatalogLanguageRules::check(const QString& code, const QString& description) {
    if (code.isEmpty())
        return QStringLiteral("Escolha a língua.");
    if (description.trimmed().isEmpty())
        return QStringLiteral("Indique a descrição.");
    return {};
}

LookupValue CatalogLanguageRules::option(const Row& option) {
    return LookupValue{option.value(u"Codigo_Lingua"), option.value(u"Descricao")};
}

QString CatalogLanguageRules::descriptionKey() { return QStringLiteral("Descricao"); }

Row CatalogLanguageRules::result(const QString& code, const QString& description) {
    return Row{{QStringLiteral("Codigo_Lingua_"), code}, {QStringLiteral("Descricao"), description.trimmed()}};
}

QString CatalogLanguageRules::blankReferenceText() const { return QStringLiteral("Grave primeiro a ficha do artigo."); }
QString CatalogLanguageRules::emptyListText() const { return QStringLiteral("Nenhuma tradução encontrada"); }
QString CatalogLanguageRules::loadErrorText() const { return QStringLiteral("Não foi possível carregar as línguas."); }
QString CatalogLanguageRules::writeErrorText() const { return QStringLiteral("Não foi possível gravar a tradução."); }
QString CatalogLanguageRules::deleteErrorText() const {
    return QStringLiteral("Não foi possível eliminar a tradução.");
}
QString CatalogLanguageRules::deleteTitle() const { return QStringLiteral("Eliminar tradução"); }
QString CatalogLanguageRules::deleteQuestion(const Row& row) const {
    return QStringLiteral("Eliminar a tradução em ") + language(row) + u'?';
}

// The language column captures this and looks the name up when the cell is read, so options set
// later still count; the columns must not be used after this object is gone.
QList<CatalogPanelColumn> CatalogLanguageRules::columns() const {
    return {
        {QStringLiteral("Descrição"), [](const Row& row) { return cell(row, u"Descricao"); }},
        {QStringLiteral("Língua"), [this](const Row& row) { return language(row); }},
        {QStringLiteral("Entidade"),
         [](const Row& row) {
             return cell(row, u"Entidade") == u"%" ? QStringLiteral("Todas") : QStringLiteral("Entidade específica");
         }},
        {QStringLiteral("Activo"),
         [](const Row& row) {
             const QString value = cell(row, u"Activo").toLower();
             return value == u"1" || value == u"true" || value == u"sim" ? QStringLiteral("Sim")
                                                                         : QStringLiteral("Não");
         }},
        {QStringLiteral("Data"), [](const Row& row) { return cell(row, u"Data"); }},
    };
}

bool CatalogLanguageRules::passes(const Row& row, const QString& search) const {
    const QString text = search.toLower();
    return cell(row, u"Descricao").toLower().contains(text) || language(row).toLower().contains(text);
}

// An editor's result carries the underscored key and a loaded row the plain one; accepting either
// lets confirmWrite() compare the two.
QString CatalogLanguageRules::writtenKey(const Row& row) const {
    return row.contains(u"Codigo_Lingua_") ? cell(row, u"Codigo_Lingua_") : cell(row, u"Codigo_Lingua");
}

// The entity is part of the key so that a language with rows for several entities is told apart:
// after deleting "EN|%", a remaining "EN|7" does not count as the deleted row, as it would by code
// alone.
QString CatalogLanguageRules::deletedKey(const Row& row) const {
    return cell(row, u"Codigo_Lingua") + u'|' + cell(row, u"Entidade");
}

Row CatalogLanguageRules::deleteKeyFields(const Row& row) const {
    return Row{{QStringLiteral("Codigo_Lingua_"), cell(row, u"Codigo_Lingua")},
               {QStringLiteral("Entidade"), cell(row, u"Entidade")},
               {QStringLiteral("Data"), cell(row, u"Data")}};
}

// The entity plays no part here: a row in the same language refuses the new one whichever entity
// it is for.
QString CatalogLanguageRules::refuseCreate(const QList<Row>& rows, const Row& result, const QString&) const {
    const QString code = result.value(u"Codigo_Lingua_");
    return std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return cell(row, u"Codigo_Lingua") == code; })
               ? QStringLiteral("Já existe uma tradução nesta língua.")
               : QString();
}
