/*
 * Holds the tab bar, one panel for each tab and a bottom row that stays whatever the tab. Tab ids
 * tie the parts together: tabs() names them, tabBar() makes a button for each, panels() files a
 * panel under the same id, and showTab compares both lists with the chosen id. Clicks go out as
 * signals, and a click on a tab changes nothing here until showTab is called. Loaded data comes in
 * through showSections, which passes it on to the panels.
 */
#include "screens/workspace/documents/document_complement_body.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_commands_panel.h"
#include "screens/workspace/documents/document_delivery_panel.h"
#include "screens/workspace/documents/document_duplicates_panel.h"
#include "screens/workspace/documents/document_field_binder.h"
#include "screens/workspace/documents/document_fields_panel.h"
#include "screens/workspace/documents/document_files_panel.h"
#include "screens/workspace/documents/document_imports_panel.h"
#include "screens/workspace/documents/document_map_panel.h"
#include "screens/workspace/documents/document_payments_panel.h"
#include "screens/workspace/documents/document_seals_panel.h"
#include "screens/workspace/documents/document_sections.h"
#include "screens/workspace/documents/document_summary_box.h"
#include "screens/workspace/documents/document_taxes_panel.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/workspace_flow_layout.h"

// The ids have gaps and aren't positions in the bar: VOLUMES is 4 and the next tab, IMPOSTOS, is
// 7. An id added or changed here needs the same id in panels(), or its button selects no panel.
QList<std::pair<int, QString>> DocumentComplementBody::tabs() {
    return {{2, QStringLiteral("DADOS")},     {3, QStringLiteral("TRANSPORTE")}, {4, QStringLiteral("VOLUMES")},
            {7, QStringLiteral("IMPOSTOS")},  {8, QStringLiteral("DUPLICATA")},  {9, QStringLiteral("IMP/EXP")},
            {10, QStringLiteral("MAPA")},     {11, QStringLiteral("COMANDOS")},  {12, QStringLiteral("FICHEIROS")},
            {13, QStringLiteral("PAGAMENTOS")}, {15, QStringLiteral("LACRES")}};
}

DocumentComplementBody::DocumentComplementBody(DocumentFieldBinder& fields, const DocumentFormRecord& record,
                                               const DocumentLookups::Lists& lists,
                                               const QList<LookupValue>* paymentAccounts,
                                               const QList<LookupValue>* entityAddresses, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentComplementary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::rule(this));
    // The header above is editable meanwhile.
    layout->addWidget(tabBar());
    // Runs before the connections below because it creates the panels whose buttons they use.
    layout->addWidget(panels(fields, record, lists, paymentAccounts, entityAddresses));

    using Section = DocumentLoading::Section;
    // Connects the click straight to the given signal; the signals take no arguments, so the
    // checked flag of clicked is dropped.
    const auto forward = [this](QPushButton* button, void (DocumentComplementBody::*signal)()) {
        connect(button, &QPushButton::clicked, this, signal);
    };
    forward(m_duplicates->generateButton(), &DocumentComplementBody::duplicateRequested);
    // Not forwarded like the others, since a file has to be chosen first; the outcome leaves
    // through chooseFile.
    connect(m_files->chooseButton(), &QPushButton::clicked, this, [this] { chooseFile(); });
    forward(m_files->attachButton(), &DocumentComplementBody::fileAttachRequested);
    forward(m_payments->saveButton(), &DocumentComplementBody::paymentRequested);
    forward(m_seals->createButton(), &DocumentComplementBody::sealRequested);
    forward(m_delivery->nowButton(), &DocumentComplementBody::deliveryNowRequested);
    for (const auto& [button, section] : {std::pair{m_imports->refreshButton(), Section::Imports},
                                          std::pair{m_files->refreshButton(), Section::Files},
                                          std::pair{m_seals->refreshButton(), Section::Seals}}) {
        // A lambda can't capture a structured binding before C++20, so the section is copied into
        // a plain variable.
        const Section which = section;
        connect(button, &QPushButton::clicked, this, [this, which] { emit sectionRequested(which); });
    }
}

void DocumentComplementBody::showSections(const DocumentSections& sections, const QList<LookupValue>& paymentMethods,
                                          const QString& mapAddress, const DocumentFormRecord& record,
                                          bool paymentAllowed) {
    using Section = DocumentLoading::Section;
    m_payments->saveButton()->setEnabled(paymentAllowed);
    // Taxes and imports are also told whether their section failed to load; the panels after them
    // get their rows or values without that.
    m_taxes->showTaxes(sections.rows(Section::Taxes), sections.failed(Section::Taxes));
    m_imports->showImports(sections.rows(Section::Imports), sections.failed(Section::Imports));
    m_duplicates->showDuplicates(sections.rows(Section::Duplicates));
    m_seals->showSeals(sections.rows(Section::Seals));
    m_files->showFiles(sections.rows(Section::Files));
    m_payments->showPayments(sections.rows(Section::Payments), paymentMethods);
    m_map->showAddress(mapAddress);
    m_summary->showAmounts(record);
}

// Nothing here hides a panel before the first call, so one is needed after construction as well as
// on each change. Tab 8 leaves DUPLICATA visible and hides the other ten; an id without a panel,
// such as 0, hides them all.
void DocumentComplementBody::showTab(int tab) {
    DocumentActions::markTabs(m_tabButtons, tab);
    for (const auto& [id, panel] : std::as_const(m_panels))
        panel->setVisible(id == tab);
}

QWidget* DocumentComplementBody::tabBar() {
    // Created without a parent; the constructor's layout takes it over.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("complementTabBar"));
    auto* flow = new WorkspaceFlowLayout(bar, 6);
    for (const auto& [id, label] : tabs()) {
        QPushButton* button = DocumentActions::tabButton(label, id);
        // Replaces the name tabButton gave: the document's top bar already has a documentTab2, and
        // id 2 would repeat it here.
        button->setObjectName(QStringLiteral("complementTab%1").arg(id));
        button->setFixedHeight(30);
        QFont small = button->font();
        small.setBold(true);
        small.setPointSizeF(small.pointSizeF() * 0.85);
        button->setFont(small);
        const int index = id;
        connect(button, &QPushButton::clicked, this, [this, index] { emit tabChosen(index); });
        m_tabButtons.append({button, id});
        flow->addWidget(button);
    }
    return bar;
}

QWidget* DocumentComplementBody::panels(DocumentFieldBinder& fields, const DocumentFormRecord& record,
                                        const DocumentLookups::Lists& lists,
                                        const QList<LookupValue>* paymentAccounts,
                                        const QList<LookupValue>* entityAddresses) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Files the panel under its id for showTab and places it. All panels share one column, and a
    // hidden one takes no room, so the shown panel closes up to the top.
    const auto add = [&](int id, QWidget* panel) {
        m_panels.append({id, panel});
        layout->addWidget(panel);
    };
    const DocumentPanelLists panelLists{&lists, paymentAccounts, entityAddresses};
    add(2, new DocumentFieldsPanel(fields, QStringLiteral("documentDataPanel"), DocumentPanelFields::data(), panelLists,
                                   holder));
    add(3, new DocumentFieldsPanel(fields, QStringLiteral("documentTransportPanel"), DocumentPanelFields::transport(),
                                   panelLists, holder));
    add(4, new DocumentFieldsPanel(fields, QStringLiteral("documentVolumesPanel"), DocumentPanelFields::volumes(),
                                   panelLists, holder));
    m_taxes = new DocumentTaxesPanel(holder);
    add(7, m_taxes);
    m_duplicates = new DocumentDuplicatesPanel(fields, holder);
    add(8, m_duplicates);
    m_imports = new DocumentImportsPanel(holder);
    add(9, m_imports);
    m_map = new DocumentMapPanel(holder);
    add(10, m_map);
    m_commands = new DocumentCommandsPanel(fields, record, panelLists, holder);
    add(11, m_commands);
    m_files = new DocumentFilesPanel(fields, holder);
    add(12, m_files);
    m_snackBar = new EntitySnackBar(holder);
    m_snackBar->setObjectName(QStringLiteral("documentSnack"));
    // Placed directly and not through add, so showTab doesn't hide it with a tab. In the column it
    // comes below the panels up to FICHEIROS and above PAGAMENTOS and LACRES.
    layout->addWidget(m_snackBar);
    m_payments = new DocumentPaymentsPanel(fields, panelLists, holder);
    add(13, m_payments);
    m_seals = new DocumentSealsPanel(fields, holder);
    add(15, m_seals);

    // "Saída e entrega" beside the totals, under every tab.
    auto* bottom = new QWidget(holder);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    m_delivery = new DocumentDeliveryPanel(fields, panelLists, bottom);
    // Stretch 1 against 0 gives the spare width to the delivery panel; the top alignment keeps
    // both at the upper edge when their heights differ.
    row->addWidget(m_delivery, 1, Qt::AlignTop);
    m_summary = new DocumentSummaryBox(bottom);
    row->addWidget(m_summary, 0, Qt::AlignTop);
    layout->addWidget(DocumentPanelParts::rule(holder));
    layout->addWidget(bottom);
    return holder;
}

QCoro::Task<void> DocumentComplementBody::chooseFile() {
    // The body may be destroyed while the file choice is open; this pointer then turns null and no
    // signal is sent.
    QPointer<DocumentComplementBody> self(this);
    QCoro::Task<std::optional<DocumentFileChoice>> choosing = DocumentFileChoice::choose(this);
    const std::optional<DocumentFileChoice> chosen = co_await choosing;
    if (!self)
        co_return;
    // One of the two signals follows each finished choice, so a listener also learns that it ended
    // without a file.
    if (chosen)
        emit fileChosen(*chosen);
    else
        emit fileChoiceEnded();
}
