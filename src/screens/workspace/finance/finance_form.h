#pragma once

#include <QString>

class QLabel;
class QWidget;

// The small pieces the finance forms are laid out with.
namespace FinanceForm {

// A small grey bold caption of plain text.
QLabel* caption(const QString& text, QWidget* parent);
// `field` under its caption.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent);

}  // namespace FinanceForm
