#pragma once

#include <QCoro/QCoroTask>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "screens/workspace/documents/document_line_creator.h"
#include "screens/workspace/documents/document_sections.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_lookups.h"
#include "services/erp/documents/document_tab_commands.h"

class DocumentActions;
class DocumentCompanyHeader;
class DocumentComplementBody;
class DocumentFieldBinder;
class DocumentHeader;
class DocumentMainTab;
class DocumentMessageBar;
class DocumentSections;
class QLabel;
class QPushButton;

// The document form the workspace shows in place of the documents list: for a new
// document its creation body ("CRIAR DOCUMENTO"), for an existing one the action bar with
// the two top tabs, the header (locked on "DOCUMENTOS", editable on "DADOS
// COMPLEMENTARES"), the lines and the summary. It reads and writes only through the
// callbacks of its host, each write one step of DocumentSession; the texts it edits live
// in its DocumentFormRecord.
//
// A document whose read failed when it was opened shows only the list row: until a read
// succeeds it cannot be saved and offers "Tentar novamente", since an update would send
// every unread field blank.
class DocumentForm : public QWidget {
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
    QList<std::pair<QString, QString>> sectionErrors() const { return m_sections->errors(); }
    const QList<Row>& taxes() const { return m_sections->rows(DocumentLoading::Section::Taxes); }
    // A payment passed its checks and has not been confirmed: no payment is sent again
    // until the form is opened anew.
    bool paymentPending() const { return m_paymentPending; }
    // A product search dialog of the inline line creator is open.
    bool pickingProduct() const;
    // The debounce of the inline product search (on the program's clock).
    static constexpr int inlineSearchDelayMs = DocumentLineCreator::searchDelayMs;
    // Whether "GRAVAR" / "CRIAR DOCUMENTO" can run now.
    bool canSave() const;
    // Whether the commands of the action bar may run: never while busy nor before the
    // document has been read (a command sends every field of the form).
    bool commandsEnabled() const { return !m_busy && (m_record.isNew() || m_headerRead); }

    // The complementary tabs (ids of tab()), in the order of their bar.
    static QList<std::pair<int, QString>> complementTabs();
    const QList<Row>& imports() const { return m_sections->rows(DocumentLoading::Section::Imports); }
    const QList<Row>& duplicates() const { return m_sections->rows(DocumentLoading::Section::Duplicates); }
    const QList<Row>& seals() const { return m_sections->rows(DocumentLoading::Section::Seals); }
    const QList<Row>& files() const { return m_sections->rows(DocumentLoading::Section::Files); }
    const QList<Row>& payments() const { return m_sections->rows(DocumentLoading::Section::Payments); }
    // The map address of each address code of the document's entity.
    const QHash<QString, QString>& mapAddresses() const { return m_mapAddress; }
    // The file chosen for attaching.
    std::optional<QByteArray> chosenFile() const { return m_fileBytes; }
    // The snack bar's text while it is shown.
    QString snackText() const;
    // The last message the form gave of a write that went through (shown in the
    // workspace's snack bar).
    QString lastMessage() const { return m_lastMessage; }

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
    // A close or cancel of the document ended (sent, refused or stopped).
    void commandFinished();

private:
    enum class Command { Close, Cancel };

    void build();
    void wire();
    void refresh();
    void refreshLines();
    void refreshComplement();

    // Begins a write: busy, and the message of the last one gone.
    void beginWrite();
    // Ends it: no longer busy, the form shown again.
    void endWrite();
    // A failed write: its text kept to be shown (`prefix` before it).
    void keepFailure(std::exception_ptr error, const QString& prefix = {});

    QCoro::Task<void> loadLookups();
    QCoro::Task<void> reloadSeriesForType(bool raise);
    QCoro::Task<void> reloadDocument();
    // The read after a write the back office confirmed (`done` says what it did): true
    // when it read; otherwise the error says that the write was done and the document
    // could not be read, and the reload is offered.
    QCoro::Task<bool> reloadAfterWrite(QString done);
    // Awaits `sent`, one write of the open document begun with beginWrite(); once it is
    // confirmed runs `confirmed` (when given) and reads the document back. A failure is
    // kept to be shown; the write ends either way. False when the form went away.
    QCoro::Task<bool> sendThenReload(QCoro::Task<void> sent, QString done, std::function<void()> confirmed = {});
    // One write of a complementary tab's sub-records, begun under the busy state: once
    // `sent` went through, `done`, the reload of `section`, then `check` (which throws on
    // an answer that did not confirm the write) and, with `readBack` (what the write
    // did), the read of the document and of the section again. A failure is kept
    // (`prefix` before it); the write ends either way.
    QCoro::Task<void> writeSubRecord(QCoro::Task<void> sent, DocumentLoading::Section section,
                                     std::function<void()> done, std::function<void()> check = {},
                                     QString prefix = {}, QString readBack = {});
    QCoro::Task<void> loadAddresses(QString entity);
    QCoro::Task<void> save();
    QCoro::Task<void> retryRead();

    // The complementary tabs.
    QCoro::Task<void> createDuplicate();
    QCoro::Task<void> saveSeal();
    QCoro::Task<void> saveDocumentFile();
    QCoro::Task<void> savePayment();
    QCoro::Task<void> runTabCommand(DocumentTabCommands::Command command);
    // The line writes.
    void clearLineInputs();
    QCoro::Task<void> saveLine(Row line, bool create);
    QCoro::Task<void> deleteLine(int row);

    // The commands of the action bar.
    QCoro::Task<void> documentAction(Command command);
    QCoro::Task<void> printDocument();
    void showMessage(const QString& text);
    void dismissMessage();

    WorkspaceRecordCallbacks m_callbacks;
    DocumentFormRecord m_record;
    DocumentLookups::Lists m_lists;
    QList<LookupValue> m_entityAddresses;
    std::optional<QString> m_companyHeader;
    QHash<QString, QString> m_mapAddress;
    QList<LookupValue> m_paymentAccounts;  // "Nenhuma", then the accounts
    std::optional<QByteArray> m_fileBytes;
    bool m_paymentPending = false;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_headerRead = false;
    bool m_reading = false;
    bool m_reloadOffered = false;  // a confirmed write could not be read back
    int m_tab = 0;
    QString m_lastMessage;

    DocumentFieldBinder* m_fields = nullptr;
    QList<DocumentCompanyHeader*> m_companyHeaders;
    DocumentSections* m_sections = nullptr;
    DocumentMessageBar* m_messages = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_save = nullptr;
    DocumentActions* m_actions = nullptr;  // an open document's
    DocumentHeader* m_header = nullptr;
    DocumentMainTab* m_mainTab = nullptr;
    DocumentComplementBody* m_complement = nullptr;
};
