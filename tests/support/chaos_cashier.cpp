#include "chaos_cashier.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "manual_clock.h"
#include "pos/models/pos_money.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_partial_close.h"
#include "pos/services/till/classic_ticket_close.h"
#include "pos/services/till/classic_till.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/erp_documents.h"
#include "services/erp/erp_records.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"

namespace {

QString amountText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// The total split into one part per payment type; the last part takes what is left.
QList<PosInvoicePaymentPart> partsOf(const QStringList& types, qint64 cents) {
    QList<PosInvoicePaymentPart> parts;
    const qint64 each = cents / types.size();
    for (qsizetype i = 0; i < types.size(); ++i) {
        const qint64 amount = i + 1 == types.size() ? cents - each * (types.size() - 1) : each;
        parts.append(PosInvoicePaymentPart{types[i], ClassicTicketClose::paymentLabel(types[i]), amountText(amount)});
    }
    return parts;
}

QString partsText(const QList<PosInvoicePaymentPart>& parts) {
    QStringList texts;
    for (const PosInvoicePaymentPart& part : parts)
        texts.append(part.type + u':' + part.amount);
    return texts.join(u',');
}

struct CloseRecord {
    QString ticket;  // the ticket of the document shown
    bool shown = false;
    QString notice;
    QList<PosInvoicePaymentPart> parts;
};

QCoro::Task<std::optional<ClassicPaymentRequest>> choosePayment(ClassicPaymentSetup setup, QStringList types,
                                                                QString customer, std::shared_ptr<CloseRecord> record) {
    ClassicPaymentRequest request;
    if (!customer.isEmpty()) {
        request.entityCode = customer.section(u':', 0, 0);
        request.taxId = customer.section(u':', 1);
        request.customerName = QStringLiteral("Cliente ") + request.entityCode;
    }
    const qint64 cents = setup.total.units();
    request.paymentParts = partsOf(types, cents);
    request.paymentCode = types.first();
    request.amount = amountText(cents);
    record->parts = request.paymentParts;
    co_return request;
}

QCoro::Task<void> showDocument(std::shared_ptr<CloseRecord> record) {
    record->shown = true;
    co_return;
}

ChaosCashier::Answer shown(const QString& text) { return {QStringLiteral("shown"), text}; }

ChaosCashier::Answer shown(const std::exception& error) { return shown(classicFailureText(error)); }

}  // namespace

ChaosCashier::ChaosCashier(QUrl endpoint, QString user, QString password, std::chrono::milliseconds timeout,
                           QObject* parent)
    : QObject(parent),
      m_endpoint(std::move(endpoint)),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_timeout(timeout),
      m_clock(std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(12, 0), Qt::LocalTime))) {
    m_service.endpoint = m_endpoint;
    m_service.setTimeout(m_timeout);
    // The program's clock runs ten times as fast as real time (20 ms a tick of 2 ms): its
    // own short waits (debounces, polls) pass quickly, while a limit it puts on a
    // back-office step (15 s) still lies beyond the transport's capped time-out, as it does
    // in real time. Under load the ticks come later and the clock slows with them.
    auto* pump = new QTimer(this);
    connect(pump, &QTimer::timeout, this, &ChaosCashier::pump);
    pump->start(2);
}

ChaosCashier::~ChaosCashier() = default;

void ChaosCashier::pump() {
    constexpr std::chrono::milliseconds tick{20};
    if (const std::optional<std::chrono::milliseconds> next = m_clock->nextTimeout())
        m_clock->advance(std::min(*next, tick));
}

QCoro::Task<bool> ChaosCashier::logIn() {
    QList<NorvaneSession> sessions;
    try {
        QCoro::Task<QList<NorvaneSession>> logging = m_service.loginSessions(m_user, m_password);
        sessions = co_await logging;
    } catch (const std::exception&) {
        co_return false;
    }
    if (sessions.isEmpty())
        co_return false;
    m_session = sessions.first();
    m_data = GlobalData{};
    m_data.companyCode = m_session.company();
    m_data.sessionId = m_session.sessionId();
    m_data.userName = m_session.user();
    m_data.languageCode = m_session.languageCode();
    setPosAddress(m_data, m_endpoint.toString());
    m_till = std::make_unique<ClassicTill>(m_data, PosTerminal::restaurante);
    m_started = false;
    co_return true;
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::perform(QStringList command) {
    const QString verb = command.value(0);
    if (verb == u"tap" && command.size() == 5)
        return tap(command[1], command[2], command[3].toInt(), command[4]);
    if (verb == u"close" && (command.size() == 4 || command.size() == 5))
        return close(command[1], command[2] == u"1", command[3].split(u','), command.value(4));
    if (verb == u"partial" && command.size() == 6)
        return partial(command);
    if (verb == u"doc.create" && command.size() == 2)
        return createDocument(command[1]);
    if (verb == u"doc.line" && command.size() == 6)
        return addDocumentLine(command[1], command[2], command[3], command[4], command[5]);
    if (verb == u"doc.pay" && command.size() == 4)
        return payDocument(command[1], command[2], command[3]);
    if (verb == u"doc.close" && command.size() == 2)
        return closeDocument(command[1]);
    return [](QString line) -> QCoro::Task<Answer> { co_return shown(QStringLiteral("?") + line); }(command.join(u' '));
}

QCoro::Task<std::optional<QString>> ChaosCashier::openTable(QString table) {
    for (int attempt = 0; !m_started && attempt < 5; ++attempt) {
        QCoro::Task<void> starting = m_till->start();
        co_await starting;
        m_started = !m_till->errorText() && !m_till->documentType().isEmpty();
    }
    if (!m_started)
        co_return QStringLiteral("A caixa não arrancou.");
    if (m_till->activeMesa() == table && !m_till->errorText())
        co_return std::nullopt;
    QCoro::Task<void> choosing = m_till->choosePosition(table);
    co_await choosing;
    if (m_till->errorText())
        co_return *m_till->errorText();
    if (m_till->activeMesa() != table)
        co_return QStringLiteral("A mesa não abriu.");
    co_return std::nullopt;
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::tap(QString table, QString reference, int quantity,
                                                    QString operation) {
    QCoro::Task<std::optional<QString>> opening = openTable(table);
    if (const std::optional<QString> refused = co_await opening)
        co_return Answer{QStringLiteral("none"), *refused};
    m_keypad.clear();
    m_keypad.select(ClassicField::quantity);
    for (QChar digit : QString::number(quantity))
        m_keypad.press(QString(digit));
    m_till->action(operation == u"E" ? QStringLiteral("Eliminar") : QStringLiteral("Inserir"), nullptr, QString());
    m_till->insert(ClassicArticle{reference, reference, QString(), std::nullopt}, &m_keypad, QString());
    if (m_till->queue()->pending() == 0)
        co_return Answer{QStringLiteral("none"), m_till->errorText().value_or(QString())};
    QCoro::Task<void> idle = m_till->queue()->whenIdle();
    co_await idle;
    if (m_till->errorText())
        co_return shown(*m_till->errorText());
    co_return Answer{QStringLiteral("done"), {}};
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::close(QString table, bool quick, QStringList types, QString customer) {
    QCoro::Task<std::optional<QString>> opening = openTable(table);
    if (const std::optional<QString> refused = co_await opening)
        co_return Answer{QStringLiteral("none"), *refused};
    // The ticket the close will take, named before anything of it is sent (should the
    // client die on the way): the line changes still queued sent first (a tap on an empty
    // table makes its ticket only then), then the ticket read, as the close itself does.
    QCoro::Task<void> draining = m_till->queue()->whenIdle();
    co_await draining;
    try {
        QCoro::Task<void> reloading = m_till->reloadTicket();
        co_await reloading;
    } catch (const std::exception& error) {
        co_return Answer{QStringLiteral("none"), classicFailureText(error)};
    }
    if (onBegin)
        onBegin(QStringLiteral("ticket ") + m_till->ticketId());
    auto record = std::make_shared<CloseRecord>();
    ClassicTicketClose::Hooks hooks;
    hooks.choosePayment = [types, customer, record](ClassicPaymentSetup setup) {
        return choosePayment(std::move(setup), types, customer, record);
    };
    hooks.showDocument = [record, quick](PosInvoice invoice) {
        // What the cashier is shown: the document of the ticket closed, with its total.
        record->ticket = invoice.documentId;
        if (quick)
            record->parts = partsOf({QStringLiteral("N")}, PosMoney::readMoney(invoice.total).units());
        return showDocument(record);
    };
    hooks.noticeDialog = [record](QString, QString text) { record->notice = text; };
    QCoro::Task<void> closing = ClassicTicketClose::close(QPointer<ClassicTill>(m_till.get()), hooks, QStringLiteral("01"), quick);
    co_await closing;
    if (record->shown)
        co_return Answer{QStringLiteral("done"), QStringLiteral("ticket=%1 parts=%2").arg(record->ticket, partsText(record->parts))};
    // A close that did not end still holds the ticket it read last: the one it took.
    if (onBegin && !m_till->ticketId().isEmpty())
        onBegin(QStringLiteral("ticket ") + m_till->ticketId());
    if (!record->notice.isEmpty())
        co_return Answer{QStringLiteral("none"), record->notice};
    co_return shown(m_till->errorText().value_or(QString()));
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::partial(QStringList words) {
    const QString ticket = words[1];
    const QString table = words[2];
    ClassicPartialCloseChoice choice;
    choice.documentType = QStringLiteral("FS");
    choice.series = QStringLiteral("A");
    choice.paymentType = words[4];
    choice.name = words[3];
    for (const QString& text : words[5].split(u';')) {
        const QStringList parts = text.split(u':');
        if (parts.size() != 6)
            co_return shown(QStringLiteral("?") + text);
        PosPartialCloseLine line;
        line.lineNumber = parts[0];
        line.documentLineNumber = parts[1];
        line.reference = parts[2];
        line.description = parts[2];
        line.selectedQuantity = PosMoney::readQuantity(parts[3]);
        line.ticketQuantity = PosMoney::readQuantity(parts[4]);
        const qint64 unit = parts[5].toLongLong();
        line.unitValue = amountText(unit);
        line.lineTotal = amountText(unit * parts[4].toLongLong());
        choice.lines.append(line);
    }
    choice.payments = {PosInvoicePaymentPart{choice.paymentType, ClassicTicketClose::paymentLabel(choice.paymentType),
                                             ClassicPartialClose::amount(choice.lines)}};
    try {
        const PosPartialCloseValues values = ClassicPartialClose::values(ticket, table, choice);
        QCoro::Task<PosPartialCloseAck> sending = ClassicPartialClose::send(m_data, values);
        const PosPartialCloseAck ack = co_await sending;
        QCoro::Task<void> confirming = PosCloseAttemptStore::confirm(m_data, ticket);
        co_await confirming;
        co_return Answer{QStringLiteral("done"), QStringLiteral("issued=") + ack.issuedTicket()};
    } catch (const std::exception& error) {
        co_return shown(error);
    }
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::createDocument(QString tag) {
    const Row fields{{QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
                     {QStringLiteral("Serie"), QStringLiteral("A")},
                     {QStringLiteral("Entidade"), QStringLiteral("C0001")},
                     {QStringLiteral("Data"), QStringLiteral("2026-12-20")},
                     {QStringLiteral("Observacoes"), tag}};
    try {
        QCoro::Task<ErpDocuments::SaveReply> saving = ErpDocuments::save(&m_service, m_session, fields, true);
        const ErpDocuments::SaveReply reply = co_await saving;
        if (reply.number.trimmed().isEmpty())
            co_return shown(QStringLiteral("O documento foi gravado sem número."));
        co_return Answer{QStringLiteral("done"), reply.number};
    } catch (const std::exception&) {
        co_return shown(DocumentCommands::writeFailureText(std::current_exception()));
    }
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::addDocumentLine(QString number, QString tag, QString reference,
                                                                QString quantity, QString price) {
    const Row line{{QStringLiteral("Referencia"), reference},
                   {QStringLiteral("Descricao"), tag},
                   {QStringLiteral("Quantidade"), quantity},
                   {QStringLiteral("Preco"), price},
                   {QStringLiteral("Desconto"), QStringLiteral("0")},
                   {QStringLiteral("IVA"), QStringLiteral("NOR")}};
    try {
        if (const std::optional<QString> refused = DocumentLineRules::saveError(line, true))
            co_return shown(*refused);
        QCoro::Task<QList<Row>> sending = ErpRecords::execute(&m_service, m_session, QStringLiteral("Document.Line.Create"),
                                                              number, DocumentLineRules::saveFields(number, line, true));
        const QList<Row> answer = co_await sending;
        if (!DocumentLineRules::creationConfirmed(answer))
            co_return shown(DocumentLineRules::creationNotConfirmedText());
        co_return Answer{QStringLiteral("done"), {}};
    } catch (const std::exception&) {
        co_return shown(DocumentCommands::writeFailureText(std::current_exception()));
    }
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::payDocument(QString number, QString tag, QString amount) {
    const Row values{{QStringLiteral("Pagamento_Data"), QStringLiteral("2026-12-20")},
                     {QStringLiteral("Pagamento_Valor"), amount},
                     {QStringLiteral("Pagamento_Forma"), QStringLiteral("NU")},
                     {QStringLiteral("Pagamento_Numero_Deposito"), tag}};
    const QString action = DocumentPayment::action();
    try {
        if (!DocumentPayment::inputValid(values))
            co_return shown(DocumentPayment::inputErrorText());
        Row fields = DocumentCommands::fields(values, action, number);
        fields.insert(QStringLiteral("Pagamento_Valor"), DocumentPayment::sentAmount(amount));
        QCoro::Task<QList<Row>> sending = ErpRecords::execute(&m_service, m_session, action, number, fields);
        const QList<Row> answer = co_await sending;
        if (!DocumentPayment::confirmed(answer, number))
            co_return shown(DocumentPayment::unconfirmedText() + DocumentPayment::repeatWarning());
        co_return Answer{QStringLiteral("done"), {}};
    } catch (const std::exception&) {
        co_return shown(DocumentCommands::writeFailureText(std::current_exception()) + DocumentPayment::repeatWarning());
    }
}

QCoro::Task<ChaosCashier::Answer> ChaosCashier::closeDocument(QString number) {
    const QString action = QStringLiteral("Document.Close");
    try {
        QCoro::Task<QList<Row>> sending =
            ErpRecords::execute(&m_service, m_session, action, number, DocumentCommands::fields({}, action, number));
        const QList<Row> answer = co_await sending;
        if (!DocumentCommands::closeConfirmed(answer))
            co_return shown(DocumentCommands::closeNotConfirmedText());
        co_return Answer{QStringLiteral("done"), {}};
    } catch (const std::exception&) {
        co_return shown(DocumentCommands::writeFailureText(std::current_exception()));
    }
}
