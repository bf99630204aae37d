#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "services/row.h"

// Runs one back-office action of an article panel: (action, query, fields) -> rows.
using CatalogExecute = std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)>;
// Searches the catalogue for a text: the article choice of the panels' editors.
using CatalogSearch = std::function<QCoro::Task<QList<Row>>(QString text)>;

// One request of a panel.
struct CatalogPanelRequest {
    QString action;
    QString query;
    Row fields;
};

// One column of a panel's table: its heading and the text of a row's cell.
struct CatalogPanelColumn {
    QString label;
    std::function<QString(const Row& row)> text;
};

// What a page of a panel's table shows of the rows that pass its search.
struct CatalogPanelPage {
    int effectiveSize = 1;
    int lastPage = 0;
    int shownPage = 0;
    QList<Row> rows;

    // The page `page` (clamped to the pages there are) of `passing` rows, `pageSize` a
    // page (-1: all of them on one page).
    static CatalogPanelPage of(const QList<Row>& passing, int page, int pageSize);
};

// What the article panels share: each kind of sub-record of an article (prices,
// industrialisation, components, compatible articles, translations) answers these with
// its actions, texts, keys and columns; the requests, the read-back confirmations and the
// table rules follow from them.
class CatalogPanelRules {
public:
    enum class RowButton { Delete, Change };

    virtual ~CatalogPanelRules();

    // "Catalog.Price", ...: the actions are this followed by ".Query", ".Create",
    // ".Update" and ".Delete".
    virtual QString prefix() const = 0;

    virtual QString blankReferenceText() const = 0;
    virtual QString emptyListText() const = 0;
    virtual QString loadErrorText() const = 0;
    virtual QString writeErrorText() const = 0;
    virtual QString deleteErrorText() const = 0;
    virtual QString deleteTitle() const = 0;
    virtual QString deleteQuestion(const Row& row) const = 0;
    // The text when a written row is missing after the reload.
    virtual QString notConfirmedText() const;
    static QString deleteNotConfirmedText();

    virtual QList<CatalogPanelColumn> columns() const = 0;
    virtual QList<RowButton> rowButtons() const = 0;
    // Whether a row passes the search text (as typed).
    virtual bool passes(const Row& row, const QString& search) const = 0;
    // Whether a failed load empties the rows (else they stay).
    virtual bool emptiesRowsOnLoadError() const { return false; }

    // The row key a write is confirmed by and a delete checked against.
    virtual QString writtenKey(const Row& row) const = 0;
    virtual QString deletedKey(const Row& row) const { return writtenKey(row); }
    // The fields of a delete after "Referencia": the row's key cells and its "Data".
    virtual Row deleteKeyFields(const Row& row) const = 0;

    // The reason a new row may not be written (a duplicate): "" when it may.
    virtual QString refuseCreate(const QList<Row>& rows, const Row& result, const QString& reference) const;

    CatalogPanelRequest loadRequest(const QString& reference) const;
    // "Referencia" followed by the editor's result, to ".Create" or ".Update".
    CatalogPanelRequest writeRequest(const QString& reference, const Row& result, bool isNew) const;
    CatalogPanelRequest deleteRequest(const QString& reference, const Row& row) const;

    // The steps of the panel: each sends its request above through the panel's channel
    // and fails as the channel fails. A write or a delete is confirmed by the reload that
    // follows it (confirmWrite, confirmDelete).
    QCoro::Task<QList<Row>> load(const CatalogExecute& channel, const QString& reference) const;
    QCoro::Task<void> write(const CatalogExecute& channel, const QString& reference, const Row& result,
                            bool isNew) const;
    QCoro::Task<void> remove(const CatalogExecute& channel, const QString& reference, const Row& row) const;

    // After a write: "" when the reloaded rows hold the written row, else the text to show.
    virtual QString confirmWrite(const QList<Row>& rows, const Row& result, bool isNew) const;
    // After a delete: "" when the row is gone, else the text to show.
    QString confirmDelete(const QList<Row>& rows, const Row& deleted) const;

    // The rows that pass the search, in order.
    QList<Row> passing(const QList<Row>& rows, const QString& search) const;

    // A cell: the value trimmed, a missing field as "".
    static QString cell(const Row& row, QStringView key);
    // A number cell: read as the workspace reads numbers ("1.234,56", "15.67" and "1,25"
    // alike), shown with `decimals` decimals and a decimal comma, no grouping; a text that
    // is not a number as it came (trimmed).
    static QString number(const QString& text, int decimals);
    // Whether a flag cell is set: trimmed and lower-cased, "1", "true", "sim" or "yes".
    static bool isTrue(const QString& text);
    // An editor's number: one to `integerDigits` digits, optionally "," or "." and one to
    // `decimalDigits` digits, on the trimmed text.
    static bool validNumber(const QString& text, int integerDigits, int decimalDigits);
    // The number as sent: trimmed, every "," made ".".
    static QString sentNumber(const QString& text);
    static QString flagText(bool set);
    // Whether two texts read as the same number ("." as the decimal point); false when
    // either does not read as one.
    static bool sameNumber(const QString& first, const QString& second);
};
