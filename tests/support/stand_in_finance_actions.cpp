/*
 * Plays the finance side of a back office: customers with their account movements, open debts and
 * receipts, all held in one object that the handlers share and the installer returns. Amounts are
 * whole cents inside and become decimal text at the edge. A receipt is made in steps tied to the
 * session: Prepare checks and keeps the chosen debts, Payment.Add collects payments, and Create
 * demands that the two agree, lowers the debts and records a receipt and a movement. Cancelling
 * and printing first look for the document here and otherwise hand the call to the handler that
 * was registered before.
 */
#include "stand_in_finance_actions.h"

#include <QXmlStreamReader>
#include <optional>

#include "stand_in_back_office.h"
#include "stand_in_entity_addresses.h"

namespace {

using Call = StandInBackOffice::ActionCall;

// For refusals that carry a text for the user. Prepare and Payment.Add refuse without one, by a
// row with "Success" = "0".
ScriptedReply errorRow(const QString& text) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Erro_Texto"), text},
                                       {QStringLiteral("Codigo_Erro"), QStringLiteral("FINANCE")}});
}

// The named field wins when it is filled; otherwise the query text is used, so a request may name
// its customer or document in either place.
QString valueOf(const Call& call, QStringView field) {
    const QString sent = call.content.value(field).trimmed();
    return sent.isEmpty() ? call.query.trimmed() : sent;
}

// The wire form "-1234.56" (also "12", "12.5"), read on its own: the stand-in does not
// lean on the client's money type.
std::optional<qint64> readCents(const QString& text) {
    // The sign is taken off first so that it covers the cents too: "-0.50" becomes 0 units and 50
    // cents, then -50. Read as a number, "-0" would lose it.
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1);
    }
    const qsizetype point = t.indexOf(u'.');
    const QString whole = point < 0 ? t : t.left(point);
    QString cents = point < 0 ? QString() : t.mid(point + 1);
    // A digit part before the point is required and more than two decimals are refused rather than
    // rounded: ".5" and "1.234" give nothing, while "12." is read as 1200.
    if (whole.isEmpty() || cents.size() > 2)
        return std::nullopt;
    // Padding goes on the right because the digits are decimals: "12.5" becomes 12 and "50", that
    // is 1250 cents, not 1205.
    while (cents.size() < 2)
        cents += u'0';
    bool ok = false;
    const qint64 units = whole.toLongLong(&ok);
    bool okCents = false;
    const qint64 part = cents.toLongLong(&okCents);
    // The upper limit keeps units * 100 far inside 64 bits. The test for negative units catches a
    // second minus, as in "--5", which is still there after the first was removed.
    if (!ok || !okCents || units < 0 || units > 1000000000000LL)
        return std::nullopt;
    const qint64 value = units * 100 + part;
    return negative ? -value : value;
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The defaults describe an ordinary open document at address 1. The cancelled mark and its reason
// are left as the structure sets them.
StandInFinance::Movement movement(const QString& document, const QString& date, const QString& description,
                                  qint64 debit, qint64 credit, const QString& address = QStringLiteral("1"),
                                  bool system = false, bool paid = false) {
    StandInFinance::Movement m;
    m.document = document;
    m.date = date;
    m.description = description;
    m.debit = debit;
    m.credit = credit;
    m.address = address;
    m.system = system;
    m.paid = paid;
    return m;
}

// ISO dates sort as text in the order of time, and the account query relies on that when it
// compares them as strings.
QString day(const QDate& today, int offset) { return today.addDays(offset).toString(Qt::ISODate); }

}  // namespace

// The sign is written apart from the digits because -50 / 100 is 0 and would lose it: -50 gives
// "-0.50". The remainder is padded to two digits, so 5 gives "0.05".
QString standInCents(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// The pointer leads into the customers list, so callers can change the account through it; it must
// not be kept across a change to that list. An unknown code gives null, which the handlers check
// for.
StandInFinance::Customer* StandInFinance::customer(const QString& code) {
    for (Customer& c : customers) {
        if (c.code == code.trimmed())
            return &c;
    }
    return nullptr;
}

// Dates are offsets from the given day, so what is overdue and what is not yet due stays the same
// whenever the tests run.
StandInFinance StandInFinance::demo(const QDate& today) {
    StandInFinance finance;
    // The empty braces stand for lists; addresses, movements and debts are filled below, and the
    // receipts stay empty until one is created.
    Customer first{QStringLiteral("C0001"), QStringLiteral("Mercearia Central, Lda."), {}, {}, {}, {}};
    first.addresses = {Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("1")},
                           {QStringLiteral("Morada1"), QStringLiteral("Rua das Flores 10, Lisboa")}},
                       Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("2")},
                           {QStringLiteral("Morada1"), QStringLiteral("Armazém, Zona Industrial, Porto")}}};
    first.movements = {
        movement(QStringLiteral("20001"), day(today, -50), QStringLiteral("Fatura FT 2026/101"), 10000, 0),
        movement(QStringLiteral("20002"), day(today, -40), QStringLiteral("Fatura de sistema FS 2026/7"), 8000, 0,
         QStringLiteral("1"), true),
        movement(QStringLiteral("20003"), day(today, -30), QStringLiteral("Recibo RC 2026/11"), 0, 2550,
         QStringLiteral("2"), false, true),
        movement(QStringLiteral("20004"), day(today, -20), QStringLiteral("Fatura FT 2026/103"), 3000, 0),
        movement(QStringLiteral("20005"), day(today, -12), QStringLiteral("Fatura FT 2026/104"), 4000, 0,
         QStringLiteral("2")),
    };
    // Debts belong to movements by document number. The first two are past due and the last two
    // are not. 20002 is a system document, which Prepare and Class.Save turn down, and 20003 is
    // missing because a receipt leaves nothing to pay.
    first.debts = {
        {QStringLiteral("20001"), QStringLiteral("0"), day(today, -20), day(today, -50),
         QStringLiteral("Fatura FT 2026/101"), 10000, 10000, false, QStringLiteral("A")},
        {QStringLiteral("20002"), QStringLiteral("0"), day(today, -10), day(today, -40),
         QStringLiteral("Fatura de sistema FS 2026/7"), 8000, 8000, true, QStringLiteral("D")},
        {QStringLiteral("20004"), QStringLiteral("0"), day(today, 10), day(today, -20),
         QStringLiteral("Fatura FT 2026/103"), 3000, 3000, false, QStringLiteral("B")},
        {QStringLiteral("20005"), QStringLiteral("1"), day(today, 18), day(today, -12),
         QStringLiteral("Fatura FT 2026/104"), 4000, 4000, false, QStringLiteral("C")},
    };
    Customer second{QStringLiteral("C0002"), QStringLiteral("Padaria Estrela"), {}, {}, {}, {}};
    second.addresses = {Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("1")},
                            {QStringLiteral("Morada1"), QStringLiteral("Largo do Mercado 3, Braga")}}};
    second.movements = {
        movement(QStringLiteral("20101"), day(today, -30), QStringLiteral("Fatura FT 2026/201"), 10000, 0),
        movement(QStringLiteral("20102"), day(today, -15), QStringLiteral("Nota de crédito NC 2026/9"), 0, 3000),
    };
    // The credit note is a debt below zero. Settled together with the invoice it lowers the amount
    // to pay: 100.00 - 30.00 = 70.00.
    second.debts = {
        {QStringLiteral("20101"), QStringLiteral("0"), day(today, -1), day(today, -30),
         QStringLiteral("Fatura FT 2026/201"), 10000, 10000, false, QStringLiteral("A")},
        {QStringLiteral("20102"), QStringLiteral("0"), day(today, -15), day(today, -15),
         QStringLiteral("Nota de crédito NC 2026/9"), -3000, -3000, false, QStringLiteral("A")},
    };
    // This customer is known but has nothing in the account, so its queries come back empty.
    Customer third{QStringLiteral("C0003"), QStringLiteral("Cliente Sem Movimentos"), {}, {}, {}, {}};
    third.addresses = {Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("1")},
                           {QStringLiteral("Morada1"), QStringLiteral("Avenida Central 1, Faro")}}};
    finance.customers = {first, second, third};
    return finance;
}

// The returned object is the one the handlers work on: a test can read the accounts from it, or
// set its create mode, and the next call sees the change.
std::shared_ptr<StandInFinance> installFinanceActions(StandInBackOffice& backOffice) {
    auto finance = std::make_shared<StandInFinance>(StandInFinance::demo(QDate::currentDate()));
    // The print handler needs the office's own URL when it is called. A plain pointer is enough,
    // as that same office runs the handler.
    StandInBackOffice* office = &backOffice;

    const auto customers = [finance](const Call&) {
        QList<Row> found;
        for (const StandInFinance::Customer& c : finance->customers)
            found.append(Row{{QStringLiteral("Entidade"), c.code}, {QStringLiteral("Nome"), c.name}});
        return ScriptedReply::withRows(found);
    };
    backOffice.setActionHandler(QStringLiteral("CurrentAccount.Entity.Query"), customers);
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Entity.Query"), customers);

    // USD can be chosen, but all accounts are in EUR: the account and debt queries answer no rows
    // for it.
    backOffice.setActionHandler(QStringLiteral("Lookup.Currency"), [](const Call&) {
        return ScriptedReply::withRows({Row{{QStringLiteral("Moeda"), QStringLiteral("EUR")}, {QStringLiteral("Descricao"), QStringLiteral("Euro")}},
                     Row{{QStringLiteral("Moeda"), QStringLiteral("USD")},
                         {QStringLiteral("Descricao"), QStringLiteral("Dólar americano")}}});
    });

    // No value means that the customer is unknown, which is different from a known customer with
    // an empty address list.
    StandInEntityAddresses::addBook(backOffice, StandInEntityAddresses::Book::Customers,
                                    [finance](const QString& entity) -> std::optional<QList<Row>> {
                                        StandInFinance::Customer* c = finance->customer(entity);
                                        if (!c)
                                            return std::nullopt;
                                        return c->addresses;
                                    });

    backOffice.setActionHandler(QStringLiteral("CurrentAccount.Query"), [finance](const Call& call) {
        StandInFinance::Customer* c = finance->customer(valueOf(call, u"Entidade"));
        const QString start = call.content.value(u"Data_Inicio").trimmed();
        const QString end = call.content.value(u"Data_Fim").trimmed();
        const QString address = call.content.value(u"Morada").trimmed();
        const QString currency = call.content.value(u"Moeda").trimmed();
        QList<Row> found;
        // A blank currency counts as EUR here, unlike in DebtReceipt.Query. An unknown customer or
        // another currency gives an empty answer, not an error.
        if (!c || (currency != u"EUR" && !currency.isEmpty()))
            return ScriptedReply::withRows(found);
        for (const StandInFinance::Movement& m : c->movements) {
            // Both ends belong to the range, and a blank end leaves that side open.
            if ((!start.isEmpty() && m.date < start) || (!end.isEmpty() && m.date > end))
                continue;
            // "%" and blank both stand for all addresses.
            if (address != u"%" && !address.isEmpty() && m.address != address)
                continue;
            // An amount of zero is sent as empty text instead of "0.00", so an invoice shows a
            // debit and a blank credit. Cancelled movements are still listed, with their mark and
            // reason.
            found.append(Row{{QStringLiteral("Documento"), m.document},
                             {QStringLiteral("Data_Movimento"), m.date},
                             {QStringLiteral("Data"), m.date},
                             {QStringLiteral("Descricao"), m.description},
                             {QStringLiteral("Valor_Debito"), m.debit ? standInCents(m.debit) : QString()},
                             {QStringLiteral("Valor_Credito"), m.credit ? standInCents(m.credit) : QString()},
                             {QStringLiteral("Anulado"), flag(m.cancelled)},
                             {QStringLiteral("Sistema"), flag(m.system)},
                             {QStringLiteral("Abatido"), flag(m.paid)},
                             {QStringLiteral("Motivo_Estado"), m.reason}});
        }
        return ScriptedReply::withRows(found);
    });

    // A document that is no movement of the accounts is the document store's, when one is installed.
    const StandInBackOffice::ActionHandler cancelBefore = backOffice.actionHandler(QStringLiteral("Document.Cancel"));
    backOffice.setActionHandler(QStringLiteral("Document.Cancel"), [finance, cancelBefore](const Call& call) {
        const QString number = valueOf(call, u"Documento");
        const QString reason = call.content.value(u"Motivo").trimmed();
        for (StandInFinance::Customer& c : finance->customers) {
            for (StandInFinance::Movement& m : c.movements) {
                if (m.document != number)
                    continue;
                // The state is checked before the reason, so a system, paid or already cancelled
                // document is refused however good the reason is.
                if (m.system || m.paid || m.cancelled)
                    return errorRow(QStringLiteral("O documento não pode ser anulado."));
                // The trimmed reason needs at least six characters: "Engano" passes, "Teste" does
                // not.
                if (reason.size() <= 5)
                    return errorRow(QStringLiteral("Motivo em falta."));
                m.cancelled = true;
                m.reason = reason;
                // A debt of zero drops out of DebtReceipt.Query, so the cancelled document can no
                // longer be picked for a receipt.
                for (StandInFinance::Debt& d : c.debts) {
                    if (d.document == number)
                        d.debt = 0;
                }
                return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Anulado"), QStringLiteral("1")}}});
            }
        }
        if (cancelBefore)
            return cancelBefore(call);
        return errorRow(QStringLiteral("Documento desconhecido."));
    });

    // The earlier handler must be fetched before the new one is registered; fetched afterwards it
    // would be the new one, which would then call itself for unknown documents.
    const StandInBackOffice::ActionHandler printBefore = backOffice.actionHandler(QStringLiteral("Document.Print.Query"));
    backOffice.setActionHandler(QStringLiteral("Document.Print.Query"), [finance, office, printBefore](const Call& call) {
        const QString number = valueOf(call, u"Documento");
        bool known = false;
        for (const StandInFinance::Customer& c : finance->customers) {
            for (const StandInFinance::Movement& m : c.movements)
                known = known || m.document == number;
            for (const Row& r : c.receipts)
                known = known || r.value(u"Documento") == number;
        }
        // A document that no customer has goes to the earlier handler, or gets an empty answer
        // when there was none.
        if (!known)
            return printBefore ? printBefore(call) : ScriptedReply::withRows({});
        return ScriptedReply::withRows({Row{{QStringLiteral("Servidor"), office->url(QStringLiteral("/reports")).toString()},
                         {QStringLiteral("Relatorio"), QStringLiteral("A4")},
                         {QStringLiteral("Empresa"), call.company},
                         {QStringLiteral("Documento"), number},
                         {QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
                         {QStringLiteral("Pais"), QStringLiteral("PT")},
                         {QStringLiteral("Sessao"), call.sessionId},
                         {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}}});
    });

    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Query"), [finance](const Call& call) {
        StandInFinance::Customer* c = finance->customer(valueOf(call, u"Entidade"));
        QList<Row> found;
        // The currency must be sent as EUR; a blank one finds nothing.
        if (!c || call.content.value(u"Moeda").trimmed() != u"EUR")
            return ScriptedReply::withRows(found);
        for (const StandInFinance::Debt& d : c->debts) {
            // Only a debt of exactly zero is settled. Credit notes are below zero and must stay in
            // the list.
            if (d.debt == 0)
                continue;
            found.append(Row{{QStringLiteral("Documento"), d.document},
                             {QStringLiteral("Sequencia"), d.sequence},
                             {QStringLiteral("Data_Vencimento"), d.due},
                             {QStringLiteral("Data_Documento"), d.date},
                             {QStringLiteral("Data_Protesto"), d.due},
                             {QStringLiteral("Descricao"), d.description},
                             {QStringLiteral("Valor_Total"), standInCents(d.total)},
                             {QStringLiteral("Valor_Divida"), standInCents(d.debt)},
                             {QStringLiteral("Sistema"), flag(d.system)},
                             {QStringLiteral("Classe"), d.klass}});
        }
        return ScriptedReply::withRows(found);
    });

    // The change is confirmed by sending back document and class. An unknown number and a system
    // document both get an empty answer and change nothing.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Class.Save"), [finance](const Call& call) {
        const QString number = call.content.value(u"Documento").trimmed();
        const QString klass = call.content.value(u"Classe").trimmed();
        for (StandInFinance::Customer& c : finance->customers) {
            for (StandInFinance::Debt& d : c.debts) {
                if (d.document == number && !d.system) {
                    d.klass = klass;
                    return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Classe"), klass}}});
                }
            }
        }
        return ScriptedReply::withRows({});
    });

    // The selection is built up in a local value and stored at the very end, so a refused request
    // leaves what the session had prepared before as it was.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Prepare"), [finance](const Call& call) {
        const QString code = call.content.value(u"Entidade").trimmed();
        StandInFinance::Customer* c = finance->customer(code);
        const Row failed{{QStringLiteral("Success"), QStringLiteral("0")}};
        if (!c)
            return ScriptedReply::withRows({failed});
        StandInFinance::Pending pending{code, {}, {}};
        QXmlStreamReader xml(call.content.value(u"Selections"));
        while (xml.readNextStartElement()) {
            // Going on without skipping enters the "rows" element, so the next start element read
            // is its first "row".
            if (xml.name() == u"rows")
                continue;
            if (xml.name() != u"row")
                return ScriptedReply::withRows({failed});
            const QString number = xml.attributes().value(QStringLiteral("Documento")).toString();
            const std::optional<qint64> value = readCents(xml.attributes().value(QStringLiteral("Valor")).toString());
            const StandInFinance::Debt* debt = nullptr;
            for (const StandInFinance::Debt& d : c->debts) {
                if (d.document == number)
                    debt = &d;
            }
            // The value must lie between zero and the open debt, on the debt's own side. For
            // 20001, with 10000 open, 0 to 10000 is accepted; for the credit note 20102, with
            // -3000, it is -3000 to 0, and both 100 and -3001 are refused.
            if (!debt || !value || debt->system || (debt->debt >= 0 ? (*value < 0 || *value > debt->debt)
                                                                     : (*value > 0 || *value < debt->debt)))
                return ScriptedReply::withRows({failed});
            pending.selections.append({number, *value});
            // Moves to the end of this "row". Without it the next read would meet the row's end,
            // return false and stop the loop after the first selection.
            xml.skipCurrentElement();
        }
        // Malformed XML also ends the loop, so it can be told from a proper end only here.
        if (xml.hasError() || pending.selections.isEmpty())
            return ScriptedReply::withRows({failed});
        // Replaces whatever the session had in preparation, payments included: a new selection
        // starts with nothing paid.
        finance->pending.insert(call.sessionId, pending);
        return ScriptedReply::withRows({Row{{QStringLiteral("Success"), QStringLiteral("1")}}});
    });

    // One answer carries all the lists of the receipt form, told apart by "Kind". A series also
    // names the document type it belongs to; the other entries lack that field.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Lookup"), [](const Call&) {
        const auto entry = [](const char* kind, const char* code, const QString& text, const char* type = nullptr) {
            Row row{{QStringLiteral("Kind"), QString::fromLatin1(kind)},
                    {QStringLiteral("Codigo"), QString::fromLatin1(code)},
                    {QStringLiteral("Descricao"), text}};
            if (type)
                row.insert(QStringLiteral("Tipo_Documento"), QString::fromLatin1(type));
            return row;
        };
        return ScriptedReply::withRows({entry("Type", "RC", QStringLiteral("Recibo")),
                     entry("Type", "RA", QStringLiteral("Recibo de adiantamento")),
                     entry("Series", "2026", QStringLiteral("Série 2026"), "RC"),
                     entry("Series", "2026B", QStringLiteral("Série 2026 B"), "RC"),
                     entry("Series", "A26", QStringLiteral("Adiantamentos 2026"), "RA"),
                     entry("Payment", "NU", QStringLiteral("Numerário")),
                     entry("Payment", "MB", QStringLiteral("Multibanco")),
                     entry("Payment", "TR", QStringLiteral("Transferência bancária")),
                     entry("Account", "CX", QStringLiteral("Caixa")),
                     entry("Account", "BK", QStringLiteral("Banco Comercial"))});
    });

    // A session with nothing in preparation gets an empty list, and reading it this way creates no
    // entry.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Payment.Query"), [finance](const Call& call) {
        return ScriptedReply::withRows(finance->pending.value(call.sessionId).payments);
    });

    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Payment.Add"), [finance](const Call& call) {
        const Row failed{{QStringLiteral("Success"), QStringLiteral("0")}};
        // Checked first because the [] below would otherwise create an empty preparation that has
        // no customer.
        if (!finance->pending.contains(call.sessionId))
            return ScriptedReply::withRows({failed});
        StandInFinance::Pending& pending = finance->pending[call.sessionId];
        qint64 staged = 0;
        for (const Row& p : pending.payments)
            staged += readCents(p.value(u"Valor")).value_or(0);
        const std::optional<qint64> value = readCents(call.content.value(u"Valor"));
        const std::optional<qint64> expected = readCents(call.content.value(u"Pago_Esperado"));
        // The caller has to state the sum already paid. After a first payment of 40.00 the next
        // must say "40.00"; the first one sent again, still saying "0.00", is refused and not
        // counted twice. A missing or unreadable sum becomes -1, which cannot equal a sum of
        // positive payments.
        if (!value || *value <= 0 || expected.value_or(-1) != staged)
            return ScriptedReply::withRows({failed});
        // The codes and names are those of the "Payment" entries in DebtReceipt.Lookup; a method
        // added there must be added here too, or paying by it is refused.
        static const QHash<QString, QString> names = {{QStringLiteral("NU"), QStringLiteral("Numerário")},
                                                      {QStringLiteral("MB"), QStringLiteral("Multibanco")},
                                                      {QStringLiteral("TR"), QStringLiteral("Transferência bancária")}};
        const QString type = call.content.value(u"Tipo_Pagamento").trimmed();
        if (!names.contains(type))
            return ScriptedReply::withRows({failed});
        // The amount is written back in the standard form, "12.5" as "12.50", which readCents can
        // read again when the payments are summed.
        pending.payments.append(Row{{QStringLiteral("Valor"), standInCents(*value)},
                                    {QStringLiteral("Descricao"), names.value(type)},
                                    {QStringLiteral("Banco"), call.content.value(u"Banco")},
                                    {QStringLiteral("Conta"), call.content.value(u"Conta")},
                                    {QStringLiteral("Numero"), call.content.value(u"Numero")},
                                    {QStringLiteral("Numero_Deposito"), call.content.value(u"Numero_Deposito")}});
        return ScriptedReply::withRows({Row{{QStringLiteral("Success"), QStringLiteral("1")}}});
    });

    // The first row confirms that the query was answered, so a customer without receipts can be
    // told from an empty answer. The receipts follow it.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Created.Query"), [finance](const Call& call) {
        QList<Row> found{Row{{QStringLiteral("Confirmed"), QStringLiteral("1")}}};
        if (StandInFinance::Customer* c = finance->customer(call.content.value(u"Entidade")))
            found += c->receipts;
        return ScriptedReply::withRows(found);
    });

    // All checks come before the first change. A refused call therefore leaves debts and
    // preparation untouched, and the caller can add a payment or correct the customer and try
    // again.
    backOffice.setActionHandler(QStringLiteral("DebtReceipt.Create"), [finance](const Call& call) {
        if (!finance->pending.contains(call.sessionId))
            return errorRow(QStringLiteral("Não há recibo em preparação."));
        const StandInFinance::Pending pending = finance->pending.value(call.sessionId);
        StandInFinance::Customer* c = finance->customer(pending.customer);
        if (!c || call.content.value(u"Entidade").trimmed() != pending.customer)
            return errorRow(QStringLiteral("Cliente diferente do recibo em preparação."));
        qint64 total = 0;
        for (const auto& selection : pending.selections)
            total += selection.second;
        // Payments are positive, so a receipt made of credit notes alone, say -30.00, is compared
        // as 30.00. The signs are dropped from the sum, not from each selection, which lets a
        // credit note reduce an invoice first.
        total = total < 0 ? -total : total;
        qint64 paid = 0;
        for (const Row& p : pending.payments)
            paid += readCents(p.value(u"Valor")).value_or(0);
        // The payments must match to the cent; paying too much is refused just as paying too
        // little.
        if (paid != total)
            return errorRow(QStringLiteral("Os pagamentos não cobrem o recibo."));
        // In this mode the caller gets an empty answer and nothing has been recorded: the debts
        // and the preparation are as before.
        if (finance->create == StandInFinance::Create::NotConfirmed)
            return ScriptedReply::withRows({});
        // A part payment leaves the rest open: 10000 less 4000 is 6000. For a credit note, -3000
        // less -3000 is 0, so the same subtraction serves both signs.
        for (const auto& selection : pending.selections) {
            for (StandInFinance::Debt& d : c->debts) {
                if (d.document == selection.first)
                    d.debt -= selection.second;
            }
        }
        const QString number = QString::number(finance->nextDocument++);
        // In the short mode the receipt and its movement show one cent less than was paid, 69.99
        // for 70.00, while the debts above were lowered by the full amount.
        const qint64 recorded = finance->create == StandInFinance::Create::ShortByACent ? total - 1 : total;
        const QString date = call.content.value(u"Data_Documento").trimmed();
        c->receipts.append(Row{{QStringLiteral("Documento"), number},
                               {QStringLiteral("Tipo_Documento"), call.content.value(u"Tipo_Documento")},
                               {QStringLiteral("Serie"), call.content.value(u"Serie")},
                               {QStringLiteral("Data_Documento"), date},
                               {QStringLiteral("Valor_Total"), standInCents(recorded)}});
        StandInFinance::Movement receipt;
        receipt.document = number;
        // The movement needs a date, because a blank one sorts before any start date and would
        // drop out of a filtered account. The receipt row keeps the date as it was sent.
        receipt.date = date.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : date;
        receipt.description = QStringLiteral("Recibo %1 %2").arg(call.content.value(u"Tipo_Documento"), number);
        receipt.credit = recorded;
        // Marked as paid, the new receipt is refused by Document.Cancel, like the receipt among
        // the demo movements.
        receipt.paid = true;
        c->movements.append(receipt);
        // Ends the preparation, so a second Create from the same session is refused instead of
        // settling the debts twice.
        finance->pending.remove(call.sessionId);
        return ScriptedReply::withRows({Row{{QStringLiteral("Documento"), number}}});
    });

    return finance;
}
