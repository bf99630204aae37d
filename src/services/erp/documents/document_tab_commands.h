#pragma once

#include <QString>

#include "services/row.h"

class DocumentFormRecord;

// The commands of the commands tab that work on the whole document (copy lines, final
// discount, delete lines, move, copy, duplicate): which need a destination entity, what
// they send and the question asked before the confirmed ones.
namespace DocumentTabCommands {

enum class Command { CopyLines, FinalDiscount, DeleteLines, Move, Copy, Duplicate };

// The back-office action of a command.
QString action(Command command);
// Move and copy need "ComandoEntidadeDestino".
bool needsDestination(Command command);
// "Selecione a entidade de destino."
QString destinationMissingText();
// "Confirma a operação neste documento?"
QString question();
// The form's values with "Documento" the number.
Row fields(const DocumentFormRecord& record);

}  // namespace DocumentTabCommands
