#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringView>

#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// One finance document row (a movement of the current account, a debt, a created
// receipt) with the back office: its state, its print and its cancellation.
namespace FinanceDocument {

// True when the trimmed, lower-cased text is "1" or "true".
bool flag(QStringView text);
// Whether the text is a whole number greater than 0 (blanks around it and a sign
// allowed, of any size); anything else counts as 0 (DebtSelection::isDocumentNumber).
bool hasDocumentNumber(QStringView text);
// A real document ("Documento" greater than 0) that is not a system document.
bool canPrint(const Row& row);
// The row's document number and description as sent ("Documento", "Descricao"), and
// whether it is a system document ("Sistema") or a cancelled one ("Anulado"), by flag().
QString number(const Row& row);
QString description(const Row& row);
bool isSystem(const Row& row);
bool isCancelled(const Row& row);

// The report row of the document ("Document.Print.Query"); an empty reply raises
// NorvaneException "O servidor não devolveu o relatório do documento.".
QCoro::Task<Row> printRow(QPointer<NorvaneService> service, NorvaneSession session, QString document);

// The state the cancel dialog opens with.
struct CancelState {
    bool cancelled = false;
    bool system = false;
    bool paid = false;
    QString document;
    QString reason;
    QString situation;  // "1" cancelled, "0" not

    static CancelState fromRow(const Row& row);
    // Whether "Anular" and the reason field are offered.
    bool canCancel() const { return !cancelled && !system && !paid; }
};

// Why a cancel is refused before sending, with its code; empty when it may be sent.
struct Refusal {
    QString message;
    QString code;
};
Refusal cancelRefusal(const QString& situation, const QString& reason);

// "Document.Cancel" of the document with the reason; raises NorvaneException "O
// servidor não confirmou a anulação." unless a reply row confirms that very document as
// cancelled.
QCoro::Task<void> cancel(QPointer<NorvaneService> service, NorvaneSession session, QString document,
                         QString reason);
// Whether a reply confirms the cancellation of `document`.
bool cancelConfirmed(const QList<Row>& reply, const QString& document);

}  // namespace FinanceDocument
