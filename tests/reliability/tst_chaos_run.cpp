// A chaos run: a scripted cashier works the till and the document writes against the
// stand-in back office for a number of steps, while the back office, on a seeded plan,
// loses requests and replies, answers late, answers 500 with and without a fault and
// cuts replies short, and now and then the client process is killed in the middle of a
// request and started again over the same secure store. At the end what the back office
// carried out is held against what the client told the cashier:
//
//   - every write the client showed as done was carried out exactly once;
//   - none it showed as failed was carried out, unless it said the outcome was unclear;
//   - no ticket was closed twice, a partial close issued exactly the chosen quantities,
//     and a closed ticket carried exactly the payments the cashier was shown;
//   - the client never crashed nor hung, and every table still works afterwards.
//
// The test process holds the stand-in (so its state outlives the client) and starts
// this executable again as the client ("client" as its first argument). By hand:
//
//   NORVANE_CHAOS_SEED=7 NORVANE_CHAOS_STEPS=10000 tst_chaos_run
//
// (NORVANE_CHAOS_JOURNAL=<file> also writes every step with what the client said.)
//
// A failure names the seed and the step of the first broken promise; the same seed and
// step count run the same plan again.

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "chaos_cashier.h"
#include "chaos_fault_plan.h"
#include "chaos_ledger.h"
#include "file_secure_store.h"
#include "pos/functions/shared_functions.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_erp_document_sections.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_close_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "trusted_test_certificate.h"

namespace {

using namespace std::chrono_literals;

// The client's time-out in this run: short, so that faults cost little time.
constexpr auto kClientTimeout = 700ms;
// Longer than any step takes with every request of it timing out: a step past it hangs.
constexpr int kStepLimitMs = 45'000;
constexpr int kFaultPercent = 12;
const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("caixa-do-caos");

// The client's environment.
constexpr char kEndpointVariable[] = "NORVANE_CHAOS_ENDPOINT";
constexpr char kCaVariable[] = "NORVANE_CHAOS_CA";
constexpr char kStoreVariable[] = "NORVANE_CHAOS_STORE";
constexpr char kPreferencesVariable[] = "NORVANE_CHAOS_PREFERENCES";
constexpr char kPasswordVariable[] = "NORVANE_CHAOS_PASSWORD";

// Flushes after each line because standard output is a pipe here, which the C library buffers in
// blocks: the test process would wait for a "ready" or "end" line that is still in this process,
// and a kill would lose it.
void say(const QString& line) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Performs one command and reports it as a "begin" line, when the cashier calls onBegin, and an
// "end" line with outcome and detail. The step and the words are taken by value because the
// coroutine goes on after the caller's copies are gone; the cashier is only pointed to and has to
// outlive the step.
QCoro::Task<void> runStep(ChaosCashier* cashier, QString step, QStringList words) {
    cashier->onBegin = [step](QString info) { say(QStringLiteral("begin\t") + step + u'\t' + info); };
    QCoro::Task<ChaosCashier::Answer> performing = cashier->perform(words);
    const ChaosCashier::Answer answer = co_await performing;
    cashier->onBegin = nullptr;
    QString detail = answer.detail;
    // A tab separates the fields of a line and a line break ends it, so either one inside the
    // detail would cut it short for exchange().
    detail.replace(u'\n', u' ').replace(u'\t', u' ');
    say(QStringList{QStringLiteral("end"), step, answer.outcome, detail}.join(u'\t'));
}

// Logs in with up to 20 attempts, since the requests of the login pass through the fault plan as
// well. "ready" is what startClientProcess waits for; after "no-login" the process ends with code
// 3, which ends that wait as a failure.
QCoro::Task<void> startClient(ChaosCashier* cashier) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        QCoro::Task<bool> logging = cashier->logIn();
        if (co_await logging) {
            say(QStringLiteral("ready"));
            co_return;
        }
    }
    say(QStringLiteral("no-login"));
    QCoreApplication::exit(3);
}

// The client process: reads one command a line from its input and answers each.
int clientMain(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    NorvaneConfig::installCaCertificates(qEnvironmentVariable(kCaVariable));
    // Put in place before the cashier is built. The file is the same one for each client of a run,
    // so what a killed client had stored is there for the next.
    SecureStore::setShared(std::make_shared<FileSecureStore>(qEnvironmentVariable(kStoreVariable)));
    PreferencesStore::setFilePath(qEnvironmentVariable(kPreferencesVariable));
    // Fixed, whatever the machine is set to: saysUnclear looks for Portuguese phrases in the texts
    // that the client shows.
    PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
    SharedFunctions::limitTimeouts(kClientTimeout);
    auto cashier = std::make_unique<ChaosCashier>(QUrl(qEnvironmentVariable(kEndpointVariable)), kUser,
                                                  qEnvironmentVariable(kPasswordVariable), kClientTimeout);
    QFile input;
    input.open(stdin, QIODevice::ReadOnly | QIODevice::Text);
    // Watches descriptor 0 from the event loop, so that waiting for a command does not hold up the
    // replies of the network.
    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        // At the end of the input the read gives an empty line as well, so the client also ends
        // when the test process is gone.
        if (line.isEmpty() || line == u"quit") {
            // A closed pipe stays readable, so without this the notifier would go on firing until
            // the loop has ended.
            notifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // The step number comes first, then the command and its arguments, parted by single
        // blanks; an argument can therefore hold no blank itself.
        QStringList words = line.split(u' ');
        const QString step = words.takeFirst();
        runStep(cashier.get(), step, words);
    });
    startClient(cashier.get());
    const int code = app.exec();
    cashier.reset();
    return code;
}

// What the client told the cashier about one step.
enum class Told { done, failed, unclear, nothing };

// There is no default branch, so a compiler that checks switches can point out a new value that
// has no name here.
QString toldName(Told told) {
    switch (told) {
        case Told::done:
            return QStringLiteral("done");
        case Told::failed:
            return QStringLiteral("failed");
        case Told::unclear:
            return QStringLiteral("unclear");
        case Told::nothing:
            return QStringLiteral("nothing");
    }
    return {};
}

// A text that tells the user to look before repeating says the outcome is not known.
bool saysUnclear(const QString& text) {
    // Fragments of the client's own messages. If a message loses its phrase, an unclear outcome is
    // taken for a failed one, and check() reports the write as a broken promise when it was
    // carried out after all.
    static const QRegularExpression unclear(
        QStringLiteral("antes de repetir|Consulte|pendente de confirmação|Atualize|Não repita|confirmar o fecho"),
        QRegularExpression::CaseInsensitiveOption);
    return unclear.match(text).hasMatch();
}

// One exchange with the client. check() and the closing figures leave out entries with an empty
// key or with nothing told. The detail is the client's text, and for some commands it also carries
// data: the document number, or the ticket and payments of a close.
struct JournalEntry {
    int step = 0;
    QString command;
    QString key;  // the ledger key of the write (empty: none)
    Told told = Told::nothing;
    QString detail;
};

// One book ticket of the partial closes, as the cashier sees it.
struct PartialChoice {
    QString words;  // the command after "partial"
    // Identifies the partial close in the ledger. A repeat keeps it, so that all attempts count
    // under one key and a second issue shows up as a count of two.
    QString tag;
    QString ticket;
    QString documentLine;
    // In thousandths of a unit: 1000 is one piece.
    qint64 chosenMilli = 0;
};

// A document the cashier created.
struct CashierDocument {
    QString number;
    bool closing = false;  // a close was asked: nothing more is written to it
};

}  // namespace

// Plays the cashier and the judge from the test process. For each step nextCommand chooses a
// command, exchange sends it and waits for the answer, and chaosRun turns the answer into a
// journal entry. Once the client has ended, check() holds the journal against the ledger.
class TestChaosRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chaosRun();

private:
    bool startClientProcess();
    void stopClientProcess();
    // Sends one command and waits for its answer; none when the client died or hung.
    std::optional<std::pair<QString, QString>> exchange(int step, const QString& command, QString* begin);
    QString nextCommand(int step, QString* key, PartialChoice* choice);
    QString partialCommand(int step, PartialChoice* choice);
    void record(JournalEntry entry);
    void brokenPromise(int step, const QString& what);
    void check();

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::shared_ptr<StandInPosCloseBook> m_book;
    // Counts what the back office carried out, under the same keys that the journal entries bear.
    std::shared_ptr<ChaosLedger> m_ledger;
    std::unique_ptr<ChaosFaultPlan> m_plan;
    std::unique_ptr<QProcess> m_client;
    QByteArray m_clientOutput;
    // The last 4000 bytes of the client's error output, quoted when it crashes or does not start.
    // It is not emptied at a restart.
    QByteArray m_clientErrors;
    // Tells a wanted death from a crash: set where the test itself kills the client, cleared by
    // startClientProcess, read by exchange.
    bool m_killed = false;
    // Set by the step loop and used up by the fault plan's callback at the next write.
    bool m_killArmed = false;
    quint64 m_seed = 0;
    std::mt19937_64 m_random;
    // Only decides whether the write of a killed client is still carried out. A kill falls when a
    // write happens to arrive, so drawing from m_random there would shift the commands chosen
    // after it.
    std::mt19937_64 m_killRandom;
    QList<JournalEntry> m_journal;
    int m_restarts = 0;
    int m_firstBrokenStep = -1;
    QStringList m_broken;

    // The cashier's picture of the shop.
    QStringList m_tables{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6"),
                         QStringLiteral("9")};
    QHash<QString, QString> m_closeToRepeat;  // table -> the close command asked before, outcome unclear
    std::optional<PartialChoice> m_partialToRepeat;
    QList<CashierDocument> m_documents;
};

void TestChaosRun::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    QVERIFY(m_certificate.isValid());
}

// Starts this executable as the client and waits until it has logged in. Gives false when it
// cannot be started, ends early or is not ready within kStepLimitMs. It serves the first start and
// each later one: the paths of the store and the preferences stay the same, so a new client
// carries on with what the old one left.
bool TestChaosRun::startClientProcess() {
    m_client = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kEndpointVariable), m_backOffice->endpoint().toString());
    environment.insert(QString::fromLatin1(kCaVariable), m_certificate.certificatePath);
    environment.insert(QString::fromLatin1(kStoreVariable), m_dir.filePath(QStringLiteral("secure-store.json")));
    environment.insert(QString::fromLatin1(kPreferencesVariable), m_dir.filePath(QStringLiteral("preferences.ini")));
    environment.insert(QString::fromLatin1(kPasswordVariable), kPassword);
    m_client->setProcessEnvironment(environment);
    // A half-written line of a killed client must not run into the output of the new one.
    m_clientOutput.clear();
    m_killed = false;
    connect(m_client.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_clientOutput += m_client->readAllStandardOutput(); });
    connect(m_client.get(), &QProcess::readyReadStandardError, this, [this] {
        m_clientErrors += m_client->readAllStandardError();
        m_clientErrors = m_clientErrors.right(4000);
    });
    m_client->start(QCoreApplication::applicationFilePath(), {QStringLiteral("client")});
    if (!m_client->waitForStarted(10000))
        return false;
    // The end of the process is watched too, so a failed login is noticed at once and not after 45
    // seconds. Waiting this way keeps the event loop running, without which the two handlers above
    // would collect nothing.
    const bool ready = QTest::qWaitFor([this] { return m_clientOutput.contains("ready\n") ||
                                                       m_client->state() == QProcess::NotRunning; },
                                       kStepLimitMs);
    if (!ready || !m_clientOutput.contains("ready\n"))
        return false;
    // "ready" and its line break are 6 bytes; what follows them is kept.
    m_clientOutput.remove(0, m_clientOutput.indexOf("ready\n") + 6);
    return true;
}

// Asks the client to end and holds it to a clean exit: after 20 seconds without one it is killed,
// and any exit code but 0 is a broken promise as well. The step -1 says that the failure belongs
// to no single step.
void TestChaosRun::stopClientProcess() {
    if (!m_client)
        return;
    if (m_client->state() != QProcess::NotRunning) {
        m_client->write("quit\n");
        if (!QTest::qWaitFor([this] { return m_client->state() == QProcess::NotRunning; }, 20000)) {
            brokenPromise(-1, QStringLiteral("the client did not end when asked"));
            m_client->kill();
            m_client->waitForFinished(5000);
        } else if (m_client->exitStatus() != QProcess::NormalExit || m_client->exitCode() != 0) {
            brokenPromise(-1, QStringLiteral("the client ended with code %1").arg(m_client->exitCode()));
        }
    }
    m_client.reset();
}

// Sends "<step> <command>" and waits for the "end" line of that step, the death of the client or
// the time limit. Returns outcome and detail; when it returns nothing, the client is gone and the
// caller has to start another before the next command. *begin is filled even when no end came.
std::optional<std::pair<QString, QString>> TestChaosRun::exchange(int step, const QString& command, QString* begin) {
    // The tab behind the number matters: without it the mark of step 1 would also be found in the
    // line of step 12.
    const QByteArray endMark = "end\t" + QByteArray::number(step) + '\t';
    m_client->write(QByteArray::number(step) + ' ' + command.toUtf8() + '\n');
    const bool answered = QTest::qWaitFor(
        [&] { return m_clientOutput.contains(endMark) || m_client->state() == QProcess::NotRunning; },
        kStepLimitMs);
    // Read before the output is cut below, and also when the client died: for a close, the ticket
    // named here is then the only trace of what was being closed.
    for (const QByteArray& line : m_clientOutput.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() >= 3 && parts[0] == "begin" && parts[1].toInt() == step)
            *begin = QString::fromUtf8(parts[2]);
    }
    const qsizetype at = m_clientOutput.indexOf(endMark);
    if (at >= 0) {
        const qsizetype lineEnd = m_clientOutput.indexOf('\n', at);
        if (lineEnd >= 0) {
            const QList<QByteArray> parts = m_clientOutput.mid(at, lineEnd - at).split('\t');
            m_clientOutput.remove(0, lineEnd + 1);
            return std::pair{QString::fromUtf8(parts.value(2)), QString::fromUtf8(parts.value(3))};
        }
    }
    // Without an "end" line there are three cases. Past the time limit the client hangs: it is
    // reported and killed. If it ended although the test did not kill it, it crashed, and its last
    // error output is quoted. If the fault plan killed it, nothing is wrong and the step just has
    // no answer.
    if (!answered) {
        brokenPromise(step, QStringLiteral("the client hung past its time-outs on \"%1\"").arg(command));
        m_client->kill();
        m_client->waitForFinished(5000);
        m_killed = true;
    } else if (!m_killed) {
        brokenPromise(step, QStringLiteral("the client crashed on \"%1\": %2")
                                .arg(command, QString::fromUtf8(m_clientErrors.right(1500))));
    }
    return std::nullopt;
}

// Collects the failure and lets the run go on, so that one run can report several. check() reads
// the number back out of the text to sort by it, so each text has to begin with "step <number>:".
void TestChaosRun::brokenPromise(int step, const QString& what) {
    if (m_firstBrokenStep < 0 && step >= 0)
        m_firstBrokenStep = step;
    m_broken.append(QStringLiteral("step %1: %2").arg(step).arg(what));
}

// Builds a partial close of one unit and fills *choice, which chaosRun later compares with what
// was issued. While an earlier one is waiting to be repeated, exactly its words and its tag go out
// again and nothing is drawn.
QString TestChaosRun::partialCommand(int step, PartialChoice* choice) {
    if (m_partialToRepeat) {
        *choice = *m_partialToRepeat;
        return QStringLiteral("partial ") + choice->words;
    }
    // A book ticket with a line of two or more units; a new one when none is left.
    StandInPosCloseBook::Ticket* ticket = nullptr;
    StandInPosCloseBook::Line* line = nullptr;
    for (StandInPosCloseBook::Ticket& candidate : m_book->tickets) {
        // Table 7 is kept for the partial closes. It is not among m_tables, so the taps and full
        // closes of the scripted cashier do not touch these tickets.
        if (candidate.closed || candidate.table != u"7")
            continue;
        for (StandInPosCloseBook::Line& candidateLine : candidate.lines) {
            // 2000 thousandths are two units: with one taken, something is left on the line, and
            // the close stays a partial one. The search does not stop at the first match, so the
            // last fitting line is used.
            if (candidateLine.quantityMilli >= 2000) {
                ticket = &candidate;
                line = &candidateLine;
            }
        }
    }
    if (!ticket) {
        StandInPosCloseBook::Ticket fresh{QString::number(m_book->nextTicket++), QStringLiteral("7")};
        fresh.lines = {{QStringLiteral("1"), QStringLiteral("31"), QStringLiteral("CAF01"), 4000, 80},
                       {QStringLiteral("2"), QStringLiteral("32"), QStringLiteral("TOS01"), 3000, 350}};
        // Points at the copy inside the book, not at the local one, which ends with this block.
        ticket = &*m_book->tickets.insert(fresh.id, fresh);
        line = &ticket->lines[std::uniform_int_distribution<int>(0, 1)(m_random)];
    }
    choice->tag = QStringLiteral("chaos-%1").arg(step);
    choice->ticket = ticket->id;
    choice->documentLine = line->documentLineNumber;
    choice->chosenMilli = 1000;
    const QString types = QStringLiteral("NMV");
    // The last word describes the chosen line. For a CAF01 line of 4000 thousandths at 80 cents it
    // ends in "CAF01:1:4:80": one unit taken out of four. It is stored as text, so a repeat sends
    // the figures the cashier saw at the time, whatever the book holds by then.
    choice->words = QStringList{ticket->id,
                                ticket->table,
                                choice->tag,
                                QString(types[std::uniform_int_distribution<int>(0, 2)(m_random)]),
                                QStringList{line->lineNumber, line->documentLineNumber, line->reference,
                                            QStringLiteral("1"), QString::number(line->quantityMilli / 1000),
                                            QString::number(line->priceCents)}
                                    .join(u':')}
                        .join(u' ');
    return QStringLiteral("partial ") + choice->words;
}

// Chooses the next command from m_random and from what earlier answers left behind. Of 100 rolls,
// 40 go to taps, 15 to closes, 8 to partial closes, 8 to new documents, 15 to document lines, 9 to
// document payments and 5 to closing a document. *key receives the ledger key of the write; a
// table close leaves it empty, because its ticket is only known from the client's answer.
QString TestChaosRun::nextCommand(int step, QString* key, PartialChoice* choice) {
    static const QStringList references{QStringLiteral("CAF01"), QStringLiteral("TOS01"), QStringLiteral("AGU01"),
                                        QStringLiteral("PRA01"), QStringLiteral("NAT01")};
    auto pick = [this](const auto& list) {
        return list[std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(m_random)];
    };
    const int roll = std::uniform_int_distribution<int>(0, 99)(m_random);
    const QString tag = QStringLiteral("chaos-%1").arg(step);
    // Positions of the documents that may still be written to, drawn from by the document commands
    // below.
    QList<int> open;
    for (qsizetype i = 0; i < m_documents.size(); ++i) {
        if (!m_documents[i].closing)
            open.append(int(i));
    }
    if (roll < 40) {
        const QString table = pick(m_tables);
        // A table whose close is unclear gets no tap, so that the close can be repeated as it was.
        // The roll, being below 55 as well, then falls through to the closes, where a table is
        // drawn anew.
        if (!m_closeToRepeat.contains(table)) {
            const QString operation = std::uniform_int_distribution<int>(0, 5)(m_random) == 0 ? QStringLiteral("E")
                                                                                                : QStringLiteral("I");
            const QString reference = pick(references);
            const QString quantity = QString::number(std::uniform_int_distribution<int>(1, 3)(m_random));
            *key = QStringList{QStringLiteral("tap"), table, reference, operation, quantity}.join(u'|');
            // The command has the quantity before the operation, the key the other way round. A
            // tap carries no tag, so equal taps share one key and their counts add up.
            return QStringList{QStringLiteral("tap"), table, reference, quantity, operation}.join(u' ');
        }
    }
    if (roll < 55) {
        const QString table = pick(m_tables);
        if (const auto repeat = m_closeToRepeat.constFind(table); repeat != m_closeToRepeat.cend())
            return *repeat;
        static const QStringList payments{QStringLiteral("N"), QStringLiteral("N,M"), QStringLiteral("M,V,N"),
                                          QStringLiteral("C,N")};
        // One close in four is a quick one, with the flag 1, the payment N and no customer.
        const bool quick = std::uniform_int_distribution<int>(0, 3)(m_random) == 0;
        QStringList words{QStringLiteral("close"), table, quick ? QStringLiteral("1") : QStringLiteral("0"),
                          quick ? QStringLiteral("N") : pick(payments)};
        // Now and then the ticket gets a customer with the close.
        if (!quick && std::uniform_int_distribution<int>(0, 2)(m_random) == 0)
            words.append(QStringLiteral("C0001:123456789"));
        return words.join(u' ');
    }
    if (roll < 63) {
        const QString command = partialCommand(step, choice);
        *key = QStringLiteral("partial|") + choice->tag;
        return command;
    }
    // Without an open document the higher rolls create one as well, since the commands further
    // down need one to work on.
    if (roll < 71 || open.isEmpty()) {
        *key = QStringLiteral("doc|") + tag;
        return QStringLiteral("doc.create ") + tag;
    }
    // A reference, so that the mark set at the end stays in the list.
    CashierDocument& document = m_documents[pick(open)];
    if (roll < 86) {
        *key = QStringLiteral("docline|") + tag;
        return QStringList{QStringLiteral("doc.line"), document.number, tag, pick(references),
                           QString::number(std::uniform_int_distribution<int>(1, 4)(m_random)), QStringLiteral("2,50")}
            .join(u' ');
    }
    if (roll < 95) {
        *key = QStringLiteral("docpay|") + tag;
        return QStringList{QStringLiteral("doc.pay"), document.number, tag, QStringLiteral("10.00")}.join(u' ');
    }
    // Set when the close is asked, whatever the answer will be. A document is thus closed by one
    // command at most, and its number can serve as the key.
    document.closing = true;
    *key = QStringLiteral("docclose|") + document.number;
    return QStringLiteral("doc.close ") + document.number;
}

void TestChaosRun::record(JournalEntry entry) { m_journal.append(std::move(entry)); }

// Sets up the back office and its faults, runs the steps, tries every table once more without
// faults, ends the client, compares both sides and prints the figures. Promises broken on the way
// are collected and reported at the end, so that the figures come out first.
void TestChaosRun::chaosRun() {
    m_seed = qEnvironmentVariableIsSet("NORVANE_CHAOS_SEED") ? qEnvironmentVariable("NORVANE_CHAOS_SEED").toULongLong()
                                                             : 20261227;
    const int steps = qEnvironmentVariableIsSet("NORVANE_CHAOS_STEPS") ? qEnvironmentVariableIntValue("NORVANE_CHAOS_STEPS")
                                                                        : 150;
    m_random.seed(m_seed);
    // The 150 steps of the default give 3, which arms a kill at steps 25, 75 and 125; 10000 steps
    // give 50.
    const int restartsWanted = std::max(3, steps / 200);

    m_backOffice = std::make_unique<StandInBackOffice>();
    m_backOffice->setPassword(kUser, kPassword);
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    m_book = installPosCloseActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    installErpDocumentSectionActions(*m_backOffice);
    m_ledger = ChaosLedger::install(*m_backOffice, m_book);
    m_plan = std::make_unique<ChaosFaultPlan>(m_seed, kFaultPercent, kClientTimeout);
    // The writes whose outcome the client reads back: an OK that closed nothing, set no
    // customer, added no line or registered no payment must never reach the cashier as done.
    m_plan->setOkWithoutApplying({QStringLiteral("POS.Close"), QStringLiteral("POS.PartialClose"),
                                  QStringLiteral("Pos.Vat"), QStringLiteral("POS.Insert"),
                                  QStringLiteral("POS.Payment.Add")});
    // Comes from the same seed, so one number still fixes the whole plan, but differs from it, so
    // that the two generators do not run alike.
    m_killRandom.seed(m_seed ^ 0x5eedULL);
    m_backOffice->setFaultPlan([this](const ReceivedRequest& request) -> std::optional<ScriptedReply> {
        // Only a write sets off an armed kill, because only a write leaves an outcome in doubt for
        // the check at the end.
        const bool write = m_backOffice->isMobWriteAction(request.action) ||
                           (request.operation == u"NV" && request.action.startsWith(u"Document.") &&
                            !request.action.endsWith(u"Query") && !request.action.endsWith(u"Read"));
        if (m_killArmed && write && m_client) {
            m_ledger->note(QStringLiteral("kill before ") + request.action);
            // The client dies with the request on its way: carried out or not, it never hears.
            m_killArmed = false;
            // Marked before the kill, so that exchange already knows the death as a wanted one
            // when it notices it.
            m_killed = true;
            m_client->kill();
            // A draw settles whether the write is still carried out before its reply is lost. Both
            // are allowed, as a step without an answer is recorded as unclear.
            return m_plan->replyOf(std::uniform_int_distribution<int>(0, 1)(m_killRandom) == 0
                                       ? ChaosFaultPlan::Kind::dropBeforeApplying
                                       : ChaosFaultPlan::Kind::dropAfterApplying);
        }
        std::optional<ScriptedReply> fault = m_plan->next(request);
        if (fault) {
            m_ledger->note(QStringLiteral("fault %1 on %2").arg(m_plan->lastKindName(), request.action));
            if (m_plan->lastKindName() == ChaosFaultPlan::name(ChaosFaultPlan::Kind::okWithoutApplying))
                m_ledger->countOkWithoutApplying(request.action);
        }
        return fault;
    });
    QVERIFY(m_backOffice->listen(m_certificate));
    QVERIFY2(startClientProcess(), m_clientErrors.constData());

    QElapsedTimer clock;
    clock.start();
    for (int step = 1; step <= steps; ++step) {
        QString key;
        PartialChoice choice;
        const QString command = nextCommand(step, &key, &choice);
        const bool closeCommand = command.startsWith(u"close ");
        m_ledger->setStep(step);
        // Armed, the next write to arrive kills the client, in this step or a later one.
        if (step % (steps / restartsWanted) == steps / restartsWanted / 2)
            m_killArmed = true;
        QString begin;
        const std::optional<std::pair<QString, QString>> answer = exchange(step, command, &begin);
        // Unclear unless an answer says otherwise: a client that died told the cashier nothing,
        // and its write may or may not have been carried out.
        JournalEntry entry{step, command, key, Told::unclear, {}};
        // The command names only the table, so the ticket comes from the "begin" line: "ticket 12"
        // gives the key "close|12". This is what remains when the close fails or the client dies.
        if (closeCommand && begin.startsWith(u"ticket "))
            entry.key = QStringLiteral("close|") + begin.mid(7);
        if (answer) {
            entry.detail = answer->second;
            // A close done names the ticket of the document it showed.
            if (closeCommand && answer->first == u"done")
                entry.key = QStringLiteral("close|") + answer->second.section(u' ', 0, 0).section(u'=', 1);
            // Any outcome but "done" and "none" is a failure, unless its text tells the cashier to
            // look before repeating.
            if (answer->first == u"done")
                entry.told = Told::done;
            else if (answer->first == u"none")
                entry.told = Told::nothing;
            else
                entry.told = saysUnclear(answer->second) ? Told::unclear : Told::failed;
        } else {
            ++m_restarts;
            entry.detail = QStringLiteral("(the client was stopped)");
            if (!startClientProcess()) {
                brokenPromise(step, QStringLiteral("the client did not start again: ") +
                                        QString::fromUtf8(m_clientErrors.right(1500)));
                break;
            }
        }
        // What the cashier does next: repeat an unclear close or partial close as it was.
        if (closeCommand) {
            const QString table = command.section(u' ', 1, 1);
            // After an unclear close the cashier repeats it as it was; after any other
            // answer (a failure of the repeat too) the cashier goes on tapping.
            if (entry.told == Told::unclear)
                m_closeToRepeat.insert(table, command);
            else
                m_closeToRepeat.remove(table);
            if (entry.told == Told::done && entry.key.startsWith(u"close|")) {
                // The detail of a finished close has the payments shown after "parts=", parted by
                // commas. They must match those in the ledger in number, content and order; the
                // key without its first 6 characters, "close|", is the ticket.
                const QString parts = entry.detail.section(QStringLiteral("parts="), 1);
                const QStringList registered = m_ledger->paymentsAtClose(entry.key.mid(6));
                QStringList expected = parts.split(u',', Qt::SkipEmptyParts);
                if (registered != expected)
                    brokenPromise(step, QStringLiteral("ticket %1 closed with the payments [%2], the cashier was shown [%3]")
                                            .arg(entry.key.mid(6), registered.join(u' '), expected.join(u' ')));
                // The fifth word of the command, present only when the close carried a customer.
                const QString customer = command.section(u' ', 4, 4);
                if (!customer.isEmpty() && m_ledger->customerAtClose(entry.key.mid(6)) != customer)
                    brokenPromise(step, QStringLiteral("ticket %1 closed with the customer \"%2\", the cashier chose \"%3\"")
                                            .arg(entry.key.mid(6), m_ledger->customerAtClose(entry.key.mid(6)), customer));
            }
        }
        if (command.startsWith(u"partial ")) {
            // Unlike a full close, a partial one is also repeated after a plain failure. The
            // repeat bears the same tag, so a first attempt that was carried out after all shows
            // up as a second issue.
            if (entry.told == Told::done || entry.told == Told::nothing)
                m_partialToRepeat.reset();
            else
                m_partialToRepeat = choice;
            if (entry.told == Told::done) {
                // Exactly one line must have been issued under the tag: the chosen document line
                // with 1000 thousandths. More lines, another line or another quantity break the
                // promise.
                const QStringList issued = m_ledger->issuedLines(choice.tag);
                const QString chosen = choice.documentLine + u':' + QString::number(choice.chosenMilli);
                if (issued != QStringList{chosen})
                    brokenPromise(step, QStringLiteral("partial close %1 issued [%2], the cashier chose [%3]")
                                            .arg(choice.tag, issued.join(u' '), chosen));
            }
        }
        // Only a confirmed document is worked on further, since the answer is where its number
        // comes from.
        if (command.startsWith(u"doc.create ") && entry.told == Told::done)
            m_documents.append(CashierDocument{entry.detail, false});
        record(entry);
    }
    const qint64 chaosMs = clock.elapsed();
    // An armed kill that met no write would otherwise strike during the checks that follow.
    m_killArmed = false;

    // Every table still works once the back office behaves: a tap and a close.
    m_plan->setEnabled(false);
    // The numbers go on from the run, so that each exchange still has an end mark of its own.
    int afterStep = steps;
    m_partialToRepeat.reset();
    for (const QString& table : m_tables) {
        // A close left unclear is repeated first, so that the table is settled before the new tap;
        // for most tables there is none and the text is empty.
        for (const QString& command : {m_closeToRepeat.value(table), QStringLiteral("tap %1 CAF01 1 I").arg(table),
                                       QStringLiteral("close %1 0 N").arg(table)}) {
            if (command.isEmpty())
                continue;
            const bool repeat = command == m_closeToRepeat.value(table);
            // A working till may still answer late on a loaded machine: asked again, it works.
            JournalEntry entry;
            // The repeated close gets a single attempt and may end in any way. The tap and the
            // close after it get up to three, and one of them has to be confirmed.
            for (int attempt = 0; attempt < 3 && (attempt == 0 || (!repeat && entry.told != Told::done)); ++attempt) {
                ++afterStep;
                QString begin;
                const auto answer = exchange(afterStep, command, &begin);
                entry = JournalEntry{afterStep, command, {}, Told::unclear, answer ? answer->second : QString()};
                if (command.startsWith(u"tap "))
                    entry.key = QStringList{QStringLiteral("tap"), table, QStringLiteral("CAF01"), QStringLiteral("I"),
                                            QStringLiteral("1")}
                                    .join(u'|');
                else if (answer && answer->first == u"done")
                    entry.key = QStringLiteral("close|") + answer->second.section(u' ', 0, 0).section(u'=', 1);
                else if (begin.startsWith(u"ticket "))
                    entry.key = QStringLiteral("close|") + begin.mid(7);
                entry.told = !answer                        ? Told::unclear
                             : answer->first == u"done"     ? Told::done
                             : answer->first == u"none"     ? Told::nothing
                             : saysUnclear(answer->second) ? Told::unclear
                                                            : Told::failed;
                // Each attempt gets an entry of its own: one that ended unclear may have been
                // carried out, and check() has to allow for it.
                record(entry);
                if (!answer && !startClientProcess()) {
                    brokenPromise(afterStep, QStringLiteral("the client did not start again"));
                    break;
                }
            }
            if (!repeat && entry.told != Told::done) {
                QStringList history;
                for (const JournalEntry& earlier : std::as_const(m_journal)) {
                    // Document commands and partial closes have a document, tag or ticket as their
                    // second word, which could be mistaken for the number of this table.
                    if (earlier.command.section(u' ', 1, 1) == table && !earlier.command.startsWith(u"doc") &&
                        !earlier.command.startsWith(u"partial"))
                        history.append(QStringLiteral("%1 %2: %3 \"%4\"")
                                           .arg(earlier.step)
                                           .arg(earlier.command, toldName(earlier.told), earlier.detail));
                }
                brokenPromise(afterStep, QStringLiteral("table %1 no longer works: \"%2\" gave \"%3\"; before: %4")
                                             .arg(table, command, entry.detail, history.mid(history.size() - 6).join(u"; ")));
            }
        }
    }
    // Ended before the check, so that no further write of the client can change the counts while
    // they are compared.
    stopClientProcess();
    check();
    // By hand: NORVANE_CHAOS_JOURNAL names a file for every step and what the client said.
    if (qEnvironmentVariableIsSet("NORVANE_CHAOS_JOURNAL")) {
        QFile journal(qEnvironmentVariable("NORVANE_CHAOS_JOURNAL"));
        if (journal.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&journal);
            for (const JournalEntry& entry : std::as_const(m_journal))
                out << entry.step << '\t' << entry.command << '\t' << toldName(entry.told) << '\t' << entry.detail
                    << '\n';
        }
        // Written beside the journal, with the events of the ledger, so that what the client said
        // can be laid against what happened at the back office.
        QFile trace(qEnvironmentVariable("NORVANE_CHAOS_JOURNAL") + QStringLiteral(".trace"));
        if (trace.open(QIODevice::WriteOnly | QIODevice::Text)) {
            QTextStream out(&trace);
            for (const QString& event : m_ledger->events())
                out << event << '\n';
        }
    }

    int done = 0;
    int unclear = 0;
    int failed = 0;
    int writes = 0;
    std::map<QString, std::array<int, 3>> byKind;  // done, unclear, failed
    for (const JournalEntry& entry : std::as_const(m_journal)) {
        // Steps that tried nothing are no writes, and a close whose ticket was never named has no
        // key to count it under.
        if (entry.key.isEmpty() || entry.told == Told::nothing)
            continue;
        ++writes;
        done += entry.told == Told::done;
        unclear += entry.told == Told::unclear;
        failed += entry.told == Told::failed;
        QString kind = entry.key.section(u'|', 0, 0);
        // Command, table, flag, payments and customer make five words and so four blanks; without
        // a customer there are three.
        if (kind == u"close" && entry.command.count(u' ') == 4)
            kind = QStringLiteral("close with a customer");
        byKind[kind][entry.told == Told::done ? 0 : entry.told == Told::unclear ? 1 : 2] += 1;
    }
    QStringList kinds;
    for (const auto& [kind, told] : byKind)
        kinds.append(QStringLiteral("%1 %2/%3/%4").arg(kind).arg(told[0]).arg(told[1]).arg(told[2]));
    qInfo().noquote() << QStringLiteral("chaos run: seed %1, %2 steps in %3 s").arg(m_seed).arg(steps).arg(chaosMs / 1000.0, 0, 'f', 1);
    qInfo().noquote() << QStringLiteral("faults injected: %1 (%2)").arg(m_plan->total()).arg(m_plan->summary().join(u", "));
    qInfo().noquote() << QStringLiteral("restarts: %1").arg(m_restarts);
    QStringList unapplied;
    int unappliedTotal = 0;
    for (auto it = m_ledger->okWithoutApplying().cbegin(); it != m_ledger->okWithoutApplying().cend(); ++it) {
        unapplied.append(QStringLiteral("%1=%2").arg(it.key()).arg(it.value()));
        unappliedTotal += it.value();
    }
    unapplied.sort();
    qInfo().noquote() << QStringLiteral("answered OK, nothing carried out: %1 (%2)")
                             .arg(unappliedTotal)
                             .arg(unapplied.join(u", "));
    // The same fault counted in two places: by the ledger for each action, and by the plan as it
    // dealt them out. A difference means that the figures above cannot be relied on.
    QCOMPARE(unappliedTotal, m_plan->count(ChaosFaultPlan::Kind::okWithoutApplying));
    qInfo().noquote() << QStringLiteral("writes: %1 confirmed, %2 unclear, %3 failed (of %4)").arg(done).arg(unclear).arg(failed).arg(writes);
    qInfo().noquote() << QStringLiteral("by kind (confirmed/unclear/failed): ") + kinds.join(QStringLiteral(", "));
    if (!m_broken.isEmpty()) {
        // Prints 20 at most; the failure below gives the full number.
        for (const QString& broken : std::as_const(m_broken).mid(0, 20))
            qWarning().noquote() << broken;
        QFAIL(qPrintable(QStringLiteral("seed %1: first broken promise at step %2 (%3 in all)")
                             .arg(m_seed)
                             .arg(m_firstBrokenStep)
                             .arg(m_broken.size())));
    }
    // Members are destroyed in reverse order of declaration, which would end m_plan and m_ledger
    // before the back office whose callback uses them. Here the back office goes first.
    m_backOffice.reset();
}

// Each write key: what the back office carried out against what the cashier was told.
void TestChaosRun::check() {
    // Everything the client said about one key. There are several entries when a write was
    // repeated or when equal taps share the key.
    struct Tally {
        int done = 0;
        int unclear = 0;
        int failed = 0;
        int lastStep = 0;
        QStringList steps;
    };
    std::map<QString, Tally> tallies;
    for (const JournalEntry& entry : std::as_const(m_journal)) {
        if (entry.key.isEmpty() || entry.told == Told::nothing)
            continue;
        Tally& tally = tallies[entry.key];
        tally.done += entry.told == Told::done;
        tally.unclear += entry.told == Told::unclear;
        tally.failed += entry.told == Told::failed;
        tally.lastStep = entry.step;
        tally.steps.append(QStringLiteral("%1 %2 \"%3\"").arg(entry.step).arg(toldName(entry.told), entry.detail));
    }
    for (auto it = m_ledger->counts().cbegin(); it != m_ledger->counts().cend(); ++it) {
        // Any key but that of a tap names a single write, so a count above one is a doubled write
        // whatever the client said. Equal taps may rightly be carried out several times; the
        // comparison further down sets their limits.
        const bool tagged = !it.key().startsWith(u"tap|");
        if (tagged && it.value() > 1)
            brokenPromise(tallies.count(it.key()) ? tallies[it.key()].lastStep : 0,
                          QStringLiteral("%1 was carried out %2 times").arg(it.key()).arg(it.value()));
        // A client killed during a close may not have named the ticket, which leaves the close in
        // the ledger without a journal entry. For any other key, the command itself has put it
        // into the journal.
        if (!tallies.count(it.key()) && !it.key().startsWith(u"close|"))
            brokenPromise(0, QStringLiteral("%1 was carried out, nobody asked for it").arg(it.key()));
    }
    for (const auto& [key, tally] : tallies) {
        const int applied = m_ledger->count(key);
        // Confirmed writes must all have been carried out, unclear ones may have been, failed ones
        // must not. Three equal taps told as done, unclear and failed allow a count of 1 or 2:
        // with 0 the confirmed one was lost, with 3 the failed one was carried out.
        if (applied < tally.done || applied > tally.done + tally.unclear)
            brokenPromise(tally.lastStep, QStringLiteral("%1 carried out %2 times; the client said: %3")
                                              .arg(key)
                                              .arg(applied)
                                              .arg(tally.steps.join(QStringLiteral("; "))));
    }
    // The failures found here come in the order of the keys, not of the steps. Sorting by the
    // number in "step 12: ..." compares 9 and 12 as numbers, not as text, and lets the first
    // broken step be taken anew from the head of the list.
    std::sort(m_broken.begin(), m_broken.end(), [](const QString& a, const QString& b) {
        return a.section(u' ', 1, 1).remove(u':').toInt() < b.section(u' ', 1, 1).remove(u':').toInt();
    });
    if (!m_broken.isEmpty())
        m_firstBrokenStep = m_broken.first().section(u' ', 1, 1).remove(u':').toInt();
}

// One executable plays both parts: startClientProcess runs it again with "client" as its argument,
// and without that it is the test.
int main(int argc, char* argv[]) {
    // Decided before the application object below is built, since a process can have only one and
    // clientMain creates its own.
    if (argc > 1 && qstrcmp(argv[1], "client") == 0)
        return clientMain(argc, argv);
    QCoreApplication app(argc, argv);
    // A long run by hand outlasts QtTest's five minutes per test function.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(24 * 3600 * 1000));
    TestChaosRun test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chaos_run.moc"
