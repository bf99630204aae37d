#include "screens/workspace_tool_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/workspace_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

WorkspaceToolPage::WorkspaceToolPage(const QString& title, const QString& message, const QString& backToolTip,
                                     QWidget* parent)
    : QWidget(parent), m_title(title), m_message(message) {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("toolPageBar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, NorvaneTheme::topBar());
    bar->setPalette(barPalette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Back, NorvaneTheme::onSurface()));
    back->setIconSize(QSize(24, 24));
    back->setAutoRaise(true);
    back->setToolTip(backToolTip);
    back->setAccessibleName(backToolTip);
    connect(back, &QToolButton::clicked, this, [this] { finish(); });
    barLayout->addWidget(back);
    auto* heading = NorvaneTheme::heading(title, 1.25, bar);
    heading->setObjectName(QStringLiteral("pageTitle"));
    barLayout->addWidget(heading, 1);
    layout->addWidget(bar);

    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("pageMessage"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
}

void WorkspaceToolPage::finish(std::optional<bool> result) {
    if (m_finished)
        return;
    m_finished = true;
    m_result = result;
    emit finished();
    PageStack::closePage(this);
}
