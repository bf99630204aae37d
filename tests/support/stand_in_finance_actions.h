#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The finance of the stand-in: a ledger per customer with the movements of its current
// account and its open debts, and one receipt in preparation per session. Receipts really
// settle the debts they were prepared with and add their credit to the account.
//
//   "CurrentAccount.Entity.Query", "DebtReceipt.Entity.Query"  the ledger's customers
//   "Lookup.Currency"          EUR and USD (every ledger is in euros)
//   "Entity.Address.Query"     the addresses of "Entidade"
//   "CurrentAccount.Query"     the movements of the customer between "Data_Inicio" and
//                              "Data_Fim", of "Morada" ("%" all), in "Moeda"
//   "Document.Cancel"          cancels "Documento" with "Motivo" unless it is a system
//                              document, paid or already cancelled (an error row then)
//   "Document.Print.Query"     the ledger's documents; others pass on to the handler
//                              installed before
//   "DebtReceipt.Query"        the open debts of the customer (a debt of 0 is settled)
//   "DebtReceipt.Class.Save"   the debt's class, echoed
//   "DebtReceipt.Prepare"      the receipt of "Selections" (each debt of the customer, no
//                              more than its debt, same sign); resets the staged payments
//   "DebtReceipt.Lookup"       the document types, series, payment types and accounts
//   "DebtReceipt.Payment.Query", "DebtReceipt.Payment.Add"  the staged payments;
//                              "Pago_Esperado" must be what is staged already
//   "DebtReceipt.Created.Query" "Confirmed" "1" and the customer's receipts
//   "DebtReceipt.Create"       the receipt, when the payments cover it exactly
struct StandInFinance {
    // How "DebtReceipt.Create" behaves.
    enum class Create {
        Settle,        // creates the receipt and settles the debts
        NotConfirmed,  // answers but creates nothing
        ShortByACent,  // creates a receipt one cent short of its total
    };
    Create create = Create::Settle;

    struct Movement {
        QString document;
        QString date;
        QString description;
        qint64 debit = 0;  // cents
        qint64 credit = 0;
        QString address = QStringLiteral("1");
        bool system = false;
        bool paid = false;
        bool cancelled = false;
        QString reason;
    };
    struct Debt {
        QString document;
        QString sequence = QStringLiteral("0");
        QString due;
        QString date;
        QString description;
        qint64 total = 0;  // cents
        qint64 debt = 0;
        bool system = false;
        QString klass = QStringLiteral("A");
    };
    struct Customer {
        QString code;
        QString name;
        QList<Row> addresses;
        QList<Movement> movements;
        QList<Debt> debts;
        QList<Row> receipts;
    };
    QList<Customer> customers;

    // The receipt in preparation of one session.
    struct Pending {
        QString customer;
        QList<std::pair<QString, qint64>> selections;  // document, cents
        QList<Row> payments;
    };
    QHash<QString, Pending> pending;
    int nextDocument = 30001;

    Customer* customer(const QString& code);
    // The ledger the stand-in starts with, dated around `today`: "C0001" with debts of
    // 100,00, 80,00 (a system document), 30,00 and 40,00; "C0002" with a credit of
    // -30,00 and a debt of 100,00; "C0003" without movements.
    static StandInFinance demo(const QDate& today);
};

// Installs the finance actions over the demo ledger and gives the ledger, which the
// handlers share with the caller.
std::shared_ptr<StandInFinance> installFinanceActions(StandInBackOffice& backOffice);

// Cents in the wire form ("-1234.56").
QString standInCents(qint64 cents);
