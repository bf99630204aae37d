#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The controls that the document screens (preview, history, reports) share: the rounded
// pills of the preview's toolbar and the short message line at the bottom of a screen.
class PosDocumentScreenParts {
public:
    // A choice pill: white bold text on teal while selected, on grey otherwise.
    static QPushButton* pill(const QString& text, const QString& name, QWidget* parent);
    static void setPillSelected(QPushButton* pill, bool selected);
    // An action pill: white bold text on a dark ground, light grey while disabled.
    static QPushButton* darkPill(const QString& text, const QString& name, QWidget* parent);

    // A hidden line for short messages.
    static QLabel* messageLine(const QString& name, QWidget* parent);
    // Shows `text` on the line for `milliseconds`; a later message replaces it.
    static void showMessage(QLabel* line, const QString& text, int milliseconds = 4000);

private:
    PosDocumentScreenParts() = delete;
};
