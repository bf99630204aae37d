#pragma once

#include <QSize>

class QDialog;
class QHBoxLayout;
class QPushButton;
class QString;
class QWidget;

// The parts the program's list dialogs share.
namespace DialogFrame {

// A flat button of `dialog` that rejects it and never takes Enter (Enter in a filter field
// must not close the dialog).
QPushButton* rejectButton(QDialog* dialog, const QString& text, const QString& name);

// A row of buttons that starts with a stretch, so that they sit at the right.
QHBoxLayout* buttonRow();

// Fixes `dialog` at `wanted`, or smaller where the screen of `parent` (or the primary
// screen) is smaller, keeping 16 pixels free on each side.
void fixSize(QDialog* dialog, QSize wanted, const QWidget* parent);

}  // namespace DialogFrame
