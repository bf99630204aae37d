#pragma once

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace_record_form.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_lookups.h"

class ClockTimer;
class DocumentLinesTable;
class DocumentTextField;
class NvValueList;
class QLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class DocumentCompanyHeader;
class DocumentSummaryBox;
class DocumentDeliverySummary;
class DocumentDuplicatesPanel;
class DocumentFilesPanel;
class DocumentImportsPanel;
class DocumentMapPanel;
class DocumentPaymentsPanel;
class DocumentSealsPanel;
class DocumentTaxesPanel;
class EntitySnackBar;

// The document form the workspace shows in place of the documents list: for a new
// document its creation body ("CRIAR DOCUMENTO"), for an existing one the action bar with
// the two top tabs, the header (locked on "DOCUMENTOS", editable on "DADOS
// COMPLEMENTARES"), the lines and the summary. It reads and writes only through the
// callbacks of its host; the texts it edits live in its DocumentFormRecord.
//
// A document whose read failed when it was opened shows only the list row: until a read
// succeeds it cannot be saved and offers "Tentar novamente", since an update would send
// every unread field blank.
//
// The lines table, the line editing, the commands and the complementary tabs build on the
// seams marked below.
class DocumentForm : public QWidget, private DocumentFieldBuilder {
    Q_OBJECT

public:
    // `headerRead`: the host read the document (or it is new).
    DocumentForm(Row headerRow, bool isNew, bool headerRead, WorkspaceRecordCallbacks callbacks,
                 QWidget* parent = nullptr);
    ~DocumentForm() override;

    const DocumentFormRecord& record() const { return m_record; }
    const DocumentLookups::Lists& lists() const { return m_lists; }
    const QList<LookupValue>& entityAddresses() const { return m_entityAddresses; }
    std::optional<QString> companyHeader() const { return m_companyHeader; }
    bool isBusy() const { return m_busy; }
    bool headerRead() const { return m_headerRead; }
    // A read of the document is running.
    bool isReading() const { return m_reading; }
    int tab() const { return m_tab; }
    std::optional<QString> errorText() const { return m_error; }
    QList<std::pair<QString, QString>> sectionErrors() const { return m_sectionErrors; }
    const QList<Row>& taxes() const { return m_taxes; }
    // A payment passed its checks and has not been confirmed: no payment is sent again
    // until the form is opened anew.
    bool paymentPending() const { return m_paymentPending; }
    // A product search dialog of the inline line creator is open.
    bool pickingProduct() const { return m_pickingProduct; }
    // The debounce of the inline product search (on the program's clock).
    static constexpr int inlineSearchDelayMs = 300;
    // Whether "GRAVAR" / "CRIAR DOCUMENTO" can run now.
    bool canSave() const;
    // Whether the commands of the action bar may run: never while busy nor before the
    // document has been read (a command sends every field of the form).
    bool commandsEnabled() const { return !m_busy && (m_record.isNew() || m_headerRead); }

    // The complementary tabs (ids of tab()), in the order of their bar.
    static QList<std::pair<int, QString>> complementTabs();
    const QList<Row>& imports() const { return m_imports; }
    const QList<Row>& duplicates() const { return m_duplicates; }
    const QList<Row>& seals() const { return m_seals; }
    const QList<Row>& files() const { return m_files; }
    const QList<Row>& payments() const { return m_payments; }
    // The map address of each address code of the document's entity.
    const QHash<QString, QString>& mapAddresses() const { return m_mapAddress; }
    // The file chosen for attaching.
    std::optional<QByteArray> chosenFile() const { return m_fileBytes; }
    // The snack bar's text while it is shown.
    QString snackText() const;
    // The last message the form gave of a write that went through (shown in the
    // workspace's snack bar).
    QString lastMessage() const { return m_lastMessage; }

    // The date and time validators of the fields.
    static std::optional<QString> documentDateError(const QString& text, bool required);
    static std::optional<QString> documentTimeError(const QString& text);

signals:
    // The one-time lookup load has been applied.
    void lookupsApplied();
    // A reload of the document (at the opening, after a save, "Tentar novamente") ended.
    void reloadFinished();
    // A save ended (sent or stopped by validation).
    void saveFinished();
    // A write of a complementary tab (duplicates, seal, file, payment, command) or the
    // choice of a file ended.
    void tabActionFinished();
    // A line save or delete ended (sent, refused or stopped).
    void lineActionFinished();
    // A document command ended (sent, refused or stopped).
    void commandFinished(const QString& action);

private:
    struct LookupBinding {
        NvValueList* field = nullptr;
        QString key;
        const QList<LookupValue>* values = nullptr;
        bool alwaysReadOnly = false;
        bool locked = false;  // read-only on the main tab
        std::function<void()> onChangedExtra;
        bool withCurrent = true;  // a code missing from the values is offered too
    };

    void build();
    QWidget* actionBar();
    QPushButton* closeButton(const QString& label);
    QWidget* createDocumentBody();
    QWidget* documentHeader();
    QWidget* documentMainTab();
    QWidget* complementaryBody();
    QPushButton* topTab(const QString& label, int index);
    DocumentTextField* input(const QString& key, const QString& label, int width, int kind = 0, int lines = 1,
                             bool locked = false);
    DocumentTextField* dateInput(const QString& key, const QString& label, int width, bool required,
                                 bool locked);
    DocumentTextField* timeInput(const QString& key, const QString& label);
    NvValueList* lookup(const QString& key, const QString& label, const QList<LookupValue>* values, int width,
                        bool locked, bool alwaysReadOnly = false, std::function<void()> onChangedExtra = {});
    void refresh();
    void refreshLines();
    bool validateShown();

    QCoro::Task<void> loadLookups();
    QCoro::Task<void> reloadSeriesForType(bool raise);
    QCoro::Task<void> reloadDocument();
    // The read after a write the back office confirmed (`done` says what it did): true
    // when it read; otherwise the error says that the write was done and the document
    // could not be read, and the reload is offered.
    QCoro::Task<bool> reloadAfterWrite(QString done);
    QCoro::Task<void> loadSection(QString action, QList<Row> DocumentForm::* rows);
    QCoro::Task<void> loadAddresses(QString entity);
    QCoro::Task<void> save();
    QCoro::Task<void> retryRead();
    QCoro::Task<void> pickDate(QString key);
    QCoro::Task<void> pickTime(QString key);

    // The complementary tabs.
    DocumentTextField* textField(const QString& key, const QString& label, int width, DocumentTextField::Kind kind,
                                 int lines) override;
    DocumentTextField* dateField(const QString& key, const QString& label, int width) override;
    DocumentTextField* timeField(const QString& key, const QString& label) override;
    NvValueList* listField(const QString& key, const QString& label, const QList<LookupValue>* values, int width,
                           bool withCurrent) override;
    QPushButton* actionButton(const QString& text, const QString& name, bool outlined) override;
    QWidget* complementTabBar();
    QWidget* complementPanels();
    void loadComplementSections();
    void refreshComplement();
    void setDeliveryNow();
    QCoro::Task<void> createDuplicate();
    QCoro::Task<void> saveSeal();
    QCoro::Task<void> selectDocumentFile();
    QCoro::Task<void> saveDocumentFile();
    QCoro::Task<void> savePayment();
    QCoro::Task<void> confirmTabCommand(QString action, QString title);
    QCoro::Task<bool> sendThenReload(QString action, QString number, Row fields,
                                     std::function<void(const QList<Row>&)> check = {});
    QCoro::Task<void> runTabCommand(QString action);
    // The lines: the inline creator, the product search, the line dialog and the line
    // actions on the back office.
    QWidget* lineCreator();
    void scheduleInlineProductSearch(const QString& text);
    QCoro::Task<void> pickInlineProduct();
    void clearLineInputs();
    QCoro::Task<void> openLine(int row);
    QCoro::Task<void> saveLine(Row line, bool create);
    QCoro::Task<void> deleteLine(int row);

    // The commands of an open document.
    void addCommandButtons(QLayout* bar);
    QCoro::Task<void> documentAction(QString action);
    QCoro::Task<void> printDocument();
    QCoro::Task<bool> confirm(QString title, QString text, QString yes);
    void showMessage(const QString& text);
    void dismissMessage();

    WorkspaceRecordCallbacks m_callbacks;
    DocumentFormRecord m_record;
    DocumentLookups::Lists m_lists;
    QList<LookupValue> m_entityAddresses;
    std::optional<QString> m_companyHeader;
    QList<Row> m_taxes;
    QList<Row> m_imports;
    QList<Row> m_duplicates;
    QList<Row> m_seals;
    QList<Row> m_files;
    QList<Row> m_payments;
    QHash<QString, QString> m_mapAddress;
    QList<LookupValue> m_paymentAccounts;  // "Nenhuma", then the accounts
    std::optional<QByteArray> m_fileBytes;
    bool m_paymentPending = false;
    QList<std::pair<QString, QString>> m_sectionErrors;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_headerRead = false;
    bool m_reading = false;
    bool m_reloadOffered = false;  // a confirmed write could not be read back
    int m_tab = 0;

    QList<DocumentTextField*> m_textFields;
    QList<LookupBinding> m_lookups;
    QList<std::pair<QPushButton*, int>> m_tabButtons;
    QList<DocumentCompanyHeader*> m_companyHeaders;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_sectionErrorLabel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_customerName = nullptr;
    QLabel* m_discounts = nullptr;
    QWidget* m_mainTab = nullptr;
    QWidget* m_complementary = nullptr;
    DocumentLinesTable* m_linesTable = nullptr;
    ClockTimer* m_inlineSearchTimer = nullptr;
    QString m_inlineSearchText;
    bool m_pickingProduct = false;
    QList<QWidget*> m_lineControls;  // disabled while busy
    QPushButton* m_cancel = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_print = nullptr;
    DocumentSummaryBox* m_summary = nullptr;
    // The complementary tabs.
    QList<std::pair<int, QWidget*>> m_complementPanels;
    QList<QPushButton*> m_actionButtons;
    DocumentSummaryBox* m_complementSummary = nullptr;
    DocumentDeliverySummary* m_deliverySummary = nullptr;
    DocumentTaxesPanel* m_taxesPanel = nullptr;
    DocumentImportsPanel* m_importsPanel = nullptr;
    DocumentDuplicatesPanel* m_duplicatesPanel = nullptr;
    DocumentSealsPanel* m_sealsPanel = nullptr;
    DocumentFilesPanel* m_filesPanel = nullptr;
    DocumentPaymentsPanel* m_paymentsPanel = nullptr;
    DocumentMapPanel* m_mapPanel = nullptr;
    EntitySnackBar* m_snackBar = nullptr;
    QString m_lastMessage;
};
