#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The catalogue of the stand-in as the article and category forms meet it: the articles
// and categories (starting as the made-up ERP data) with their prices, bill of materials,
// component and compatible links and translations, kept per company-less store so that a
// save, a panel write or a delete changes what later reads return.
//
//   "Catalog.Query"     the articles: the search text in the reference or description, the
//                       fields "Categoria" and "Referencia" (exact), "Limite" a page (20).
//   "Catalog.Save"      writes the fields sent over the article named by "Referencia" (a
//                       new one when unknown); an empty element empties the field.
//   "Category.Query"    the categories: the text in the code or description, "Limite" (50).
//   "Category.Save"     the same over the category named by "Categoria".
//   "Lookup.*"          the look-ups of the article form (units by kind, countries, product
//                       types, models, cost centres, financial categories, VAT, tax data,
//                       tax groups).
//   "Catalog.Price.*", "Catalog.Industry.*", "Catalog.Component.*",
//   "Catalog.Compatible.*", "Catalog.Language.*"
//                       ".Query" the article's rows, ".Create" adds one (an error row when
//                       its key is taken), ".Update" changes one (an error row when none
//                       has the key), ".Delete" removes one; "Catalog.Language.Options" the
//                       languages offered.
//
// Each write action can be switched to "not confirmed": it is answered without an error
// but changes nothing, as a back office that drops a write would.
class StandInCatalogStore {
public:
    QList<Row> articles;
    QList<Row> categories;
    QList<Row> languageOptions;
    // The sub-records by kind ("Price", "Industry", "Component", "Compatible",
    // "Language"), then by article reference.
    QHash<QString, QHash<QString, QList<Row>>> lines;

    // Makes `action` ("Catalog.Price.Create", ...) answer without applying anything.
    void setUnconfirmed(const QString& action, bool unconfirmed = true);
    bool isUnconfirmed(const QString& action) const { return m_unconfirmed.contains(action); }

    // The rows of one kind for one article.
    QList<Row>& rowsOf(const QString& kind, const QString& reference) { return lines[kind][reference]; }
    // The stored article of that reference, if any.
    const Row* article(const QString& reference) const;

private:
    QSet<QString> m_unconfirmed;
};

// Installs the actions above over a fresh store (replacing the list handlers of
// installErpDemoActions for "Catalog.Query" and "Category.Query") and returns the store.
std::shared_ptr<StandInCatalogStore> installErpCatalogActions(StandInBackOffice& backOffice);
