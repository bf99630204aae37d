#pragma once

#include <QString>

class ConfigScreen;
class QToolButton;
class QWidget;

// The device settings as a full page: a bar whose back arrow leaves without saving, and
// the settings screen below it. The page closes (PageStack::closePage) when either the
// arrow or the screen asks to.
class ConfigPage {
public:
    // The page holding `screen`, named `objectName`; its back button in `back` when given.
    static QWidget* build(const QString& objectName, const QString& backToolTip, const QString& title,
                          ConfigScreen* screen, QToolButton** back = nullptr);

private:
    ConfigPage() = delete;
};
