#pragma once

#include <QWidget>

#include "pos/services/texts/pos_text.h"

class QEvent;
class QLabel;
class QPushButton;

// What the configuration screen shows in place of the whole form while its PIN has not been
// given: a large lock, a title and a help line, the button that asks for the PIN and a back
// button in the toolkit's own words. Nothing of the configuration shows here.
class ConfigLockedView : public QWidget {
    Q_OBJECT

public:
    explicit ConfigLockedView(QWidget* parent = nullptr);

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

signals:
    void unlockRequested();
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_unlock = nullptr;
    QPushButton* m_back = nullptr;
};
