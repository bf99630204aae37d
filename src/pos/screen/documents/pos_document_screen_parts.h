#pragma once

#include <QString>

#include "widgets/workspace_icons.h"

class QLabel;
class QPushButton;
class QToolButton;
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

    // A button at the end of a page's top bar: its icon, with the text beside it when
    // `showText`, the text as tooltip in any case.
    static QToolButton* barButton(QWidget* bar, WorkspaceIcon icon, const QString& text, const QString& name,
                                  bool showText);
    // A centred busy indicator.
    static QWidget* loadingView(QWidget* parent);
    // A centred error sign, the error text (bold) in `*text` and the "Tentar novamente"
    // button in `*retry`, named `name` + "Error" and `name` + "Retry".
    static QWidget* errorView(const QString& name, QLabel** text, QPushButton** retry, QWidget* parent);

    // A hidden line for short messages.
    static QLabel* messageLine(const QString& name, QWidget* parent);
    // Shows `text` on the line for `milliseconds`; a later message replaces it.
    static void showMessage(QLabel* line, const QString& text, int milliseconds = 4000);

private:
    PosDocumentScreenParts() = delete;
};
