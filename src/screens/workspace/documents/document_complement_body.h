#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

#include "models/lookup_value.h"
#include "screens/workspace/documents/document_actions.h"
#include "services/erp/documents/document_lookups.h"

class DocumentCommandsPanel;
class DocumentDeliveryPanel;
class DocumentDuplicatesPanel;
class DocumentFieldBinder;
class DocumentFilesPanel;
class DocumentImportsPanel;
class DocumentMapPanel;
class DocumentPaymentsPanel;
class DocumentSealsPanel;
class DocumentSummaryBox;
class DocumentTaxesPanel;
class EntitySnackBar;

// "DADOS COMPLEMENTARES" of an open document: the bar of the complementary tabs, the
// panel of the selected one, and under every tab "Saída e entrega" beside the totals.
// The form wires the panels' buttons and shows their rows.
class DocumentComplementBody : public QWidget {
    Q_OBJECT

public:
    // The complementary tabs (ids of the form's tab), in the order of their bar.
    static QList<std::pair<int, QString>> tabs();

    // `lists`, `paymentAccounts` and `entityAddresses` outlive the body.
    DocumentComplementBody(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
                           const QList<LookupValue>* paymentAccounts, const QList<LookupValue>* entityAddresses,
                           QWidget* parent = nullptr);

    // Shows the panel of `tab` and marks its button.
    void showTab(int tab);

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

private:
    QWidget* tabBar();
    QWidget* panels(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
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
