/*
 * Checks printing from the saved configuration down to the bytes a printer receives, over the
 * network and over Bluetooth. A print test first saves an AppConfig into a temporary preferences
 * file, because the service is not handed the printer's settings but loads them itself. It then
 * runs the print to its end and compares the failure text, the received bytes or the recorded
 * sequence of Bluetooth calls. Network prints go to local listeners, while Bluetooth prints go to
 * a scripted link. Time limits and pauses are shortened through the service's options, except
 * where a test is about the default ones.
 */
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>

#include "escpos_decoder.h"
#include "manual_clock.h"
#include "pos/models/app_config.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/output/bluetooth_printer_link.h"
#include "pos/services/output/pos_network_printer.h"
#include "pos/services/output/qt_bluetooth_printer_link.h"
#include "pos/services/output/thermal_invoice_ticket.h"
#include "pos/services/output/thermal_printer_error.h"
#include "pos/services/output/thermal_printer_service.h"
#include "pos/services/output/thermal_text_ticket.h"
#include "pos_test_support.h"
#include "printer_listener.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "silent_printer_listener.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

using namespace std::chrono_literals;

namespace {

// The message of the failure a print ended with; empty when it succeeded.
QString failureOf(QCoro::Task<void> task) {
    // Only these two exception types become text. Any other, such as the PosStateError of a
    // refused fiscal document, passes through to the caller, so a test that expects one needs its
    // own try block.
    try {
        TestSupport::waitFor(std::move(task));
    } catch (const ThermalPrinterError& error) {
        return error.message();
    } catch (const FormatException& error) {
        // The prefix keeps a badly written address apart from a failure of the printer, so a row
        // expecting a printer message cannot match a format error with the same wording.
        return QStringLiteral("format: ") + error.message();
    }
    return {};
}

AppConfig networkPrinter(const QString& address, PrinterPaperSize paper = PrinterPaperSize::mm58) {
    AppConfig config;
    config.printerType = PrinterType::ip;
    config.printerIp = address;
    config.printerPaperSize = paper;
    return config;
}

// The name is optional because absent and empty are different cases: std::nullopt is shown as
// "Bluetooth", while an empty name stays empty.
AppConfig bluetoothPrinter(const QString& mac, std::optional<QString> name = QStringLiteral("TM-P20")) {
    AppConfig config;
    config.printerType = PrinterType::bluetooth;
    config.bluetoothPrinterMac = mac;
    config.bluetoothPrinterName = std::move(name);
    return config;
}

// Waits until the save has finished, so a print started on the next line finds the whole record.
// It writes to the file that init() selected for the current test.
void store(const AppConfig& config) { TestSupport::waitFor(ConfigService::save(config)); }

// The system's Bluetooth as a test sets it up: answers as told and records what it was asked.
class ScriptedBluetooth : public BluetoothPrinterLink {
public:
    // The defaults describe a link on which everything works. A test changes the one answer it is
    // about, so the step at which the print stops is known.
    bool permission = true;
    bool enabled = true;
    bool connects = true;
    bool staysConnected = true;
    bool writes = true;
    bool unavailable = false;
    QList<PairedBluetoothDevice> paired;

    // Each method adds its entry before it can throw or answer, so a call that fails is listed
    // too. Tests compare the whole list, which checks the order of the steps as well as their
    // presence.
    QStringList calls;
    // Holds the bytes of the last write that succeeded. It stays empty when writes is false, which
    // lets a test tell an attempted write from a completed one.
    QByteArray written;

    QCoro::Task<bool> hasPermission() override {
        calls.append(QStringLiteral("permission"));
        check();
        co_return permission;
    }
    QCoro::Task<bool> isEnabled() override {
        calls.append(QStringLiteral("enabled"));
        check();
        co_return enabled;
    }
    QCoro::Task<void> disconnect() override {
        calls.append(QStringLiteral("disconnect"));
        // Closing fails as well when there is no adapter. The service still has to report the
        // first failure although its clean-up throws in turn.
        check();
        co_return;
    }
    QCoro::Task<QList<PairedBluetoothDevice>> pairedDevices() override {
        calls.append(QStringLiteral("paired"));
        check();
        co_return paired;
    }
    QCoro::Task<bool> connectTo(QString mac) override {
        calls.append(QStringLiteral("connect ") + mac);
        co_return connects;
    }
    QCoro::Task<bool> isConnected() override {
        calls.append(QStringLiteral("connected?"));
        co_return staysConnected;
    }
    QCoro::Task<bool> write(QByteArray bytes) override {
        calls.append(QStringLiteral("write"));
        if (writes) {
            written = bytes;
        }
        co_return writes;
    }

private:
    // Called by the four questions that come before connecting. The later methods do without it,
    // because with unavailable set the print already ends at the permission question.
    void check() const {
        if (unavailable) {
            throw BluetoothUnavailableError(QStringLiteral("sem adaptador"));
        }
    }
};

// Without an argument the link is null, and the service is left to use the computer's own
// Bluetooth. Settling and draining take no time here, so these prints never wait for a radio that
// does not exist.
ThermalPrinterService::Options quickOptions(std::shared_ptr<BluetoothPrinterLink> link = {}) {
    ThermalPrinterService::Options options;
    // The failure rows expect "0.3 s" in their messages. Changing these limits means changing
    // those texts too.
    options.network = {300ms, 300ms, 300ms};
    options.bluetooth = std::move(link);
    options.bluetoothSettle = 0ms;
    options.bluetoothDrain = 0ms;
    return options;
}

// Holds the values 0 to 255 once each, in order. Zero bytes, line feeds and values above 127 are
// among them, so a path that treats the ticket as text or as a C string would alter it.
QByteArray everyByteValue() {
    QByteArray bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach the
    // limit of 256.
    for (int value = 0; value < 256; ++value) {
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

// Runs a print to its end, noting when it ended and how.
QCoro::Task<void> track(QCoro::Task<void> print, bool* done, QString* failure) {
    // Lets a test watch a print that is still under way, where failureOf would block until its
    // end. Both pointers are written after the last suspension, so what they point to must outlive
    // the print. An exception of another type leaves *done false.
    try {
        co_await std::move(print);
    } catch (const ThermalPrinterError& error) {
        *failure = error.message();
    }
    *done = true;
}

// The literal is split after \x1b because "d" is a hexadecimal digit and would otherwise be read
// as part of the escape. The tail is 11 bytes: a feed command of 3, five line feeds and a cut
// command of 3.
const QByteArray endOfTicket = QByteArray("\x1b" "d\x03", 3) + QByteArray(5, '\n') + QByteArray("\x1dV0", 3);

// The length of 9 must be given, since the prefix contains zero bytes and a constructor that looks
// for the terminator would stop after the first two. The prefix comes before every line, not once
// per ticket, so each expected line is built here with its own line feed.
QByteArray textLine(const QByteArray& text) {
    return QByteArray("\x1b$\x00\x00\x1c.\x1bt\x10", 9) + text + '\n';
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data fills
// the table for the slot of the same name, which then runs once for each row.
class TestThermalPrinterService : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsPrinterAddresses_data();
    void readsPrinterAddresses();

    void networkPrinterReceivesExactlyTheBytes_data();
    void networkPrinterReceivesExactlyTheBytes();
    void networkPrintFailsWithItsReason_data();
    void networkPrintFailsWithItsReason();

    void printerSettingsOfTheConfiguration_data();
    void printerSettingsOfTheConfiguration();
    void unconfiguredPrinterCannotPrint_data();
    void unconfiguredPrinterCannotPrint();
    void textLineWidthFollowsThePaper_data();
    void textLineWidthFollowsThePaper();

    void invoicePrintsItsFiscalTicket_data();
    void invoicePrintsItsFiscalTicket();
    void refusedDocumentIsNeverSent();

    void textTicketBytes_data();
    void textTicketBytes();
    void textLinesReachTheNetworkPrinter();

    void bluetoothPrint_data();
    void bluetoothPrint();
    void bluetoothPausesOnTheClock();
    void computerWithoutBluetooth();

private:
    // Optional so that every test can have a fresh directory: emplace() creates it, and reset()
    // deletes it with its contents.
    std::optional<QTemporaryDir> m_dir;
};

// Runs before every test function and before every row of a table, so no row sees a configuration
// saved by another. The row "nothing stored" depends on this.
void TestThermalPrinterService::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    PreferencesStore::setFilePath(m_dir->filePath(QStringLiteral("prefs.ini")));
}

// Runs after a failed test as well. The store is turned away from the file before the directory
// goes, so it is not left naming a path inside a deleted folder.
void TestThermalPrinterService::cleanup() {
    PreferencesStore::setFilePath({});
    m_dir.reset();
}

// An empty host marks an address that must be refused. The port of such a row is a filler and is
// not compared.
void TestThermalPrinterService::readsPrinterAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");  // empty: refused
    QTest::addColumn<int>("port");

    QTest::newRow("an IP address alone uses port 9100") << "192.168.1.50" << "192.168.1.50" << 9100;
    QTest::newRow("an IP address and a port") << "192.168.1.50:9101" << "192.168.1.50" << 9101;
    QTest::newRow("blanks around are ignored") << "  10.0.0.5:9100 \t" << "10.0.0.5" << 9100;
    QTest::newRow("a host name is accepted") << "printer.local:6001" << "printer.local" << 6001;
    // 65535 is the last valid port. Port 0 and port 70000 below lie just outside the range and
    // well beyond it, and neither may be wrapped or replaced by the default.
    QTest::newRow("the highest port") << "10.0.0.5:65535" << "10.0.0.5" << 65535;
    QTest::newRow("a port without a host") << ":9100" << "" << 0;
    QTest::newRow("port 0") << "10.0.0.5:0" << "" << 0;
    QTest::newRow("port 70000") << "10.0.0.5:70000" << "" << 0;
    // This row and the three after it hold parts that a general URL may carry. A reader that took
    // just the host and the port out of a URL would drop them silently, but here they make the
    // address invalid.
    QTest::newRow("a path after the host") << "10.0.0.5/print" << "" << 0;
    QTest::newRow("user information") << "admin@10.0.0.5" << "" << 0;
    QTest::newRow("a query") << "10.0.0.5?queue=1" << "" << 0;
    QTest::newRow("a fragment") << "10.0.0.5#a" << "" << 0;
    QTest::newRow("nothing") << "   " << "" << 0;
    QTest::newRow("a port that is not a number") << "10.0.0.5:abc" << "" << 0;
}

void TestThermalPrinterService::readsPrinterAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, host);
    QFETCH(int, port);
    if (host.isEmpty()) {
        // QFAIL is reached only when parseAddress returns normally. An exception of another type
        // is not caught here and fails the row as well.
        try {
            PosNetworkPrinter::parseAddress(address);
            QFAIL("the address was accepted");
        } catch (const FormatException& error) {
            QCOMPARE(error.message(), QStringLiteral("Endereço da impressora inválido. Use IP ou IP:porta."));
        }
        return;
    }
    const PosNetworkPrinter::Address read = PosNetworkPrinter::parseAddress(address);
    QCOMPARE(read.host, host);
    // The cast gives both sides the type int, since QCOMPARE needs the same type on each side.
    QCOMPARE(int(read.port), port);
}

void TestThermalPrinterService::networkPrinterReceivesExactlyTheBytes_data() {
    QTest::addColumn<QByteArray>("ticket");
    QTest::newRow("a short ticket") << QByteArray("\x1b@Talao\n", 8);
    QTest::newRow("every byte value") << everyByteValue();
    // 256 bytes repeated 16384 times make 4194304 bytes, too many to count on a single write to
    // the socket taking them all, so the sending in parts is covered too.
    QTest::newRow("four megabytes") << everyByteValue().repeated(16 * 1024);
}

void TestThermalPrinterService::networkPrinterReceivesExactlyTheBytes() {
    QFETCH(QByteArray, ticket);
    PrinterListener printer;
    // The blanks around the address show that it is trimmed on the whole way from the stored
    // record to the connection, not just in the address parser.
    store(networkPrinter(QStringLiteral(" ") + printer.address() + QStringLiteral(" ")));

    ThermalPrinterService::Options options = quickOptions();
    // Puts the default limits back in place of the 300 ms of quickOptions, so that a slow machine
    // does not fail the four-megabyte row for lack of time.
    options.network = {};  // the printer's own limits
    const ThermalPrinterService service(options);
    QCOMPARE(failureOf(service.printTicket(ticket)), QString());

    // Done means closed: the printer has seen the end of the connection.
    QVERIFY(printer.waitForClosed(1));
    QCOMPARE(printer.received().size(), 1);
    // The size is compared first because it gives a short message when bytes are missing. The
    // contents go through QVERIFY, which does not try to show megabytes of data.
    QCOMPARE(printer.received().first().size(), ticket.size());
    QVERIFY(printer.received().first() == ticket);
}

void TestThermalPrinterService::networkPrintFailsWithItsReason_data() {
    QTest::addColumn<QString>("printer");  // refusing, silent, occupied
    QTest::addColumn<QString>("expected");

    QTest::newRow("a printer that refuses the connection") << "refusing" << "Não foi possível ligar à impressora";
    QTest::newRow("a printer that accepts and never reads") << "silent" << "não recebeu o talão em 0.3 s";
    QTest::newRow("a printer that does not answer") << "occupied" << "não atendeu a ligação em 0.3 s";
}

void TestThermalPrinterService::networkPrintFailsWithItsReason() {
    QFETCH(QString, printer);
    QFETCH(QString, expected);
    std::optional<SilentPrinterListener> silent;
    QString address;
    // The refusing row needs a port where nobody listens, so no listener is created for it. In the
    // other rows the optional keeps the listener alive until the print has ended.
    if (printer == u"refusing") {
        address = QStringLiteral("127.0.0.1:%1").arg(PrinterListener::refusingPort());
    } else {
        // The argument chooses between the two silent cases: false takes the connection but never
        // reads, true leaves the connection itself unanswered. They must fail with different
        // messages, the first about the ticket and the second about the call.
        silent.emplace(printer == u"occupied");
        address = silent->address();
    }
    store(networkPrinter(address));

    const ThermalPrinterService service(quickOptions());
    // Far more than the system buffers of both ends hold.
    const QByteArray ticket(64 * 1024 * 1024, 'x');
    const QString failure = failureOf(service.printTicket(ticket));
    // A fragment is enough for the reason, but the address must appear as well, so that the user
    // can see which printer the message is about.
    QVERIFY2(failure.contains(expected), qPrintable(failure));
    QVERIFY2(failure.contains(address), qPrintable(failure));
}

void TestThermalPrinterService::printerSettingsOfTheConfiguration_data() {
    QTest::addColumn<AppConfig>("config");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");

    // A network printer has no Bluetooth name, so its name column shows the same "Bluetooth" as an
    // absent name, and its MAC is empty.
    QTest::newRow("network printer, address trimmed") << networkPrinter(QStringLiteral(" 10.0.0.9:9101 "))
                                                      << "10.0.0.9:9101" << "Bluetooth" << "";
    QTest::newRow("Bluetooth printer, name and MAC trimmed")
        << bluetoothPrinter(QStringLiteral(" 00:11:22:AA:BB:CC "), QStringLiteral(" TM-P20 ")) << ""
        << "TM-P20" << "00:11:22:AA:BB:CC";
    QTest::newRow("an absent name reads as Bluetooth")
        << bluetoothPrinter(QStringLiteral("00:11"), std::nullopt) << "" << "Bluetooth" << "00:11";
    // Together with the row above, this requires the store to keep "no name" and "empty name"
    // apart when a record is saved and read back.
    QTest::newRow("an empty name stays empty")
        << bluetoothPrinter(QStringLiteral("00:11"), QString()) << "" << "" << "00:11";
}

void TestThermalPrinterService::printerSettingsOfTheConfiguration() {
    QFETCH(AppConfig, config);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, mac);
    // The record goes through the store instead of straight into the conversion, so the row covers
    // the saving, the reading and the trimming together.
    store(config);
    const ThermalPrinterConfig printer = TestSupport::waitFor(ThermalPrinterService::loadPrinterConfig());
    QCOMPARE(printer.address, address);
    QCOMPARE(printer.bluetoothName, name);
    QCOMPARE(printer.mac, mac);
    QCOMPARE(printer.type, config.printerType);
}

void TestThermalPrinterService::unconfiguredPrinterCannotPrint_data() {
    QTest::addColumn<std::optional<AppConfig>>("config");
    QTest::addColumn<bool>("storable");  // a stored record always reads with a server
    // The printer's address is valid, so the missing server is the only reason left for the
    // refusal.
    AppConfig noServer = networkPrinter(QStringLiteral("10.0.0.9"));
    noServer.server.clear();
    noServer.apiConfigurations = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("POS"), QString(), true}};

    QTest::newRow("nothing stored") << std::optional<AppConfig>() << true;
    QTest::newRow("no back-office server, though a printer is set") << std::optional<AppConfig>(noServer) << false;
    QTest::newRow("a Bluetooth printer without MAC")
        << std::optional<AppConfig>(bluetoothPrinter(QStringLiteral("  "))) << true;
    QTest::newRow("a network printer without address")
        << std::optional<AppConfig>(networkPrinter(QStringLiteral(" "))) << true;
}

// Checks the same record on two paths: first the direct conversion, then the service reading it
// from the store. On the second path both kinds of print and the line width must fail with the
// same message.
void TestThermalPrinterService::unconfiguredPrinterCannotPrint() {
    QFETCH(std::optional<AppConfig>, config);
    QFETCH(bool, storable);
    const QString expected = QStringLiteral("Configure a impressora antes de imprimir.");
    try {
        ThermalPrinterConfig::fromAppConfig(config);
        QFAIL("the record gave printer settings");
    } catch (const ThermalPrinterError& error) {
        QCOMPARE(error.message(), expected);
    }
    // A stored copy of this record would read back with a server, so the second path could not
    // show the failure.
    if (!storable) {
        return;
    }
    // Without a record nothing is saved, and the empty file that init() prepared stands for a
    // program that was never configured.
    if (config) {
        store(*config);
    }
    const ThermalPrinterService service(quickOptions());
    QCOMPARE(failureOf(service.printTicket(QByteArray("x"))), expected);
    QCOMPARE(failureOf(service.printTextLines({QStringLiteral("x")})), expected);
    // failureOf takes a task without a result, but this one yields the width, so the exception is
    // caught here.
    try {
        TestSupport::waitFor(service.configuredTextLineWidth());
        QFAIL("the width was given");
    } catch (const ThermalPrinterError& error) {
        QCOMPARE(error.message(), expected);
    }
}

void TestThermalPrinterService::textLineWidthFollowsThePaper_data() {
    QTest::addColumn<PrinterPaperSize>("paper");
    QTest::addColumn<int>("width");
    QTest::newRow("80 mm") << PrinterPaperSize::mm80 << 48;
    QTest::newRow("58 mm is 42, not 32") << PrinterPaperSize::mm58 << 42;
}

void TestThermalPrinterService::textLineWidthFollowsThePaper() {
    QFETCH(PrinterPaperSize, paper);
    QFETCH(int, width);
    // The address serves only to make the printer count as configured, since an unconfigured one
    // throws instead of giving a width. The paper size is what decides the result.
    store(networkPrinter(QStringLiteral("10.0.0.9"), paper));
    QCOMPARE(TestSupport::waitFor(ThermalPrinterService().configuredTextLineWidth()), width);
}

void TestThermalPrinterService::invoicePrintsItsFiscalTicket_data() {
    QTest::addColumn<PrinterPaperSize>("paper");
    QTest::newRow("58 mm") << PrinterPaperSize::mm58;
    QTest::newRow("80 mm") << PrinterPaperSize::mm80;
}

// A closed ticket's fiscal data, as the back office gives it, reaches the printer as the
// document ticket of the configured paper, with the settings of the configuration.
void TestThermalPrinterService::invoicePrintsItsFiscalTicket() {
    QFETCH(PrinterPaperSize, paper);
    const TestCertificate certificate = TestCertificate::create(m_dir->path());
    QVERIFY(certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(certificate.certificatePath), 1);
    StandInBackOffice backOffice;
    installPosDemoActions(backOffice);
    QVERIFY(backOffice.listen(certificate));
    const PosInvoice invoice = TestSupport::demoTicketInvoice(backOffice);

    PrinterListener printer;
    AppConfig config = networkPrinter(printer.address(), paper);
    config.softwareCertificateNumber = QStringLiteral("1234/AT");
    config.ticketClosingLine = QStringLiteral("Volte sempre");
    store(config);
    QCOMPARE(failureOf(ThermalPrinterService(quickOptions()).printInvoice(invoice, PosDocumentLanguage::none)),
             QString());

    QVERIFY(printer.waitForClosed(1));
    QCOMPARE(printer.received().size(), 1);
    // The expected bytes come from the same builder the service is meant to use. The comparison
    // therefore shows that the paper, language and settings were passed on and that nothing
    // changed on the way, but not that the ticket is right.
    const QByteArray expected = ThermalInvoiceTicket::build(invoice, paper, PosDocumentLanguage::none,
                                                            PosFiscalTextSettings{"1234/AT", "Volte sempre"});
    QCOMPARE(printer.received().first().toHex(' '), expected.toHex(' '));
    // Decoding checks the content apart from the builder: the bytes must be commands the decoder
    // knows, the fiscal texts must be readable in them, and the ticket must end with a cut.
    const EscPosDecoder decoded = EscPosDecoder::decode(printer.received().first());
    QVERIFY2(decoded.errors.isEmpty(), qPrintable(decoded.errors.join(u'\n')));
    const QString text = decoded.texts().join(u'\n');
    for (const QString& expectedText : {QStringLiteral("FS A/1001"), QStringLiteral("Café expresso"),
                                        QStringLiteral("5,10"), QStringLiteral("aB3x-Processado por programa"),
                                        QStringLiteral("1234/AT"), QStringLiteral("Volte sempre")})
        QVERIFY2(text.contains(expectedText), qPrintable(expectedText + QStringLiteral(" in:\n") + text));
    QVERIFY(decoded.endsWithCut());
}

// A document the fiscal rules refuse is never sent: the printer sees no connection.
void TestThermalPrinterService::refusedDocumentIsNeverSent() {
    PrinterListener printer;
    store(networkPrinter(printer.address()));
    // A fiscal document (its QR code names the issuer) without the issuer's data.
    PosInvoice incomplete;
    incomplete.documentType = QStringLiteral("FS");
    incomplete.qrData = QStringLiteral("A:509999990*B:999999990*C:PT*D:FS");
    QString failure;
    // failureOf does not catch a PosStateError, hence the separate try. If nothing is thrown,
    // failure stays empty and the check of its beginning fails.
    try {
        TestSupport::waitFor(ThermalPrinterService(quickOptions()).printInvoice(incomplete, PosDocumentLanguage::none));
    } catch (const PosStateError& error) {
        failure = error.message();
    }
    QVERIFY2(failure.startsWith(QStringLiteral("Impressao fiscal bloqueada")), qPrintable(failure));
    QCOMPARE(printer.received().size(), 0);
    // A connection opened and closed without data would leave nothing in received(), so the closed
    // connections are counted too.
    QCOMPARE(printer.closedConnections(), 0);
}

void TestThermalPrinterService::textTicketBytes_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("no lines") << QStringList() << QByteArray();
    QTest::newRow("ASCII lines, blanks kept")
        << QStringList{QStringLiteral("VENDAS"), QStringLiteral("  Total      12,30")}
        << textLine("VENDAS") + textLine("  Total      12,30");
    // Each accented letter takes one byte, for example ç as 0xE7 and ã as 0xE3, and the euro sign
    // is 0x80. In UTF-8 they would take two or three bytes each.
    QTest::newRow("Portuguese letters and the euro in Windows-1252")
        << QStringList{QStringLiteral("Ação çãõéêíóôú ÁÇÉÍÓÚ €")}
        << textLine("A\xe7\xe3o \xe7\xe3\xf5\xe9\xea\xed\xf3\xf4\xfa \xc1\xc7\xc9\xcd\xd3\xda \x80");
    // Ł and ź become "?", ó is in the table as 0xF3 and d stays, then each of the two Japanese
    // characters gives its own "?". The literal is split because "d" would be read as part of the
    // escape \xf3.
    QTest::newRow("a character the table lacks prints as ?")
        << QStringList{QStringLiteral("Łódź 日本")} << textLine("?\xf3" "d? ??");
    // Only the control characters go; the printable ones after them stay. ESC @ leaves "@", the
    // line feed between b and c vanishes without starting a new line, and GS V0 leaves "V0", so
    // the text is a@bcV0 and no command can be slipped in.
    QTest::newRow("control characters never reach the printer")
        << QStringList{QStringLiteral("a\x1b@b\nc\x1dV0")} << textLine("a@bcV0");
    // It still gives the nine-byte prefix and a line feed, unlike the first row, where no lines
    // give no body at all.
    QTest::newRow("an empty line is a line") << QStringList{QString()} << textLine("");
}

void TestThermalPrinterService::textTicketBytes() {
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, body);
    // A ticket is the reset command, the lines and the closing feed and cut. The hexadecimal form
    // makes a difference readable, since many of these bytes cannot be shown as text.
    const QByteArray expected = QByteArray("\x1b@", 2) + body + endOfTicket;
    QCOMPARE(ThermalTextTicket::build(lines).toHex(' '), expected.toHex(' '));
}

void TestThermalPrinterService::textLinesReachTheNetworkPrinter() {
    PrinterListener printer;
    store(networkPrinter(printer.address(), PrinterPaperSize::mm80));
    const QStringList lines = {QStringLiteral("RELATÓRIO"), QStringLiteral("Total 1,00 €")};
    QCOMPARE(failureOf(ThermalPrinterService(quickOptions()).printTextLines(lines)), QString());
    QVERIFY(printer.waitForClosed(1));
    // value(0) gives an empty array when nothing arrived, so the comparison fails with a message,
    // where first() on an empty list is not allowed. The builder takes no paper size, so the bytes
    // do not depend on the 80 mm set above.
    QCOMPARE(printer.received().value(0).toHex(' '), ThermalTextTicket::build(lines).toHex(' '));
}

// Every expected list ends in "disconnect", whatever the outcome: the link must be released after
// a failure too, or it would stay taken for the next print. setUp names the answer that
// bluetoothPrint() changes, and an empty one changes nothing.
void TestThermalPrinterService::bluetoothPrint_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("configuredMac");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("expected");  // empty: printed
    QTest::addColumn<QStringList>("calls");

    // The steps shared by every row that gets as far as looking for the printer. The disconnect in
    // the middle drops an old link before the new one and is separate from the one that ends the
    // print.
    const QStringList upToConnect = {QStringLiteral("permission"), QStringLiteral("enabled"),
                                     QStringLiteral("disconnect"), QStringLiteral("paired")};
    const std::optional<QString> name = QStringLiteral("TM-P20");

    QTest::newRow("printed on the paired printer")
        << "" << "00:11:22:AA:BB:CC" << name << ""
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "connected?", "write", "disconnect"};
    // Hyphens and case are ignored when the configured MAC is matched with the paired devices, but
    // the connection uses the text the device itself reports.
    QTest::newRow("a MAC with hyphens in lower case finds the device's own text")
        << "" << "00-11-22-aa-bb-cc" << name << ""
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "connected?", "write", "disconnect"};
    QTest::newRow("permission refused")
        << "no permission" << "00:11:22:AA:BB:CC" << name
        << "Permissao Bluetooth nao autorizada. Autorize o acesso do programa ao Bluetooth nas definicoes do "
           "sistema."
        << QStringList{"permission", "disconnect"};
    QTest::newRow("Bluetooth off") << "off" << "00:11:22:AA:BB:CC" << name
                                   << "Bluetooth desligado. Ative o Bluetooth e tente novamente."
                                   << QStringList{"permission", "enabled", "disconnect"};
    // The configured MAC differs from that of the TM-P20 only in its last pair, 00 instead of CC.
    // The equal name must not be enough for a match, and the message lists the paired devices so
    // that the user can spot the mistake.
    QTest::newRow("the configured printer is not paired")
        << "" << "00:11:22:AA:BB:00" << name
        << "Impressora configurada (00:11:22:AA:BB:00) nao encontrada nos dispositivos pareados. Pareados: "
           "Scanner (00:11:22:33:44:55), TM-P20 (00:11:22:AA:BB:CC)."
        << upToConnect + QStringList{"disconnect"};
    QTest::newRow("nothing paired") << "none paired" << "00:11:22:AA:BB:CC" << name
                                    << "Impressora configurada (00:11:22:AA:BB:CC) nao encontrada nos "
                                       "dispositivos pareados. Pareados: nenhum."
                                    << upToConnect + QStringList{"disconnect"};
    QTest::newRow("the printer does not take the connection")
        << "no connect" << "00-11-22-aa-bb-cc" << name
        << "Nao foi possivel conectar na impressora TM-P20 (00:11:22:AA:BB:CC). Verifique se ela esta ligada, "
           "pareada e sem outro app conectado."
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "disconnect"};
    QTest::newRow("an absent name is Bluetooth in the message")
        << "no connect" << "00:11:22:AA:BB:CC" << std::optional<QString>()
        << "Nao foi possivel conectar na impressora Bluetooth (00:11:22:AA:BB:CC). Verifique se ela esta "
           "ligada, pareada e sem outro app conectado."
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "disconnect"};
    // The empty name is put into the message as it is, which leaves two blanks before the bracket.
    // The expected text depends on both.
    QTest::newRow("an empty name is nothing in the message")
        << "no connect" << "00:11:22:AA:BB:CC" << std::optional<QString>(QString())
        << "Nao foi possivel conectar na impressora  (00:11:22:AA:BB:CC). Verifique se ela esta ligada, "
           "pareada e sem outro app conectado."
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "disconnect"};
    // connectTo answered true here, so its result alone is not trusted: the link is asked again,
    // and nothing is written when it has gone.
    QTest::newRow("the link drops after connecting")
        << "drops" << "00:11:22:AA:BB:CC" << name << "A conexao Bluetooth nao ficou ativa apos conectar."
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "connected?", "disconnect"};
    QTest::newRow("the bytes are not written")
        << "no write" << "00:11:22:AA:BB:CC" << name << "A conexao abriu, mas o envio dos bytes ESC/POS falhou."
        << upToConnect + QStringList{"connect 00:11:22:AA:BB:CC", "connected?", "write", "disconnect"};
    // The first question already throws, and so does the closing disconnect. The reason in
    // brackets is the text of the scripted exception.
    QTest::newRow("no Bluetooth on this computer")
        << "unavailable" << "00:11:22:AA:BB:CC" << name
        << "O Bluetooth não está disponível neste computador (sem adaptador). Ligue um adaptador Bluetooth ou "
           "use uma impressora de rede."
        << QStringList{"permission", "disconnect"};
}

void TestThermalPrinterService::bluetoothPrint() {
    QFETCH(QString, setUp);
    QFETCH(QString, configuredMac);
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, calls);

    // Shared ownership lets the test read the recorded calls after the temporary service is gone.
    auto bluetooth = std::make_shared<ScriptedBluetooth>();
    // The scanner comes first, so a service that simply took the first paired device would connect
    // to the wrong one.
    bluetooth->paired = {{QStringLiteral("Scanner"), QStringLiteral("00:11:22:33:44:55")},
                         {QStringLiteral("TM-P20"), QStringLiteral("00:11:22:AA:BB:CC")}};
    // Each comparison is true for all setUp values but one, so a row turns off a single answer.
    // unavailable works the other way round and is true only for its own row.
    bluetooth->permission = setUp != u"no permission";
    bluetooth->enabled = setUp != u"off";
    bluetooth->connects = setUp != u"no connect";
    bluetooth->staysConnected = setUp != u"drops";
    bluetooth->writes = setUp != u"no write";
    bluetooth->unavailable = setUp == u"unavailable";
    if (setUp == u"none paired") {
        bluetooth->paired.clear();
    }
    store(bluetoothPrinter(configuredMac, name));

    const QByteArray ticket("\x1b@ticket", 8);
    QCOMPARE(failureOf(ThermalPrinterService(quickOptions(bluetooth)).printTicket(ticket)), expected);
    QCOMPARE(bluetooth->calls, calls);
    // After a failure nothing may count as written, even in the row where write was called and
    // answered false.
    QCOMPARE(bluetooth->written, expected.isEmpty() ? ticket : QByteArray());
}

void TestThermalPrinterService::bluetoothPausesOnTheClock() {
    // Time moves only when the test calls advance(), so the pauses can be checked to the
    // millisecond without waiting for them.
    ManualClock clock;
    auto bluetooth = std::make_shared<ScriptedBluetooth>();
    bluetooth->paired = {{QStringLiteral("TM-P20"), QStringLiteral("00:11:22:AA:BB:CC")}};
    store(bluetoothPrinter(QStringLiteral("00:11:22:AA:BB:CC")));
    ThermalPrinterService::Options options;  // the printer's own pauses
    options.bluetooth = bluetooth;

    bool done = false;
    QString failure;
    // The print is not awaited here, because its pauses end only when this function advances the
    // clock. It runs on its own and reports through done and failure.
    track(ThermalPrinterService(options).printTicket(QByteArray("t")), &done, &failure);
    // Waits until the print has reached its first pause. Advancing before that timer exists would
    // not count towards it.
    QTRY_COMPARE(clock.nextTimeout(), std::optional(500ms));
    QCOMPARE(bluetooth->calls, (QStringList{"permission", "enabled", "disconnect"}));

    // The printer is looked for only once the link has settled.
    clock.advance(499ms);
    // One millisecond short of the 500, the list of paired devices has not been asked for, so
    // there are still three calls.
    QCOMPARE(bluetooth->calls.size(), 3);
    clock.advance(1ms);
    // The second pause starts only after the write, so once its timer is there the bytes must
    // already be in written.
    QTRY_COMPARE(clock.nextTimeout(), std::optional(1200ms));
    QCOMPARE(bluetooth->written, QByteArray("t"));
    QVERIFY(!done);

    // The link closes after the printer has had time to take the bytes.
    clock.advance(1199ms);
    // Closing too early could cut the ticket short, so the print may not report its end one
    // millisecond before the 1200 are over.
    QVERIFY(!done);
    clock.advance(1ms);
    QTRY_VERIFY(done);
    QCOMPARE(failure, QString());
    QCOMPARE(bluetooth->calls.last(), QStringLiteral("disconnect"));
}

void TestThermalPrinterService::computerWithoutBluetooth() {
    // This machine has no adapter: the computer's own Bluetooth says so, and a print to
    // a Bluetooth printer fails with it.
    QVERIFY(!QtBluetoothPrinterLink::hasAdapter());
    QtBluetoothPrinterLink link;
    // Asking the real link directly must give the exception type that the scripted link throws, so
    // the tests with the script stand for what happens here.
    QVERIFY_THROWS_EXCEPTION(BluetoothUnavailableError, TestSupport::waitFor(link.pairedDevices()));
    // Closing without an adapter must finish without an exception, which would otherwise end the
    // test here.
    TestSupport::waitFor(link.disconnect());

    store(bluetoothPrinter(QStringLiteral("00:11:22:AA:BB:CC")));
    ThermalPrinterService::Options options = quickOptions();
    // With no link given, the service has to use the computer's own Bluetooth, which is what this
    // print is meant to reach.
    options.bluetooth.reset();
    const QString failure = failureOf(ThermalPrinterService(options).printTextLines({QStringLiteral("x")}));
    // Only the beginning is compared, because the reason that follows depends on the system.
    QVERIFY2(failure.startsWith(QStringLiteral("O Bluetooth não está disponível neste computador")),
             qPrintable(failure));
}

// Starts a QCoreApplication without a graphical interface, which is enough for sockets and timers.
// The moc file is included below because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestThermalPrinterService)
#include "tst_thermal_printer_service.moc"
