#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// The message of a line change that the back office did not confirm, at the bottom of the
// till: it stays until the cashier dismisses it (the cross) or the ticket is reloaded.
class ClassicUnconfirmedBanner : public QWidget {
    Q_OBJECT

public:
    explicit ClassicUnconfirmedBanner(QWidget* parent = nullptr);

    QString text() const;
    // Shows `text` (plain text) with the dismiss control named `dismissName`.
    void showText(const QString& text, const QString& dismissName);
    // Its place: across the bottom of `area` (in the parent's coordinates), `bottomMargin`
    // above its lower edge.
    void place(const QRect& area, int bottomMargin);

signals:
    void dismissed();

private:
    QLabel* m_text;
    QToolButton* m_dismiss;
};
