/*
 * Runs pages as coroutines: the caller adds a page, then sleeps in WidgetAwait::destroyed() until
 * that page object is gone. Closing therefore has to end in deletion, since merely hiding or
 * removing a page would leave its opener suspended. A page whose owner has no stack becomes a
 * window under the same wait.
 */
#include "widgets/page_stack.h"

#include <QPointer>

#include "widgets/widget_await.h"

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("pageStack")); }

QCoro::Task<void> PageStack::push(QWidget* page) {
    QPointer<QWidget> previous = currentWidget();
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    // The stack itself may be deleted during the wait, so it is checked before any member is used.
    QPointer<PageStack> self(this);
    co_await WidgetAwait::destroyed(page);
    // The page below may have been closed meanwhile (an expired session closes a page
    // and everything above it at once).
    if (self && previous && indexOf(previous) >= 0)
        setCurrentWidget(previous);
}

void PageStack::closePage(QWidget* page) {
    if (auto* stack = of(page)) {
        const int index = stack->indexOf(page);
        if (index > 0)
            stack->setCurrentIndex(index - 1);
        stack->removeWidget(page);
    }
    page->hide();
    page->deleteLater();
}

void PageStack::closePagesAbove(QWidget* page) {
    PageStack* stack = of(page);
    const int index = stack ? stack->indexOf(page) : -1;
    if (index < 0)
        return;
    // Going down from the top keeps the lower indexes valid: with 4 pages and `page` at 1, 3 goes
    // first and then 2.
    for (int i = stack->count() - 1; i > index; --i)
        closePage(stack->widget(i));
    stack->setCurrentWidget(page);
}

PageStack* PageStack::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    }
    return nullptr;
}

QCoro::Task<void> PageStack::show(QPointer<QWidget> owner, QWidget* page) {
    if (PageStack* stack = owner ? PageStack::of(owner) : nullptr) {
        QCoro::Task<void> pushed = stack->push(page);
        co_await pushed;
        co_return;
    }
    // Without this attribute, closing the window would only hide it and the wait below would go
    // on.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(owner ? owner->window()->size() : QSize(1280, 800));
    page->show();
    QCoro::Task<void> closed = WidgetAwait::destroyed(page);
    co_await closed;
}
