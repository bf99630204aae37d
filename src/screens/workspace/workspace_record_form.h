#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "services/erp/erp_records.h"
#include "services/row.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class EntityGoogleMap;

// The kinds of record the workspace shows in place of its list.
using WorkspaceRecordKind = ErpRecordKind;

// What the workspace hands to the form of an open record: callbacks that bind the
// workspace's client and session. Their errors reach the form unchanged; the record stays
// open and nothing is reloaded when one fails.
//
// The document form and the read-only view read and write through `query` and `execute`.
// The entity, article and category forms are given the client and session themselves
// and run their typed steps (EntitySubRecords, CatalogFormSteps); their pages still fill
// `query` and `execute` with the same look-up rules, for a form the factory puts in
// their place.
struct WorkspaceRecordCallbacks {
    // (action, text) -> rows: the look-ups of the form's fields.
    std::function<QCoro::Task<QList<Row>>(QString action, QString text)> query;
    // (action, query, fields) -> rows.
    std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)> execute;
    // Saves the values; returns the record as saved (the document form shows the
    // document header it returns).
    std::function<QCoro::Task<Row>(Row values)> save;
    // Back or close: the workspace drops the record and shows the list again.
    std::function<void()> close;
    // The article form's "IA"; empty for the other forms.
    std::function<void()> assistant;
    // A short message of the workspace (its snack bar): what a write did.
    std::function<void(QString text)> message;
};

// One open record as a form receives it.
struct WorkspaceRecordRequest {
    WorkspaceRecordKind kind = WorkspaceRecordKind::Document;
    Row record;
    bool isNew = false;
    QString key;    // the form key, e.g. "entity-form-C0001" or "catalog-form-new"
    QString title;  // the heading the generic panel shows
    WorkspaceRecordCallbacks callbacks;
};

// Makes the form of one open record. The workspace owns the widget and replaces it by a
// fresh one whenever the form key changes.
using WorkspaceRecordFormFactory = std::function<QWidget*(const WorkspaceRecordRequest& request)>;

// A record shown read only: a card with the title in bold and the record's fields side
// by side, wrapping, each a dense read-only field; below it, centred, "VOLTAR". The
// document search module shows its records this way, and it stands for the forms of the
// other kinds until they exist: a document then offers its A4 print beside "VOLTAR", an
// entity shows the map of its address below the card.
class WorkspaceRecordView : public QWidget {
    Q_OBJECT

public:
    static constexpr int wideFieldWidth = 680;
    static constexpr int fieldWidth = 220;

    WorkspaceRecordView(const QString& title, const Row& record, std::function<void()> back,
                        QWidget* parent = nullptr);

    // The label of a record field ("Observacoes" -> "Observações"); a key without a
    // label of its own is its own label.
    static QString fieldLabel(const QString& key);
    // Whether the field is shown: every field but "Total" and the blank ones.
    static bool showsField(const QString& key, const QString& value);

    const Row& record() const { return m_record; }

    // "Imprimir": reads the print row of the document number through `query`
    // and shows the report preview of the first row; a failure shows below the buttons.
    // Nothing is added for a record without a number.
    using PrintQuery = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;
    void addDocumentPrint(PrintQuery query);
    // The map panel of the record's address, below the card.
    void addEntityMap();

    // The address of an entity row, as the map panel shows it.
    static QString entityAddress(const Row& record);

private:
    QWidget* field(const QString& key, const QString& value);
    QCoro::Task<void> printDocument();

    Row m_record;
    std::function<void()> m_back;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    PrintQuery m_printQuery;
    QPushButton* m_printButton = nullptr;
    QLabel* m_printError = nullptr;
    bool m_printing = false;
};

// The form the workspace shows for a kind that has no factory: the generic record view.
QWidget* workspaceGenericRecordForm(const WorkspaceRecordRequest& request);
