#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Where the user wants a file of the assistant saved: the platform's save dialog, opened
// with a title and a suggested bare name. Gives the chosen path, or none when cancelled.
// Tests put a chooser of their own in its place.
namespace AiSaveFileDialog {

using Chooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString name)>;

QCoro::Task<std::optional<QString>> choose(QWidget* parent, QString title, QString name);
// Replaces the dialog; an empty chooser brings the platform's back.
void setChooser(Chooser chooser);

}  // namespace AiSaveFileDialog
