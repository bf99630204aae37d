#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

class StandInBackOffice;
struct StandInPosCloseBook;

// What the back office of a chaos run carried out, counted by the write it was: it wraps
// the stand-in's write handlers (installed before) and, for each request that a handler
// carried out and confirmed, adds one to the write's key. A request that a fault kept
// from the handler, or that the stand-in answered from a kept answer (a repeated ComId),
// counts nothing.
//
//   "tap|<table>|<reference>|<I or E>|<quantity>"   POS.Insert with Status OK
//   "close|<ticket>"                                POS.Close with Status OK
//   "partial|<Nome>"                                POS.PartialClose with Status OK
//   "doc|<Observacoes>"                             Document.Create that gave a number
//   "docline|<Descricao>"                           Document.Line.Create that gave a line
//   "docpay|<Pagamento_Numero_Deposito>"            Document.Payment.Save with "Gravado" 1
//   "docclose|<document>"                           Document.Close with "Fechado"
//
// It also keeps the payments registered on each ticket (POS.Payment.Clear and .Add) and
// its customer (Pos.Vat) as they stood when the ticket was closed, and the lines each
// partial close issued.
class ChaosLedger {
public:
    static std::shared_ptr<ChaosLedger> install(StandInBackOffice& backOffice, std::shared_ptr<StandInPosCloseBook> book);

    int count(const QString& key) const { return m_counts.value(key); }
    const QHash<QString, int>& counts() const { return m_counts; }
    // "type:amount" of each payment on the ticket when it was closed, in order.
    QStringList paymentsAtClose(const QString& ticket) const { return m_paymentsAtClose.value(ticket); }
    // "<code>:<tax number>" of the ticket's customer when it was closed (empty: none).
    QString customerAtClose(const QString& ticket) const { return m_customerAtClose.value(ticket); }
    // "document line:quantity in thousandths" of each line the partial close issued.
    QStringList issuedLines(const QString& name) const { return m_issuedLines.value(name); }

    // A write answered "OK" that the back office never carried out: counted by its action,
    // never as the write itself.
    void countOkWithoutApplying(const QString& action) { ++m_okWithoutApplying[action]; }
    int okWithoutApplying(const QString& action) const { return m_okWithoutApplying.value(action); }
    const QHash<QString, int>& okWithoutApplying() const { return m_okWithoutApplying; }

    // A trace of the point-of-sale requests the handlers answered and of the faults put in
    // their way, each line led by the step the run was at: what a broken promise is read
    // against.
    void setStep(int step) { m_step = step; }
    void note(const QString& event) { m_events.append(QString::number(m_step) + u'\t' + event); }
    const QStringList& events() const { return m_events; }

private:
    QHash<QString, int> m_counts;
    QHash<QString, int> m_okWithoutApplying;  // by action
    QHash<QString, QStringList> m_payments;  // by ticket, as they stand
    QHash<QString, QStringList> m_paymentsAtClose;
    QHash<QString, QString> m_customers;  // by ticket, as they stand
    QHash<QString, QString> m_customerAtClose;
    QHash<QString, QStringList> m_issuedLines;
    int m_step = 0;
    QStringList m_events;
};
