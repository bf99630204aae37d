/*
 * Builds the row of inputs for adding a line and turns typing and clicks into signals; it neither
 * searches nor creates lines itself. The binder supplies the fields, while the three buttons are
 * kept in m_controls so that setLocked() can switch them together. Edits of the product pass
 * through m_searchTimer, which holds back searchDue until the typing rests.
 */
#include "screens/workspace/documents/document_line_creator.h"

#include <QPushButton>
#include <QStyle>
#include <chrono>
#include <utility>

#include "screens/workspace/documents/document_field_binder.h"
#include "services/clock_timer.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

DocumentLineCreator::DocumentLineCreator(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentLineCreator"));
    const DocumentPanelLists panelLists{&lists};
    const DocumentPanelFields::LineEntry entry = DocumentPanelFields::lineEntry();
    auto* flow = new WorkspaceFlowLayout(this);
    flow->addWidget(fields.place(entry.ean, panelLists, false));
    // The result is used unchecked below, so the product entry has to be one for which the binder
    // makes a DocumentTextField.
    auto* product = qobject_cast<DocumentTextField*>(fields.place(entry.product, panelLists, false));
    connect(product, &DocumentTextField::edited, this, [this](const QString&, const QString& text) {
        emit productEdited();
        // Stopping on every edit restarts the wait and also drops a search that is no longer
        // wanted: "abc" cut back to "ab" within 300 ms emits no searchDue. The length is counted
        // without outer spaces, so " ab " is too short. The timer is created further down, so the
        // field must not emit edited before the constructor ends.
        m_searchTimer->stop();
        if (text.trimmed().size() >= 3)
            m_searchTimer->start();
    });
    flow->addWidget(product);
    auto* pick = new QPushButton(this);
    pick->setObjectName(QStringLiteral("pickInlineProduct"));
    pick->setToolTip(QStringLiteral("Pesquisar produto/serviço"));
    pick->setAccessibleName(QStringLiteral("Pesquisar produto/serviço"));
    pick->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pick->setFixedSize(40, 40);
    connect(pick, &QPushButton::clicked, this, &DocumentLineCreator::searchRequested);
    flow->addWidget(pick);
    for (const DocumentPanelField& field : entry.rest)
        flow->addWidget(fields.place(field, panelLists, false));
    auto* create = new QPushButton(QStringLiteral("CRIAR LINHA"), this);
    create->setObjectName(QStringLiteral("createLine"));
    create->setAccessibleName(create->text());
    create->setFixedHeight(40);
    connect(create, &QPushButton::clicked, this, &DocumentLineCreator::createRequested);
    flow->addWidget(create);
    auto* clear = new QPushButton(QStringLiteral("LIMPAR"), this);
    clear->setObjectName(QStringLiteral("clearLine"));
    clear->setAccessibleName(clear->text());
    clear->setProperty("variant", QStringLiteral("outlined"));
    clear->setFixedHeight(40);
    connect(clear, &QPushButton::clicked, this, &DocumentLineCreator::clearRequested);
    flow->addWidget(clear);
    m_controls = {pick, create, clear};

    m_searchTimer = new ClockTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(std::chrono::milliseconds(searchDelayMs));
    connect(m_searchTimer, &ClockTimer::timeout, this, &DocumentLineCreator::searchDue);
}

// Only the buttons are affected; the fields stay as they are.
void DocumentLineCreator::setLocked(bool busy, const QString& refusal) {
    for (QWidget* control : std::as_const(m_controls)) {
        control->setEnabled(!busy && refusal.isEmpty());
        // The accessible name doubles as the store of the normal tooltip, which a refusal
        // overwrites. This is why each button in m_controls is given one in the constructor.
        control->setToolTip(refusal.isEmpty() ? control->accessibleName() : refusal);
    }
}
