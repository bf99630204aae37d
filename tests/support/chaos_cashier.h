#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "pos/models/global_data.h"
#include "pos/services/till/classic_keypad.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"

class ClassicTill;
class ManualClock;

// The cashier of a chaos run, in the client process: carries out one command at a time
// with the units the till and the document form call, and tells what the client told
// the user. A command is a line of words:
//
//   tap <table> <reference> <quantity> <I|E>
//   close <table> <quick 0|1> <payment types, e.g. N,M> [<customer code>:<tax number>]
//   partial <ticket> <table> <tag> <payment type> <line>;<line>...
//       each line "<number>:<document line>:<reference>:<chosen>:<quantity>:<unit cents>"
//   doc.create <tag>
//   doc.line <document> <tag> <reference> <quantity> <price>
//   doc.pay <document> <tag> <amount>
//   doc.close <document>
//
// The answer is "done" (with what was done), "none" (nothing to do: no ticket) or the
// text the user was shown. Time of the program's waits (the ticket reload, the close's
// read-backs) runs on a clock of its own that is moved on whenever the client waits.
class ChaosCashier : public QObject {
    Q_OBJECT

public:
    struct Answer {
        QString outcome;  // "done", "none" or "shown"
        QString detail;   // what was done, or the text shown
    };

    // `endpoint` the back office; the secure store and the time-outs are set by the caller.
    ChaosCashier(QUrl endpoint, QString user, QString password, std::chrono::milliseconds timeout,
                 QObject* parent = nullptr);
    ~ChaosCashier() override;

    // Logs in; false when the back office refused or did not answer.
    QCoro::Task<bool> logIn();
    // Tells what a step is about before it starts ("ticket 1010").
    std::function<void(QString)> onBegin;
    QCoro::Task<Answer> perform(QStringList command);

private:
    QCoro::Task<Answer> tap(QString table, QString reference, int quantity, QString operation);
    QCoro::Task<Answer> close(QString table, bool quick, QStringList types, QString customer);
    QCoro::Task<Answer> partial(QStringList words);
    QCoro::Task<Answer> createDocument(QString tag);
    QCoro::Task<Answer> addDocumentLine(QString number, QString tag, QString reference, QString quantity,
                                        QString price);
    QCoro::Task<Answer> payDocument(QString number, QString tag, QString amount);
    QCoro::Task<Answer> closeDocument(QString number);
    // The till on `table`; a shown text when it cannot be opened.
    QCoro::Task<std::optional<QString>> openTable(QString table);
    void pump();

    QUrl m_endpoint;
    QString m_user;
    QString m_password;
    std::chrono::milliseconds m_timeout;
    NorvaneService m_service;
    NorvaneSession m_session;
    GlobalData m_data;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ClassicTill> m_till;
    ClassicKeypad m_keypad;
    bool m_started = false;
};
