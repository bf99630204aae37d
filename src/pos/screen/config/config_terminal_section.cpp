/*
 * Offers the terminal kinds in a drop-down and keeps the chosen one in m_terminal. The user's
 * choice, setTerminal and setTexts each end in refresh, which builds the items again in the
 * current language and selects the stored kind.
 */
#include "pos/screen/config/config_terminal_section.h"

#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include "models/plain_tool_tip.h"
#include "pos/screen/config/config_form.h"

ConfigTerminalSection::ConfigTerminalSection(QWidget* parent)
    : QWidget(parent), m_texts(PosText::fromCode(QStringLiteral("pt-PT"))) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_terminalLabel = ConfigForm::label(this, QStringLiteral("terminalLabel"));
    box->addWidget(m_terminalLabel);
    m_terminalBox = new QComboBox(this);
    m_terminalBox->setObjectName(QStringLiteral("terminal"));
    m_terminalBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_terminalBox->setMinimumContentsLength(12);
    connect(m_terminalBox, &QComboBox::activated, this, [this](int index) {
        // The item data is the member's name; one that matches no member leaves m_terminal
        // unchanged.
        if (auto member = memberNamed<PosTerminal>(m_terminalBox->itemData(index).toString())) {
            m_terminal = *member;
        }
        refresh();
    });
    box->addWidget(m_terminalBox);
    setTexts(m_texts);
}

void ConfigTerminalSection::setTerminal(PosTerminal terminal) {
    m_terminal = terminal;
    refresh();
}

void ConfigTerminalSection::setTexts(const PosText& texts) {
    m_texts = texts;
    m_terminalLabel->setText(texts.config(QStringLiteral("terminal")));
    refresh();
}

void ConfigTerminalSection::refresh() {
    // Text keys are paired with the enum's members by position, so both must keep the same order.
    // A sixth member would get an empty key from value(i), not a crash.
    const QStringList terminalKeys = {QStringLiteral("terminal0"), QStringLiteral("terminal1"),
                                      QStringLiteral("terminal2"), QStringLiteral("terminal3"),
                                      QStringLiteral("terminal4")};
    QList<std::pair<QString, QString>> terminals;
    for (qsizetype i = 0; i < membersOf<PosTerminal>().size(); ++i) {
        terminals.append({m_texts.config(terminalKeys.value(i)), nameOf(membersOf<PosTerminal>().at(i))});
    }
    ConfigForm::setItems(m_terminalBox, terminals, nameOf(m_terminal));
    for (int i = 0; i < m_terminalBox->count(); ++i) {
        // The closed box can cut a long label, so the tooltip carries the whole text.
        m_terminalBox->setItemData(i, plainToolTip(m_terminalBox->itemText(i)), Qt::ToolTipRole);
    }
}
