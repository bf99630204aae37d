#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// A file the user picked, read whole.
struct EntityChosenFile {
    QString name;  // with its extension, without the folder
    QByteArray content;
};

// The platform's file picker of the entity form: one file, read with its bytes. Tests
// put a chooser of their own in its place.
namespace EntityFileChooser {

using Chooser = std::function<std::optional<EntityChosenFile>(QWidget* parent)>;

// None when the user picks nothing; fails with a NorvaneException when the file cannot
// be read.
std::optional<EntityChosenFile> choose(QWidget* parent);
// Replaces the picker (an empty chooser restores it).
void setChooser(Chooser chooser);

}  // namespace EntityFileChooser
