#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

// The questions the document form asks before a write; each answers whether the user
// confirmed, false also when the question or its parent went away.
namespace DocumentQuestions {

// A question box ("documentConfirm") with "Cancelar" and `yes`.
QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString yes);
// The confirmation of a command of the commands tab ("commandConfirm"): the operation
// named above "Confirma a operação neste documento?", "Cancelar" and "Confirmar".
QCoro::Task<bool> askCommand(QWidget* parent, QString title);

}  // namespace DocumentQuestions
