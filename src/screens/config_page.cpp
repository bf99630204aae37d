/*
 * Stacks a top bar over the caller's settings screen in a new parentless page, and routes both
 * ways out to one close call.
 */
#include "screens/config_page.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "pos/screen/config/config_screen.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"

QWidget* ConfigPage::build(const QString& objectName, const QString& backToolTip, const QString& title,
                           ConfigScreen* screen, QToolButton** back) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* button = nullptr;
    layout->addWidget(PageTopBar::build(backToolTip, title, &button, page));
    // The layout reparents the screen to the page, which then deletes it; stretch 1 gives it the
    // spare height.
    layout->addWidget(screen, 1);
    // With the page as context, the connection ends when the page dies, so the captured pointer
    // cannot dangle.
    QObject::connect(button, &QToolButton::clicked, page, [page] { PageStack::closePage(page); });
    QObject::connect(screen, &ConfigScreen::closeRequested, page, [page] { PageStack::closePage(page); });
    if (back)
        *back = button;
    return page;
}
