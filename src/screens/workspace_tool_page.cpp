/*
 * Lays out a bar with a back button over a centred message, and ends the page through finish(),
 * which stores the result, emits finished() and then has PageStack close the page.
 */
#include "screens/workspace_tool_page.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"

WorkspaceToolPage::WorkspaceToolPage(const QString& title, const QString& message, const QString& backToolTip,
                                     QWidget* parent)
    : QWidget(parent), m_title(title), m_message(message) {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QToolButton* back = nullptr;
    QWidget* bar = PageTopBar::build(backToolTip, title, &back, this);
    bar->setObjectName(QStringLiteral("toolPageBar"));
    back->setObjectName(QStringLiteral("pageBack"));
    connect(back, &QToolButton::clicked, this, [this] { finish(); });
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
    // Set before the signal goes out, so a slot of finished() that calls finish() again returns at
    // the check above and can neither replace the result nor close the page twice.
    m_finished = true;
    m_result = result;
    emit finished();
    PageStack::closePage(this);
}
