#pragma once

#include <QLabel>
#include <QString>

class ClockTimer;

// The short message of the entity form and its dialogs, also shown by the document form,
// the kanban card and the assistant: plain text on a dark bar, gone after four seconds (on
// the program's clock).
class EntitySnackBar : public QLabel {
    Q_OBJECT

public:
    static constexpr int shownMs = 4000;

    explicit EntitySnackBar(QWidget* parent = nullptr);

    void showText(const QString& text);
    // Shown over its parent, centred near the bottom, not in a layout: showing and
    // hiding it moves nothing.
    void showFloating(const QString& text);
    // The text while it is shown, else "".
    QString shownText() const;

private:
    ClockTimer* m_timer = nullptr;
};
