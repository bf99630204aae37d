#pragma once

#include <QString>

class QToolButton;
class QWidget;

// The bar above a full page: a back arrow (its tooltip says where it leads) and the
// page's title.
class PageTopBar {
public:
    // The bar, with its back button in `back`.
    static QWidget* build(const QString& backToolTip, const QString& title, QToolButton** back,
                          QWidget* parent);

private:
    PageTopBar() = delete;
};
