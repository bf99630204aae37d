#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "screens/workspace/workspace_filter_bar.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/erp/erp_records.h"
#include "services/row.h"

class WorkspacePageHost;

// The part of the workspace that belongs to one module (or a pair of modules that share
// their filter): its filter bar and the filter it holds, what it runs when its module is
// selected, the fields its list sends, and its open record with the form callbacks. The
// shell hosts one page per module and keeps the frame, the list and the record panel.
//
// This base is the page of a module with nothing of its own (the home and the
// deliveries): the plain search, a list loaded as soon as the module is selected, no
// record.
class WorkspaceModulePage : public QObject {
    Q_OBJECT

public:
    WorkspaceModulePage(WorkspacePageHost& host, QObject* parent = nullptr);
    ~WorkspaceModulePage() override;

    // The filter bar of `module`; the shell builds it when first shown and keeps it.
    virtual WorkspaceFilterBar filterBar(int module, const QString& moduleLabel);
    // Brings the page's filter widgets up to date (every screen update).
    virtual void refreshFilter();
    // The module has been selected: its preparation, which loads the list by default.
    virtual void prepare(int module);
    // The user leaves the module (or chose it again): the records close, the filters that
    // do not outlive the module reset.
    virtual void leave();

    // The fields the list request of `module` sends.
    virtual Row listFields(int module) const;
    // The rows of an answer as the list shows them.
    virtual QList<Row> listRows(int module, const QList<Row>& answer) const;
    // Whether the list's total is the number of rows shown (a filter applied here).
    virtual bool countsShownRows(int module) const;
    // What an empty list of `module` says instead of "Sem resultados para esta consulta."
    // (before any search, what to do); none keeps that text.
    virtual std::optional<QString> emptyListText(int module) const;

    // The open record of `module` (none while its list is shown).
    virtual std::optional<ErpRecord> record(int module) const;
    virtual std::optional<ErpRecordKind> recordKind(int module) const;
    bool hasRecord(int module) const { return record(module).has_value(); }
    // The callbacks the form of `kind` reads and writes through.
    virtual WorkspaceRecordCallbacks callbacks(ErpRecordKind kind);
    // The form of an open record, made by the module's own page; nullptr gives the
    // generic record panel. The shell owns the widget and replaces it whenever the
    // request's form key changes.
    virtual QWidget* recordForm(const WorkspaceRecordRequest& request);
    // A record shown read only, with its title, instead of a form.
    virtual std::optional<std::pair<QString, Row>> readOnlyRecord(int module) const;
    // Opens a tapped row of the module's list.
    virtual void open(int module, const Row& row);
    // Closes every record of the page, without a reload.
    virtual void closeRecords();

protected:
    using RowsQuery = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;
    using RowsExecute = std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)>;

    WorkspacePageHost& host() const { return m_host; }

    // The requests a form's callbacks send through the shell's client and session; once
    // the page is gone they fail as a refused connection. The look-up rule of the document
    // and entity forms; a query of every action; an execute (`documentBlanks`: closing or
    // updating a document also sends the fields it emptied).
    RowsQuery lookupCallback();
    RowsQuery queryCallback();
    RowsExecute executeCallback(bool documentBlanks = false);
    // What a save callback gives once its page is gone.
    static QCoro::Task<Row> pageGone();

    // The one step every open of a tapped row takes: the module is noted, the record
    // read, and `show` called only while the page exists and the shell still shows the
    // module the read began with. A back-office failure of a read opens on the list row
    // (each read's own rule); any other failure opens nothing and is shown.
    QCoro::Task<void> openRead(QCoro::Task<std::optional<Row>> read, std::function<void(const Row&)> show);
    // The same for a read that always gives a record.
    QCoro::Task<void> openRead(QCoro::Task<Row> read, std::function<void(const Row&)> show);

private:
    WorkspacePageHost& m_host;
};
