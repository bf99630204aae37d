#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStackedWidget>

// The pages of the main window, one over the other. A page pushed on the stack covers
// the one below until it is closed; the page that pushed it waits for that.
class PageStack : public QStackedWidget {
    Q_OBJECT

public:
    explicit PageStack(QWidget* parent = nullptr);

    // Shows `page` over the current page (the stack takes it) and returns once it has been
    // closed, or the stack has gone away.
    QCoro::Task<void> push(QWidget* page);
    // Closes a page shown by push(): the page below it is shown again.
    static void closePage(QWidget* page);
    // Closes every page shown above `page`, the topmost first, so that `page` is shown
    // again. Nothing happens when `page` is not on a stack.
    static void closePagesAbove(QWidget* page);

    // Shows `page` over `owner`: on the owner's page stack when there is one, else in a
    // window of its own (as large as the owner's). Returns once the page has gone.
    static QCoro::Task<void> show(QPointer<QWidget> owner, QWidget* page);

    // The stack a widget is shown in, or nullptr.
    static PageStack* of(const QWidget* widget);
};
