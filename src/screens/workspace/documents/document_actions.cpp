/*
 * Builds the bar's buttons once, then only restyles, enables, shows or hides them. A click on a
 * top tab leaves as tabChosen with its index, while the other buttons are handed out through the
 * getters. showState derives what it sets from its arguments alone, so it has to be called again
 * whenever one of them changes.
 */
#include "screens/workspace/documents/document_actions.h"

#include <QPushButton>
#include <QStyle>

#include "services/erp/documents/document_state.h"
#include "widgets/workspace_flow_layout.h"

namespace {

QPushButton* barButton(const QString& text, const QString& name, const QString& variant, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    if (!variant.isEmpty())
        button->setProperty("variant", variant);
    button->setFixedHeight(40);
    return button;
}

}  // namespace

DocumentActions::DocumentActions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentActions"));
    auto* layout = new WorkspaceFlowLayout(this, 8);
    layout->setAlignment(Qt::AlignRight);
    for (const auto& [label, index] : {std::pair{"DOCUMENTOS", 0}, std::pair{"DADOS COMPLEMENTARES", 2}}) {
        QPushButton* tab = tabButton(QString::fromLatin1(label), index);
        connect(tab, &QPushButton::clicked, this, [this, chosen = index] { emit tabChosen(chosen); });
        m_tabs.append({tab, index});
        layout->addWidget(tab);
    }
    const QString outlined = QStringLiteral("outlined");
    m_close = barButton(QStringLiteral("VOLTAR"), QStringLiteral("recordBack"), outlined, this);
    layout->addWidget(m_close);
    m_save = barButton(QStringLiteral("GRAVAR"), QStringLiteral("documentSave"), QString(), this);
    layout->addWidget(m_save);
    m_cancel = barButton(QStringLiteral("ANULAR"), QStringLiteral("documentCancel"), outlined, this);
    layout->addWidget(m_cancel);
    m_finish = barButton(QStringLiteral("FINALIZAR"), QStringLiteral("documentClose"), QString(), this);
    layout->addWidget(m_finish);
    m_print = barButton(QStringLiteral("A4"), QStringLiteral("documentPrint"), QStringLiteral("text"), this);
    layout->addWidget(m_print);
}

QPushButton* DocumentActions::tabButton(const QString& label, int index) {
    // The button has no parent yet; the layout it is added to gives it one, so the caller has to
    // place it.
    auto* button = new QPushButton(label);
    button->setObjectName(QStringLiteral("documentTab%1").arg(index));
    button->setFixedHeight(40);
    return button;
}

// With tab 0 the button of index 0 loses its variant and index 2 becomes outlined; a tab that
// matches no index leaves every button outlined.
void DocumentActions::markTabs(const Tabs& tabs, int tab) {
    for (const auto& [button, index] : tabs) {
        button->setProperty("variant", index == tab ? QString() : QStringLiteral("outlined"));
        // A style sheet rule on a dynamic property isn't evaluated again when the property
        // changes, so the style is taken off and applied anew.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void DocumentActions::showState(int tab, const QString& state, bool busy, bool commandsEnabled, bool canSave) {
    markTabs(m_tabs, tab);
    const std::optional<QString> cancelRefusal = DocumentState::cancelRefusal(state);
    m_cancel->setEnabled(commandsEnabled && !cancelRefusal);
    m_cancel->setToolTip(cancelRefusal.value_or(QString()));
    m_finish->setEnabled(canSave);
    m_finish->setToolTip(DocumentState::changeRefusal(state).value_or(QString()));
    // The state decides whether the button is there at all, busy only whether it can be pressed.
    m_print->setVisible(DocumentState::printable(state));
    m_print->setEnabled(!busy);
}
