#include "widgets/page_stack.h"

#include <QPointer>

#include "widgets/widget_await.h"

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) { setObjectName(QStringLiteral("pageStack")); }

QCoro::Task<void> PageStack::push(QWidget* page) {
    QPointer<QWidget> previous = currentWidget();
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    QPointer<PageStack> self(this);
    co_await WidgetAwait::destroyed(page);
    if (self && previous)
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

PageStack* PageStack::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    }
    return nullptr;
}
