#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "services/debt_selection.h"
#include "services/decimal.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The debt receipt with the back office: the filter it searches with, the debt rows as
// the view lists them, its summaries, the class change, the statement and the prepared
// selection a receipt is made of.
namespace DebtReceipt {

struct Filter {
    QString customer;
    QString address = QStringLiteral("%");
    QString currency = QStringLiteral("EUR");
    QString viewMode = QStringLiteral("documentos");  // "documentos", "duplicatas", "vendas"
    QString start;                                    // "yyyy-MM-dd"
    QString end;
};

// The rows of a "DebtReceipt.Query" reply the view lists: real documents only, by due
// date, then document date (both as texts, absent first).
QList<Row> listedDebts(const QList<Row>& reply);

// Whether a due date lies before `now` (a debt due today counts: its day has begun).
bool overdue(const QString& dueDate, const QDateTime& now);

// The four summary amounts; an amount that is no money text raises the format error of
// debtCents, a sum beyond the range "Valor fora dos limites suportados.".
struct Summary {
    Money documents;  // "Valor_Total" (else "Valor_Divida") over all rows
    Money debt;       // "Valor_Divida" over all rows
    Money overdue;    // "Valor_Divida" of the rows past their due date
};
Summary summary(const QList<Row>& rows, const QDateTime& now);
// The amount of the document ("Valor_Total", else "Valor_Divida", else 0).
Money documentValue(const Row& row);
// The running sums of "Valor_Divida", one per row.
QList<Money> runningDebts(const QList<Row>& rows);

// The "Selections" text of "DebtReceipt.Prepare": one element per selected row, in the
// grid's order, with Documento, Sequencia, Valor (wire form) and Data.
QString selectionsXml(const DebtSelection& selection);

// Why "Processar" refuses, with its code; empty when the receipt may be prepared.
struct Refusal {
    QString message;
    QString code;
};
Refusal processRefusal(const DebtSelection& selection, bool invalidRows);

// The class a row opens its dialog on ("A" to "D", else "D").
QString classOf(const Row& row);

// What the view shows of a listed debt: its due date ("Data_Vencimento"), the date of the
// view mode (the protest date of "duplicatas", else the document's), its description, the
// document's value as sent ("Valor_Total", shown when it is no money text), its class as
// sent and whether it is a system document ("Sistema" "1"), whose class stays.
QString dueDate(const Row& row);
QString shownDate(const Row& row, const QString& viewMode);
QString description(const Row& row);
QString sentValue(const Row& row);
QString classText(const Row& row);
bool systemDocument(const Row& row);

// The rows of the view's pick-lists as entries: a currency ("Moeda", else "Codigo" or
// "Code"; "Descricao", else "Description" or "Nome"), an address of the customer
// ("Codigo_Morada" or "Codigo"; "Morada1", "Morada" or "Descricao"), a customer ("Entidade"
// or "Codigo"; "Nome" or "Descricao").
LookupValue currencyChoice(const Row& row);
LookupValue addressChoice(const Row& row);
LookupValue customerChoice(const Row& row);

QCoro::Task<QList<Row>> customers(QPointer<NorvaneService> service, NorvaneSession session);
QCoro::Task<QList<Row>> debts(QPointer<NorvaneService> service, NorvaneSession session, Filter filter);
// "DebtReceipt.Class.Save"; raises NorvaneException "Não foi possível confirmar a
// alteração." unless a reply row echoes the class.
QCoro::Task<void> saveClass(QPointer<NorvaneService> service, NorvaneSession session, QString customer, Row row,
                            QString chosen, QString viewMode);
// The statement row; an empty reply raises "O servidor não confirmou os dados de
// impressão.".
QCoro::Task<Row> statementRow(QPointer<NorvaneService> service, NorvaneSession session, Filter filter);
// "DebtReceipt.Prepare"; raises "Não foi possível confirmar a preparação dos
// documentos." unless a reply row has "Success" "1".
QCoro::Task<void> prepare(QPointer<NorvaneService> service, NorvaneSession session, Filter filter,
                          QString selections);

// Whether a write reply has a row whose "Success" is "1".
bool succeeded(const QList<Row>& reply);

}  // namespace DebtReceipt
