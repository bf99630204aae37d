/*
 * Lets the user pick one file and returns its name and bytes, or hands the whole job to a
 * replacement chooser when one is set.
 */
#include "screens/workspace/entities/entity_file_chooser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "services/erp/entities/entity_sub_records.h"
#include "services/norvane_exception.h"

namespace {

// The one slot that choose() reads and setChooser() fills; as a function-local static it is built
// on first use, whichever of them runs first.
EntityFileChooser::Chooser& chooserSlot() {
    static EntityFileChooser::Chooser chooser;
    return chooser;
}

}  // namespace

namespace EntityFileChooser {

std::optional<EntityChosenFile> choose(QWidget* parent) {
    if (chooserSlot())
        return chooserSlot()(parent);
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Escolher ficheiro"));
    if (path.isEmpty())
        return std::nullopt;
    // The limit itself still passes: only a size above maxFileBytes is refused.
    QFile file(path);
    // A file too large to send is refused before it is read.
    if (file.size() > EntitySubRecords::maxFileBytes)
        throw NorvaneException(EntitySubRecords::fileSizeText(), QStringLiteral("SERVICE_ERROR"), false);
    if (!file.open(QIODevice::ReadOnly))
        throw NorvaneException(QStringLiteral("Não foi possível ler o ficheiro."), QStringLiteral("SERVICE_ERROR"),
                               false);
    return EntityChosenFile{QFileInfo(path).fileName(), file.readAll()};
}

void setChooser(Chooser chooser) { chooserSlot() = std::move(chooser); }

}  // namespace EntityFileChooser
