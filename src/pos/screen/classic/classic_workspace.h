#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "pos/models/app_config_enums.h"
#include "pos/models/global_data.h"
#include "pos/services/till/classic_close_recovery.h"

class ClassicKeypad;
class ClassicCustomerActions;
class ClassicPosScreen;
class ClassicTill;
class ClassicUnconfirmedBanner;
class ClockTimer;
class PosLoadingGif;
class QLabel;

// The till of the point of sale for one kind of terminal: the ordering screen over the
// till's state (ClassicTill), the loading animation while a guarded step runs, short
// messages at the bottom, the table selector behind the position, and the actions of the
// ordering screen's buttons: the article search, the barcode scanner, the document copy,
// deleting every line, the history, the reports and the "Outros" menu with the ticket's
// reload, the renewal of the article images, the configuration and the way out.
//
// The page that shows the till gives it a key equal to the terminal kind: a page that
// finds a till with another key builds a new one, so a change of kind starts with fresh
// state, while the same kind keeps the till as it is.
class ClassicWorkspace : public QWidget {
    Q_OBJECT

public:
    // Leaves the point of sale.
    using ExitCallback = std::function<void()>;
    // Opens the configuration and completes when its page has closed.
    using ConfigureCallback = std::function<QCoro::Task<void>()>;

    static constexpr std::chrono::milliseconds kNoticeTime{4000};

    ClassicWorkspace(PosTerminal key, GlobalData data, PosTerminal terminal, ExitCallback onExit,
                     ConfigureCallback onConfigure, QWidget* parent = nullptr);
    ~ClassicWorkspace() override;

    PosTerminal key() const { return m_key; }
    PosTerminal terminal() const { return m_terminal; }
    const GlobalData& data() const { return m_data; }
    ClassicTill* till() const { return m_till; }
    ClassicPosScreen* screen() const { return m_screen; }
    // The customer flows of the ticket (customer box and "Entidades").
    ClassicCustomerActions* customerActions() const { return m_customer; }
    // Whether the start-up has ended, successfully or not.
    bool isStarted() const { return m_started; }
    // Whether the start-up or another guarded step of the till is running.
    bool isLoading() const;
    // The last failure, empty when the last guarded step succeeded.
    QString errorText() const;
    // The short message at the bottom, empty when none shows.
    QString noticeText() const;
    // The message of a line change left unconfirmed, empty when none shows.
    QString unconfirmedText() const;

    // Opens the table selector (restaurant terminals) and loads the chosen table.
    void choosePosition();
    // Opens the "Outros" menu.
    void openOthers();
    // What an action of the ordering screen does (its Portuguese name, whatever the
    // language shown); nothing while a guarded step runs.
    void dispatchAction(const QString& name, ClassicKeypad* keypad, const QString& position);
    // The "Fechar" and "Quick" buttons: closes the ticket in hand.
    QCoro::Task<void> closeTicket(QString position, bool quick);

signals:
    // The start-up has ended.
    void started();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> pickTable();
    QCoro::Task<void> showOthers();
    QCoro::Task<void> searchArticle(QPointer<ClassicKeypad> keypad, QString position);
    QCoro::Task<void> readBarcode(QPointer<ClassicKeypad> keypad, QString position);
    QCoro::Task<void> copyDocument();
    QCoro::Task<void> deleteAllLines();
    QCoro::Task<void> openPage(QWidget* page);
    QCoro::Task<void> renewImages();
    QCoro::Task<void> configure();
    // A dialog with a title, a message and an OK button; completes when it has closed.
    QCoro::Task<void> notice(QString title, QString message);
    // What became of a close left unsettled on the position just opened; an issued document
    // is offered for preview and print.
    QCoro::Task<void> tellCloseOutcome(ClassicCloseOutcome outcome);
    // Hook of the ticket's customer ("Entidades"): the customer flow fills it.
    void selectEntity();
    void queueArticle(const QString& code, const QString& description, ClassicKeypad* keypad,
                      const QString& position);
    QCoro::Task<void> runClose(QString position, bool quick);
    void redraw();
    void showNotice(const QString& text);
    void placeBottomMessages();

    PosTerminal m_key;
    GlobalData m_data;
    PosTerminal m_terminal;
    ExitCallback m_onExit;
    ConfigureCallback m_onConfigure;
    ClassicTill* m_till;
    ClassicPosScreen* m_screen;
    ClassicCustomerActions* m_customer;
    PosLoadingGif* m_loading;
    QLabel* m_busyStep;
    QLabel* m_notice;
    ClassicUnconfirmedBanner* m_unconfirmed;
    ClockTimer* m_noticeTimer;
    bool m_started = false;
    bool m_choosing = false;
    bool m_othersOpen = false;
};
