/*
 * Runs the till's state as coroutines: choosing a position, reading its ticket, queueing article
 * taps and showing the result. Guarded steps go through run(), which admits one at a time and
 * turns a thrown failure into error text and a notice. Ticket reads, whether asked for by a step
 * or by the line-change queue, meet in loadTicket(), which writes nothing unless the queue still
 * calls that reload current. Taps go through insert() to the queue, whose signals come back as
 * accepted, failed or temporary lines. Since the till may be destroyed during a wait, the
 * coroutines hold a QPointer to it and test that before touching members again.
 */
#include "pos/services/till/classic_till.h"

#include <QPointer>
#include <QtDebug>
#include <exception>
#include <utility>

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/config_service.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_pending_mutation.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "pos/services/till/classic_ticket_close.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/secure_store.h"

namespace {

// action() compares the name it is given with these exactly, accents included, so they work as
// keys and must match what the caller sends.
const QString kInsert = QStringLiteral("Inserir");
const QString kDelete = QStringLiteral("Eliminar");
const QString kInsertReference = QStringLiteral("Inserir referência");
const QString kOthers = QStringLiteral("Outros");

}  // namespace

// The repository is built from m_data, not from the parameter, which has been moved from by then.
// This relies on m_data being declared before m_repository in the class.
ClassicTill::ClassicTill(GlobalData data, PosTerminal terminal, QObject* parent)
    : QObject(parent),
      m_data(std::move(data)),
      m_terminal(terminal),
      m_repository(m_data),
      m_panel(new ClassicTicketPanel(this)) {
    const GlobalData sendData = m_data;
    // The send needs nothing of the till: changes still queued when it goes are sent.
    auto send = [sendData, terminal = m_terminal](ClassicPendingMutation change) {
        return ClassicLineChangeQueue::send(sendData, terminal, change);
    };
    // Leaves clearsUnconfirmed at false, so a reload the queue asks for never removes the message
    // about a line that was not confirmed.
    auto reload = [this](ClassicTicketReload reload) { return loadTicket(reload); };
    m_queue = new ClassicLineChangeQueue(send, reload, this);
    connect(m_queue, &ClassicLineChangeQueue::changeFailed, this, &ClassicTill::lineChangeFailed);
    connect(m_queue, &ClassicLineChangeQueue::temporaryLines, this, &ClassicTill::applyTemporaryLines);
    // Marks the ticket only when the accepted line belongs to the table in hand and a ticket id is
    // known. The next written read compares its id with this mark and then drops it.
    connect(m_queue, &ClassicLineChangeQueue::changeAccepted, this, [this](const QString& table) {
        if (table.trimmed() == activeMesa() && !m_ticketId.isEmpty())
            m_ticketTakingLines = m_ticketId;
    });
    m_mesa = ClassicTerminalRules::startTable(m_terminal, QString());
    m_queue->setActiveTable(activeMesa());
    // The controller outlives the till; with the till as receiver, Qt ends the connection when the
    // till is destroyed.
    connect(PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged, this,
            &ClassicTill::followConfiguredLocale);
}

ClassicTill::~ClassicTill() = default;

bool ClassicTill::entryOnly() const { return ClassicTerminalRules::entryOnly(m_terminal); }

bool ClassicTill::mesaZero() const { return ClassicTerminalRules::mesaZero(m_terminal); }

bool ClassicTill::orderCard() const { return ClassicTerminalRules::orderCard(m_terminal); }

// On table zero the chosen value is ignored, so even an empty m_mesa gives "0". Elsewhere " 12 "
// gives "12", and an empty result means that no position is in hand.
QString ClassicTill::activeMesa() const { return mesaZero() ? QStringLiteral("0") : m_mesa.trimmed(); }

PosText ClassicTill::text() const {
    if (m_localeCode && !m_localeCode->isEmpty())
        return PosText::fromCode(*m_localeCode);
    if (const std::optional<QString> configured = PosLocaleController::configuredCode();
        configured && !configured->trimmed().isEmpty())
        return PosText::fromCode(*configured);
    return PosText::fromCode(QStringLiteral("pt"));
}

QCoro::Task<void> ClassicTill::start() {
    return run([this] { return startSteps(); });
}

// The order matters: the language comes first because the reads after it take text() for their
// failures, and the settings come before the ticket because its read needs m_documentType. A
// failure in any read leaves through run() and skips the steps after it.
QCoro::Task<void> ClassicTill::startSteps() {
    QPointer<ClassicTill> self(this);
    QCoro::Task<void> syncing = syncConfiguredLocale();
    co_await syncing;
    if (!self)
        co_return;
    setMesa(ClassicTerminalRules::startTable(m_terminal, m_mesa));

    setBusyStep(QStringLiteral("A ler a configuração do posto…"));
    QCoro::Task<ClassicTillSettings> reading = ClassicTicketReader::readSettings(m_data, text());
    const ClassicTillSettings settings = co_await reading;
    if (!self)
        co_return;
    m_documentType = settings.documentType;
    m_tableCount = settings.tableCount;

    setBusyStep(QStringLiteral("A carregar os artigos…"));
    QCoro::Task<ClassicLayout> layoutRead = ClassicPosRepository::loadLayout(m_data);
    ClassicLayout layout = co_await layoutRead;
    if (!self)
        co_return;
    m_repository.setLayout(std::move(layout));
    m_categories = m_repository.categories();
    // An empty layout has no first category, and first() must not be called on an empty list, so
    // the articles are then asked for with an empty code.
    m_articles = m_repository.articles(m_categories.isEmpty() ? QString() : m_categories.first().code);
    emit changed();

    if (!activeMesa().isEmpty()) {
        QCoro::Task<void> loading = reloadTicket();
        co_await loading;
        if (self)
            checkPendingClose();
    }
}

// Callers do not await this. A QCoro task starts at once and goes on after its handle is dropped,
// so the guarded step can end while the lookup waits. It needs the ticket of the position in hand,
// hence the test of m_ticketTable: after an overtaken or cleared read there is nothing to compare.
QCoro::Task<void> ClassicTill::checkPendingClose() {
    if (entryOnly() || activeMesa().isEmpty() || m_ticketTable != activeMesa())
        co_return;
    QPointer<ClassicTill> self(this);
    const QString position = activeMesa();
    // A counter, because lookups of two positions can overlap: with tables 5 and 7 both waiting it
    // is 2, and the first answer leaves 1, so isCheckingClose() stays true. Each way out with the
    // till alive must take its own one off.
    ++m_closeChecks;
    // Taken before the wait, so it describes the ticket as it stood when the lookup began,
    // whatever the cashier opens meanwhile.
    const QString state = ClassicTicketClose::ticketSnapshot(activeMesa(), m_ticketId, m_total, m_ticketRows);
    std::optional<ClassicCloseOutcome> outcome;
    try {
        QCoro::Task<std::optional<ClassicCloseOutcome>> checking =
            ClassicCloseRecovery::check(m_data, activeMesa(), m_ticketId, state);
        outcome = co_await checking;
    } catch (const std::exception& error) {
        // The position stays usable; the close is looked up again when it is next opened.
        if (self) {
            --m_closeChecks;
            emit notice(classicFailureText(error));
        }
        co_return;
    }
    if (!self)
        co_return;
    --m_closeChecks;
    // Told on the position it belongs to.
    if (outcome && activeMesa() == position)
        emit closeOutcome(*outcome);
    // Sent even without an outcome, because isCheckingClose() may have changed.
    emit changed();
}

// Without a configuration, or with a blank language in it, the till keeps the language it has.
QCoro::Task<void> ClassicTill::syncConfiguredLocale() {
    QPointer<ClassicTill> self(this);
    QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
    const std::optional<AppConfig> config = co_await loading;
    if (!self || !config || config->speechLocale.trimmed().isEmpty())
        co_return;
    const QString code = PosLocaleCatalog::normalizeConfiguredCode(config->speechLocale);
    PosLocaleController::useConfiguredCode(code);
    // If setting the controller's code has already reached the till through
    // followConfiguredLocale(), this finds the same code and does nothing.
    useLocaleCode(code);
}

void ClassicTill::followConfiguredLocale() {
    const std::optional<QString> configured = PosLocaleController::configuredCode();
    if (configured && !configured->trimmed().isEmpty())
        useLocaleCode(PosLocaleCatalog::normalizeConfiguredCode(*configured));
}

void ClassicTill::useLocaleCode(const QString& code) {
    if (m_localeCode == code)
        return;
    m_localeCode = code;
    emit languageChanged();
    emit changed();
}

// The step is taken by value, so the coroutine keeps the function and its captures alive across
// the waits. The busy test runs before the first wait, so two calls in a row cannot both pass it.
QCoro::Task<void> ClassicTill::run(Step step) {
    if (m_busy)
        co_return;
    QPointer<ClassicTill> self(this);
    m_busy = true;
    m_busyStep.clear();
    m_errorText.reset();
    emit changed();
    std::optional<QString> failure;
    try {
        QCoro::Task<void> running = step();
        co_await running;
    } catch (const std::exception& error) {
        failure = classicFailureText(error);
    }
    if (!self)
        co_return;
    // Shown while the busy flag is still set: a step that a listener starts directly from notice()
    // is dropped, whereas one started from the changed() below can run.
    if (failure)
        fail(*failure);
    m_busy = false;
    m_busyStep.clear();
    emit changed();
}

// The closing flag is set inside the guarded step, not here, so a close dropped because the till
// is busy never blocks article taps.
QCoro::Task<void> ClassicTill::runClose(Step step) {
    return run([this, step] { return closeSteps(step); });
}

QCoro::Task<void> ClassicTill::closeSteps(Step step) {
    QPointer<ClassicTill> self(this);
    m_closing = true;
    try {
        QCoro::Task<void> closing = step();
        co_await closing;
    } catch (...) {
        // The flag must fall on failure too, or insert() would refuse every later tap. The
        // exception is then passed on for run() to show.
        if (self)
            m_closing = false;
        throw;
    }
    if (self)
        m_closing = false;
}

// beginReload() supplies the mark that isCurrent() later judges. This is the one path that asks
// for the unconfirmed line to be forgotten.
QCoro::Task<void> ClassicTill::reloadTicket() { return loadTicket(m_queue->beginReload(), true); }

// Does nothing for an empty table. In a busy till it names its own wait only over an empty step
// text or one starting with "A carregar": "A carregar os artigos…" is replaced, "A fechar o
// documento…" stays.
QCoro::Task<void> ClassicTill::loadTicket(ClassicTicketReload reload, bool clearsUnconfirmed) {
    if (reload.table.isEmpty())
        co_return;
    QPointer<ClassicTill> self(this);
    // A step that waits for more than the ticket keeps its own name.
    if (m_busy && (m_busyStep.isEmpty() || m_busyStep.startsWith(u"A carregar")))
        setBusyStep(orderCard() ? QStringLiteral("A ler o talão da comanda %1…").arg(reload.table)
                                : QStringLiteral("A ler o talão da mesa %1…").arg(reload.table));
    QCoro::Task<ClassicTicket> loading =
        ClassicTicketReader::load(m_data, m_terminal, reload.table, m_documentType, text());
    // A failed read throws here, before any member of the ticket is written, so the ticket shown
    // stays as it was.
    const ClassicTicket ticket = co_await loading;
    // A reload made for a table left since, or overtaken by a newer one, writes nothing.
    if (!self || !m_queue->isCurrent(reload))
        co_return;
    // A ticket that names its customer by code only shows the name the back office holds
    // for it (the one the document is issued to), read once for the ticket in hand.
    std::optional<PosEntitySearchResult> party;
    if (const QString unnamed = entryOnly() ? QString()
                                            : ClassicTicketCustomer::unnamedEntity(ticket.ticketRow, ticket.lineRows);
        !unnamed.isEmpty()) {
        const std::optional<PosEntitySearchResult>& known = m_customer.customer;
        // The known customer is reused only for the same ticket, the same code in either case and
        // a real name. With ticket "T1", code "c01" and known "C01" nothing is read; if the known
        // name is still the placeholder, the read is made again.
        if (ticket.ticketId == m_ticketId && known && known->code.compare(unnamed, Qt::CaseInsensitive) == 0 &&
            known->name != ClassicTicketCustomer::placeholder().name) {
            party = known;
        } else {
            QCoro::Task<std::optional<PosEntitySearchResult>> reading = ClassicTicketCustomer::readEntity(m_data, unnamed);
            party = co_await reading;
            // The customer read is a second wait, in which a newer reload may have begun, so the
            // earlier check no longer holds.
            if (!self || !m_queue->isCurrent(reload))
                co_return;
        }
    }
    // Done only after the last check, so a reload that failed or was overtaken keeps the message.
    if (clearsUnconfirmed)
        m_unconfirmed.reset();
    if (entryOnly())
        applyTemporaryLines(ticket.rows);
    else
        applyTicket(ticket, party);
    // Set also when the table has no open ticket: it records that the table was read, which
    // positionSteps() and checkPendingClose() rely on.
    m_ticketTable = reload.table;
    emit changed();
    // The ticket took a line and is still open: a close of it left pending by an unclear
    // attempt has not closed it and can never be repeated as it was, so its record would
    // refuse every close of the ticket from now on. The back office closes a ticket once:
    // should that attempt still arrive, it is the only document.
    if (m_ticketTakingLines.isEmpty())
        co_return;
    const bool stillOpen = ticket.ticketId == m_ticketTakingLines;
    // Emptied before the wait below, so a line accepted during that wait sets a new mark that is
    // not lost. When the read shows another ticket id, the mark goes and the record is left alone.
    m_ticketTakingLines.clear();
    if (stillOpen) {
        try {
            QCoro::Task<void> forgetting = PosCloseAttemptStore::confirm(m_data, ticket.ticketId);
            co_await forgetting;
        } catch (const SecureStoreError& error) {
            // The ticket is shown all the same; a record that stays is named by the close.
            qCWarning(lcPos).noquote() << "pending close record not removed:" << NorvaneLog::failure(error);
        }
    }
}

// The id is compared before it is overwritten: going from "T1" to "T2", or to no ticket, drops the
// customer, while going from no ticket to "T2" keeps it. That is how a customer chosen before a
// card was typed reaches the card's ticket.
void ClassicTill::applyTicket(const ClassicTicket& ticket, const std::optional<PosEntitySearchResult>& party) {
    // Another ticket starts without the customer of the one before.
    if (!m_ticketId.isEmpty() && m_ticketId != ticket.ticketId)
        m_customer = ClassicTicketCustomerState();
    ClassicTicketCustomer::applyTicketCustomerInfo(m_customer, ticket.ticketRow, ticket.lineRows,
                                                   ClassicTicketCustomer::companyCountry(m_data), party);
    m_ticketRows = ticket.rows;
    m_ticketId = ticket.ticketId;
    m_ticketOpenedAt = startTime(!ticket.lines.isEmpty(), ticket.openedAt);
    updateTicketPanel(ticket.lines, ticket.subtotal, ticket.tax, ticket.total);
    emit ticketShown();
}

// Replaces only what was chosen at the till. The ticket's own number stays, so an empty `vat`
// makes ticketTaxId() fall back on it.
void ClassicTill::setTicketCustomer(std::optional<PosEntitySearchResult> customer, const QString& vat) {
    m_customer.customer = std::move(customer);
    m_customer.customerVat = vat;
    emit changed();
}

// Changes neither the ticket id nor the customer. It serves both the reads of entry-only terminals
// and the queue's own signal.
void ClassicTill::applyTemporaryLines(const QList<LinhaPos>& lines) {
    const ClassicTicket ticket = ClassicTicketReader::fromTemporaryLines(lines);
    m_ticketRows = ticket.rows;
    m_ticketOpenedAt = startTime(!ticket.lines.isEmpty(), std::nullopt);
    updateTicketPanel(ticket.lines, std::nullopt, std::nullopt, ticket.total);
    emit ticketShown();
}

// Without lines there is no start. Otherwise the time found in the rows wins, then the one already
// held, then the clock, so a ticket without a date does not start anew at each reload.
std::optional<QDateTime> ClassicTill::startTime(bool hasLines, const std::optional<QDateTime>& found) const {
    if (!hasLines)
        return std::nullopt;
    if (found)
        return found;
    if (m_ticketOpenedAt)
        return m_ticketOpenedAt;
    return Clock::currentDateTime();
}

// The members and the panel are set together here so that they cannot differ. A sum of none means
// the figure is not known, which is not the same as zero.
void ClassicTill::updateTicketPanel(const QList<ClassicTicketLine>& lines, std::optional<Money> subtotal,
                                    std::optional<Money> tax, std::optional<Money> total) {
    m_ticketLines = lines;
    m_subtotal = subtotal;
    m_tax = tax;
    m_total = total;
    m_panel->publish(ClassicTicketPanelData{lines, subtotal, tax, total});
}

QCoro::Task<void> ClassicTill::choosePosition(QString position) {
    return run([this, position] { return positionSteps(position, false); });
}

QCoro::Task<void> ClassicTill::takeTypedCard(QString card) {
    return run([this, card] { return positionSteps(card, true); });
}

QCoro::Task<void> ClassicTill::positionSteps(QString position, bool keepCustomer) {
    QPointer<ClassicTill> self(this);
    // The customer chosen at the till for a card not yet in hand is that card's.
    const ClassicTicketCustomerState chosen = keepCustomer ? m_customer : ClassicTicketCustomerState();
    m_customer = chosen;
    // Must come before setMesa(), which changes what activeMesa() returns. Choosing the same
    // position again keeps the message until its reload succeeds.
    if (activeMesa() != position.trimmed())
        m_unconfirmed.reset();
    setMesa(position);
    // Another table never shows the ticket of the one before: its read may be overtaken
    // by a refresh that then fails, and an overtaken read writes nothing.
    if (m_ticketTable != activeMesa()) {
        // Going from table 5 to 7 empties the ticket at once. Choosing 5 again leaves it on screen
        // while it is read.
        clearTicket();
        // clearTicket() also wipes the customer, so the one to keep is put back.
        m_customer = chosen;
    }
    emit changed();
    QCoro::Task<void> loading = reloadTicket();
    co_await loading;
    if (!self)
        co_return;
    // True when the read was written, or when the same table was chosen again and its earlier
    // ticket is still in hand. After a change of table an overtaken read leaves m_ticketTable
    // empty, which leads to the second read.
    if (m_ticketTable == activeMesa()) {
        checkPendingClose();
        co_return;
    }
    // Overtaken, and nothing of the table read since: once more, its failure shown.
    QCoro::Task<void> again = reloadTicket();
    co_await again;
    if (self)
        checkPendingClose();
}

// The one place to change the position after construction: the queue must learn of it too, and
// gets the trimmed value, or "0" on table zero.
void ClassicTill::setMesa(const QString& mesa) {
    m_mesa = mesa;
    m_queue->setActiveTable(activeMesa());
}

void ClassicTill::chooseCategory(const QString& code) {
    // The layout is in hand: the articles of a category come from it at once.
    m_articles = m_repository.articles(code);
    emit changed();
}

// Tests m_closing and not m_busy, so taps made while another guarded step runs are still queued.
void ClassicTill::insert(const ClassicArticle& article, ClassicKeypad* keypad, const QString& position) {
    if (m_closing) {
        fail(QStringLiteral("Aguarde: o talão está a ser fechado."));
        return;
    }
    ClassicLineChangeInput input;
    input.article = article;
    input.activeMesa = activeMesa();
    input.positionText = position;
    input.operation = m_operation;
    if (keypad) {
        input.quantityText = keypad->value(ClassicField::quantity);
        input.valueText = keypad->value(ClassicField::value);
        input.discountText = keypad->value(ClassicField::discount);
    }
    input.orderCard = orderCard();
    input.entryOnly = entryOnly();
    input.documentType = m_documentType;
    ClassicPendingMutation change;
    try {
        // Throws before anything has changed, so a refused tap leaves the keypad, the operation
        // and the position as they were.
        change = ClassicPendingMutation::make(input);
    } catch (const PosStateError& error) {
        fail(error.message());
        return;
    }
    // With no position in hand, the one the change was made for becomes the till's.
    if (activeMesa().isEmpty())
        setMesa(change.mesa);
    if (keypad)
        keypad->clear();
    // Deleting holds for one accepted tap; the next one inserts again.
    m_operation = QStringLiteral("I");
    m_errorText.reset();
    emit changed();
    // Comes last, so a signal the queue raises at once finds the new position and the cleared
    // keypad.
    m_queue->enqueue(change);
}

void ClassicTill::action(const QString& name, ClassicKeypad* keypad, const QString& position) {
    if (m_busy)
        return;
    const QString reference = keypad ? keypad->value(ClassicField::reference).trimmed() : QString();
    if (name == kOthers) {
        emit othersRequested();
    } else if (name == kInsert || name == kDelete) {
        // Without a reference this only sets the operation for the next tap. With "A12" in the
        // keypad, the change for "A12" is made at once.
        m_operation = name == kInsert ? QStringLiteral("I") : QStringLiteral("E");
        emit changed();
        if (!reference.isEmpty())
            insert(ClassicArticle{reference, reference, QString(), std::nullopt}, keypad, position);
    } else if (name == kInsertReference) {
        if (!reference.isEmpty())
            insert(ClassicArticle{reference, reference, QString(), std::nullopt}, keypad, position);
    }
    // The article search, the scanner, the customer, copy, report, history and close
    // actions are the workspace's flows.
}

void ClassicTill::setStatusText(const QString& text) {
    m_statusText = text;
    emit changed();
}

void ClassicTill::setBusyStep(const QString& text) {
    if (m_busyStep == text)
        return;
    m_busyStep = text;
    emit changed();
}

// Leaves m_operation and the position alone. With m_ticketTable empty, no pending close is looked
// up until the next written read.
void ClassicTill::clearTicket() {
    m_unconfirmed.reset();
    m_ticketRows.clear();
    m_ticketId.clear();
    m_ticketTable.clear();
    m_customer = ClassicTicketCustomerState();
    m_ticketOpenedAt.reset();
    updateTicketPanel({}, Money(), Money(), Money());
    emit changed();
}

// Unlike clearTicket(), this keeps the customer and the unconfirmed line, and sets the operation
// back to inserting.
void ClassicTill::clearEntry() {
    m_ticketRows.clear();
    m_ticketId.clear();
    m_ticketTable.clear();
    m_operation = QStringLiteral("I");
    m_ticketOpenedAt.reset();
    updateTicketPanel({}, Money(), Money(), Money());
    emit changed();
}

// The ticket's rows stay until another position is chosen or they are cleared. On table zero
// activeMesa() is still "0" afterwards.
void ClassicTill::leavePosition() {
    m_customer = ClassicTicketCustomerState();
    setMesa(QString());
    emit changed();
}

// The description names the article, or the reference when it is blank: reference "A12" with
// description " " gives "A12: " and the text. The copy in m_unconfirmed outlasts m_errorText,
// which the next guarded step or accepted tap resets.
void ClassicTill::lineChangeFailed(const QString& text, const QString& reference, const QString& description) {
    const QString article = description.trimmed().isEmpty() ? reference.trimmed() : description.trimmed();
    m_unconfirmed = ClassicUnconfirmedLine{reference.trimmed(), article, article + QStringLiteral(": ") + text};
    m_errorText = m_unconfirmed->text;
    emit changed();
}

void ClassicTill::dismissUnconfirmedLine() {
    if (!m_unconfirmed)
        return;
    m_unconfirmed.reset();
    emit changed();
}

// The text is stored before the signals go out, so a listener that reads errorText() finds it.
void ClassicTill::fail(const QString& text) {
    m_errorText = text;
    emit changed();
    emit notice(text);
}
