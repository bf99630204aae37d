#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "pos/models/app_config_enums.h"
#include "pos/models/classic_article.h"
#include "pos/models/classic_category.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_close_recovery.h"
#include "pos/services/till/classic_line_change_queue.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos/services/till/classic_ticket_line.h"
#include "pos/services/till/classic_ticket_panel.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "pos/services/till/classic_unconfirmed_line.h"
#include "services/decimal.h"

class ClassicKeypad;

// The till of one kind of terminal: the ticket in hand and everything the ordering
// screen shows of it. It owns the layout (categories and the articles of the current
// category), the chosen table or order card, the open ticket's rows, lines and sums, the
// queue of line changes and the busy flag of its guarded steps. The workspace that shows
// it redraws on changed(), shows notice() texts at the bottom of the screen and lets the
// ticket panel follow panel().
//
// Every step runs on the interface thread. A guarded step (run()) sets the busy flag;
// one asked for while another runs is dropped. The debounced reload of the line-change
// queue runs beside the guarded steps; only the newest reload of the table in hand
// writes the ticket.
class ClassicTill : public QObject {
    Q_OBJECT

public:
    using Step = std::function<QCoro::Task<void>()>;

    ClassicTill(GlobalData data, PosTerminal terminal, QObject* parent = nullptr);
    ~ClassicTill() override;

    const GlobalData& data() const { return m_data; }
    PosTerminal terminal() const { return m_terminal; }
    bool entryOnly() const;
    bool mesaZero() const;
    bool orderCard() const;
    // The table or card in hand: "0" on table zero, else the chosen one trimmed.
    QString activeMesa() const;
    // The text accessor of the till's language: the configured code applied to the till,
    // else the program's, else Portuguese.
    PosText text() const;

    const QList<ClassicCategory>& categories() const { return m_categories; }
    const QList<ClassicArticle>& articles() const { return m_articles; }
    const QList<LinhaPos>& ticketRows() const { return m_ticketRows; }
    const QString& ticketId() const { return m_ticketId; }
    const QString& operation() const { return m_operation; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool isBusy() const { return m_busy; }
    bool isClosing() const { return m_closing; }
    // Whether a close left unsettled on a position is being looked up.
    bool isCheckingClose() const { return m_closeChecks > 0; }
    const QString& documentType() const { return m_documentType; }
    int tableCount() const { return m_tableCount; }
    const std::optional<QDateTime>& ticketOpenedAt() const { return m_ticketOpenedAt; }
    // The customer code found in the open ticket (empty: none).
    const QString& ticketEntity() const { return m_customer.ticketEntity; }
    // The ticket's customer and tax number, and what the last ticket load found.
    const ClassicTicketCustomerState& ticketCustomer() const { return m_customer; }
    // The customer chosen at the till (none and an empty number clear it).
    void setTicketCustomer(std::optional<PosEntitySearchResult> customer, const QString& vat);
    // The tax number of the ticket in hand: the one chosen at the till, else the ticket's.
    const QString& ticketTaxId() const { return m_customer.customerVat.isEmpty() ? m_customer.ticketVat : m_customer.customerVat; }
    // The status text of a long step (empty: none).
    const QString& statusText() const { return m_statusText; }
    void setStatusText(const QString& text);
    // What a guarded step is waiting for ("A fechar o documento…"), shown while the till is
    // busy; emptied when the step ends.
    const QString& busyStep() const { return m_busyStep; }
    void setBusyStep(const QString& text);
    // Forgets the ticket in hand after its close; the table stays chosen.
    void clearTicket();
    // After an entry-only terminal's commit: no ticket, the next line inserts.
    void clearEntry();
    // No table or card in hand any more (the next one is asked for).
    void leavePosition();
    const std::optional<QString>& localeCode() const { return m_localeCode; }
    ClassicTicketPanel* panel() const { return m_panel; }
    ClassicLineChangeQueue* queue() const { return m_queue; }
    // The last line change the back office did not confirm, until the cashier dismisses
    // it or reloads the ticket (the reload after the taps does not count: it cannot tell
    // which tap the ticket holds).
    const std::optional<ClassicUnconfirmedLine>& unconfirmedLine() const { return m_unconfirmed; }
    void dismissUnconfirmedLine();

    // The start of the till, as a guarded step: the language, the table at start, the
    // company's document type and table count ("POS.Config"), the layout and the ticket
    // of the table in hand.
    QCoro::Task<void> start();
    // The guarded runner: runs `step` with the busy flag set; a failure becomes the error
    // text and a notice. Returns at once, dropping the step, while another one runs.
    QCoro::Task<void> run(Step step);
    // A close of the ticket, as a guarded step: article taps are refused while it runs.
    QCoro::Task<void> runClose(Step step);
    // Reloads the ticket of the table in hand (nothing without one); throws its failure.
    // Once it has shown the ticket, a line change left unconfirmed is forgotten.
    QCoro::Task<void> reloadTicket();
    // As a guarded step: the table or card becomes `position` and its ticket is loaded.
    QCoro::Task<void> choosePosition(QString position);
    // As a guarded step, with no table or card in hand: the card typed becomes the one in
    // hand and its ticket is loaded; the customer chosen at the till stays for its ticket.
    QCoro::Task<void> takeTypedCard(QString card);
    // The articles of a category.
    void chooseCategory(const QString& code);

    // An article tapped with the keypad's values: checked, queued, the keypad cleared.
    // A refused tap queues nothing, keeps the keypad and sets the error text.
    void insert(const ClassicArticle& article, ClassicKeypad* keypad, const QString& position);
    // A button or key of the ordering screen that the till handles ("Inserir",
    // "Eliminar", "Inserir referência"); "Outros" asks the workspace for its menu.
    // Nothing happens while busy.
    void action(const QString& name, ClassicKeypad* keypad, const QString& position);

    // The lines of the temporary entry store, shown as the ticket.
    void applyTemporaryLines(const QList<LinhaPos>& lines);

signals:
    // The state changed: the workspace redraws.
    void changed();
    // A short message for the bottom of the screen.
    void notice(const QString& text);
    // "Outros" was pressed.
    void othersRequested();
    // A ticket read was written (not sent for reloads dropped as late).
    void ticketShown();
    // A close left unsettled on the position just opened was looked up in the back office:
    // what became of it, for the cashier.
    void closeOutcome(const ClassicCloseOutcome& outcome);
    // The till's language changed (the configured language was changed meanwhile).
    void languageChanged();

private:
    QCoro::Task<void> startSteps();
    QCoro::Task<void> syncConfiguredLocale();
    // Takes the language configured for the program from now on, as the configuration
    // screen or the POS page sets it.
    void followConfiguredLocale();
    void useLocaleCode(const QString& code);
    QCoro::Task<void> loadTicket(ClassicTicketReload reload, bool clearsUnconfirmed = false);
    void lineChangeFailed(const QString& text, const QString& reference, const QString& description);
    QCoro::Task<void> positionSteps(QString position, bool keepCustomer);
    QCoro::Task<void> closeSteps(Step step);
    // Once the ticket of the position in hand has been read: a close left unsettled there is
    // looked up (ClassicCloseRecovery) beside the till's steps, never holding it busy, and
    // its outcome told.
    QCoro::Task<void> checkPendingClose();
    void setMesa(const QString& mesa);
    void applyTicket(const ClassicTicket& ticket, const std::optional<PosEntitySearchResult>& party);
    void updateTicketPanel(const QList<ClassicTicketLine>& lines, std::optional<Money> subtotal,
                           std::optional<Money> tax, std::optional<Money> total);
    std::optional<QDateTime> startTime(bool hasLines, const std::optional<QDateTime>& found) const;
    void fail(const QString& text);

    GlobalData m_data;
    PosTerminal m_terminal;
    ClassicPosRepository m_repository;
    QList<ClassicCategory> m_categories;
    QList<ClassicArticle> m_articles;
    QList<LinhaPos> m_ticketRows;
    QList<ClassicTicketLine> m_ticketLines;
    QString m_mesa;
    QString m_ticketId;
    QString m_operation = QStringLiteral("I");
    std::optional<QString> m_errorText;
    bool m_busy = false;
    bool m_closing = false;
    int m_closeChecks = 0;
    QString m_documentType;
    int m_tableCount = 10;
    std::optional<QDateTime> m_ticketOpenedAt;
    ClassicTicketCustomerState m_customer;
    QString m_statusText;
    QString m_busyStep;
    std::optional<QString> m_localeCode;
    std::optional<Money> m_subtotal;
    std::optional<Money> m_tax;
    std::optional<Money> m_total;
    ClassicTicketPanel* m_panel;
    ClassicLineChangeQueue* m_queue;
    // The ticket in hand when the back office last took a line for it: once a read shows
    // it still open, a close of it recorded as pending can never be repeated as it was.
    QString m_ticketTakingLines;
    // The table whose ticket is in hand (empty: none read since the ticket was cleared).
    QString m_ticketTable;
    std::optional<ClassicUnconfirmedLine> m_unconfirmed;
};
