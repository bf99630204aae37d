#pragma once

#include <QString>
#include <functional>

class QBoxLayout;
class QLabel;
class QObject;
class QPushButton;
class QWidget;

// The filter bar a module page shows above its list, and the building blocks of the
// bars: the framed panel, its buttons and the place that takes the one search field.
struct WorkspaceFilterBar {
    QWidget* widget = nullptr;
    QBoxLayout* searchSlot = nullptr;  // none: the bar has no search field
    QString searchLabel;

    // A framed panel holding `content`.
    static QWidget* paper(QWidget* content);
    // A button 40 px high calling `action` (disabled without one); `context` ends the
    // connection with it.
    static QPushButton* button(const QString& label, QObject* context, std::function<void()> action,
                               bool secondary = false);
    // The place of the search field with its label, recorded in `bar`.
    static QWidget* searchSlotFor(const QString& label, WorkspaceFilterBar* bar);
    // A grey wrapped line of plain text (a note of what a bar does not offer yet).
    static QLabel* note(const QString& text, QWidget* parent = nullptr);
    // A bar of the search field alone.
    static WorkspaceFilterBar searchBlock(const QString& label);
};
