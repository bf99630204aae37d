#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

#include "models/lookup_value.h"
#include "screens/workspace/documents/document_actions.h"
#include "screens/workspace/documents/document_file_choice.h"
#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_lookups.h"

class DocumentCommandsPanel;
class DocumentDeliveryPanel;
class DocumentDuplicatesPanel;
class DocumentFieldBinder;
class DocumentFilesPanel;
class DocumentFormRecord;
class DocumentImportsPanel;
class DocumentMapPanel;
class DocumentPaymentsPanel;
class DocumentSealsPanel;
class DocumentSections;
class DocumentSummaryBox;
class DocumentTaxesPanel;
class EntitySnackBar;

// "DADOS COMPLEMENTARES" of an open document: the bar of the complementary tabs, the
// panel of the selected one, and under every tab "Saída e entrega" beside the totals.
// The panels' buttons ask the form for their writes and loads.
class DocumentComplementBody : public QWidget {
    Q_OBJECT

public:
    // The complementary tabs (ids of the form's tab), in the order of their bar.
    static QList<std::pair<int, QString>> tabs();

    // `record`, `lists`, `paymentAccounts` and `entityAddresses` outlive the body.
    DocumentComplementBody(DocumentFieldBinder& fields, const DocumentFormRecord& record,
                           const DocumentLookups::Lists& lists,
                           const QList<LookupValue>* paymentAccounts, const QList<LookupValue>* entityAddresses,
                           QWidget* parent = nullptr);

    // Shows the panel of `tab` and marks its button.
    void showTab(int tab);
    // The rows of the sections, the map of `mapAddress`, the totals of the record; the
    // payment's save only while `paymentAllowed`.
    void showSections(const DocumentSections& sections, const QList<LookupValue>& paymentMethods,
                      const QString& mapAddress, const DocumentFormRecord& record, bool paymentAllowed);

    DocumentTaxesPanel* taxes() const { return m_taxes; }
    DocumentDuplicatesPanel* duplicates() const { return m_duplicates; }
    DocumentImportsPanel* imports() const { return m_imports; }
    DocumentMapPanel* map() const { return m_map; }
    DocumentCommandsPanel* commands() const { return m_commands; }
    DocumentFilesPanel* files() const { return m_files; }
    DocumentPaymentsPanel* payments() const { return m_payments; }
    DocumentSealsPanel* seals() const { return m_seals; }
    DocumentDeliveryPanel* delivery() const { return m_delivery; }
    DocumentSummaryBox* summary() const { return m_summary; }
    // Under the files, whose attach it answers.
    EntitySnackBar* snackBar() const { return m_snackBar; }

signals:
    void tabChosen(int tab);
    // A section's "ATUALIZAR".
    void sectionRequested(DocumentLoading::Section section);
    void duplicateRequested();  // "GERAR"
    // "ESCOLHER" and its file dialog: the file chosen, or none.
    void fileChosen(const DocumentFileChoice& chosen);
    void fileChoiceEnded();
    void fileAttachRequested();  // "ADICIONAR"
    void paymentRequested();
    void sealRequested();        // "CRIAR" of the seals
    void deliveryNowRequested(); // "AGORA"

private:
    QCoro::Task<void> chooseFile();
    QWidget* tabBar();
    QWidget* panels(DocumentFieldBinder& fields, const DocumentFormRecord& record, const DocumentLookups::Lists& lists,
                    const QList<LookupValue>* paymentAccounts, const QList<LookupValue>* entityAddresses);

    DocumentActions::Tabs m_tabButtons;
    QList<std::pair<int, QWidget*>> m_panels;
    DocumentTaxesPanel* m_taxes = nullptr;
    DocumentDuplicatesPanel* m_duplicates = nullptr;
    DocumentImportsPanel* m_imports = nullptr;
    DocumentMapPanel* m_map = nullptr;
    DocumentCommandsPanel* m_commands = nullptr;
    DocumentFilesPanel* m_files = nullptr;
    DocumentPaymentsPanel* m_payments = nullptr;
    DocumentSealsPanel* m_seals = nullptr;
    DocumentDeliveryPanel* m_delivery = nullptr;
    DocumentSummaryBox* m_summary = nullptr;
    EntitySnackBar* m_snackBar = nullptr;
};
