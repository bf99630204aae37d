/*
 * Takes one print from the stored settings to the printer. The print methods hand over to static
 * coroutines that load the configuration anew, obtain the ticket bytes and pass them to
 * connectAndWrite, which chooses the network or the Bluetooth path. The Bluetooth path runs its
 * steps in a fixed order, from the permission check to the wait after writing, and then closes the
 * link. Options and data travel by value, so a running print does not read the service object.
 */
#include "pos/services/output/thermal_printer_service.h"

#include <QCoro/QCoroSignal>
#include <exception>
#include <tuple>
#include <utility>

#include "pos/services/config/config_service.h"
#include "pos/services/output/bluetooth_printer_link.h"
#include "pos/services/output/pos_fiscal_text_settings.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/output/qt_bluetooth_printer_link.h"
#include "pos/services/output/thermal_invoice_ticket.h"
#include "pos/services/output/thermal_printer_error.h"
#include "pos/services/output/thermal_text_ticket.h"
#include "services/base/norvane_log.h"
#include "services/clock_timer.h"

namespace {

const QString notConfiguredText = QStringLiteral("Configure a impressora antes de imprimir.");
const QString permissionText = QStringLiteral(
    "Permissao Bluetooth nao autorizada. Autorize o acesso do programa ao Bluetooth nas definicoes do "
    "sistema.");
const QString bluetoothOffText = QStringLiteral("Bluetooth desligado. Ative o Bluetooth e tente novamente.");
const QString notActiveText = QStringLiteral("A conexao Bluetooth nao ficou ativa apos conectar.");
const QString notWrittenText = QStringLiteral("A conexao abriu, mas o envio dos bytes ESC/POS falhou.");

// A blank reason leaves the brackets out; " no adapter " is trimmed and gives "... neste
// computador (no adapter). Ligue um adaptador ...".
QString unavailableText(const QString& reason) {
    QString text = QStringLiteral("O Bluetooth não está disponível neste computador");
    if (!reason.trimmed().isEmpty()) {
        text += QStringLiteral(" (") + reason.trimmed() + QLatin1Char(')');
    }
    return text + QStringLiteral(". Ligue um adaptador Bluetooth ou use uma impressora de rede.");
}

QCoro::Task<void> pause(std::chrono::milliseconds duration) {
    // With a zero or negative duration no timer is made and the caller goes straight on, so
    // options of 0 ms remove the waits.
    if (duration.count() <= 0) {
        co_return;
    }
    ClockTimer timer;
    timer.setSingleShot(true);
    // The wait is set up before the timer starts, so that the timeout is not emitted with nothing
    // waiting for it.
    QCoro::Task<std::tuple<>> elapsed = qCoro(&timer, &ClockTimer::timeout);
    timer.start(duration);
    co_await std::move(elapsed);
}

// Without a link in the options each call makes a new one, so a print must call this once and use
// the same link for its steps and for the closing disconnect.
std::shared_ptr<BluetoothPrinterLink> linkOf(const ThermalPrinterService::Options& options) {
    return options.bluetooth ? options.bluetooth : std::make_shared<QtBluetoothPrinterLink>();
}

// The steps of one Bluetooth print, before the closing disconnect.
QCoro::Task<void> bluetoothSteps(std::shared_ptr<BluetoothPrinterLink> link, QByteArray bytes,
                                 ThermalPrinterConfig config, ThermalPrinterService::Options options) {
    // Permission and adapter state are asked before the link is used, so that each of these
    // obstacles gets its own message instead of a general connection failure.
    QCoro::Task<bool> asking = link->hasPermission();
    if (!co_await std::move(asking)) {
        throw ThermalPrinterError(permissionText);
    }
    QCoro::Task<bool> checking = link->isEnabled();
    if (!co_await std::move(checking)) {
        throw ThermalPrinterError(bluetoothOffText);
    }
    // The link is disconnected before the search and the connection, so that the print starts from
    // a closed link; the settle pause, 500 ms by default, comes between the two.
    QCoro::Task<void> disconnecting = link->disconnect();
    co_await std::move(disconnecting);
    QCoro::Task<void> settling = pause(options.bluetoothSettle);
    co_await std::move(settling);

    // From here on the address is the one the system lists, which may differ from config.mac in
    // case and separators. An unpaired printer ends the print here, before any connection is
    // tried.
    QCoro::Task<QString> finding = ThermalPrinterService::findPairedPrinterMac(link, config.mac);
    const QString mac = co_await std::move(finding);
    QCoro::Task<bool> connecting = link->connectTo(mac);
    if (!co_await std::move(connecting)) {
        throw ThermalPrinterError(QStringLiteral("Nao foi possivel conectar na impressora %1 (%2). Verifique se "
                                                 "ela esta ligada, pareada e sem outro app conectado.")
                                      .arg(config.bluetoothName, mac));
    }
    // A successful connectTo is not taken as proof: the link must also report itself connected
    // before the ticket is written.
    QCoro::Task<bool> asked = link->isConnected();
    if (!co_await std::move(asked)) {
        throw ThermalPrinterError(notActiveText);
    }
    QCoro::Task<bool> writing = link->write(std::move(bytes));
    if (!co_await std::move(writing)) {
        throw ThermalPrinterError(notWrittenText);
    }
    // writeBluetooth disconnects as soon as these steps end, so the link is held open for the
    // drain time, 1200 ms by default, to let written bytes reach the printer.
    QCoro::Task<void> draining = pause(options.bluetoothDrain);
    co_await std::move(draining);
}

}  // namespace

ThermalPrinterConfig ThermalPrinterConfig::fromAppConfig(const std::optional<AppConfig>& config) {
    // The empty record is tested first, because the other two tests read through it. Returning
    // normally therefore also proves to the caller that the record exists.
    if (!config || !config->isComplete() || !config->isPrinterConfigured()) {
        throw ThermalPrinterError(notConfiguredText);
    }
    ThermalPrinterConfig printer;
    printer.address = config->printerIp.value_or(QString()).trimmed();
    printer.type = config->printerType;
    // The substitute name is for an absent name only; a name that is present but blank becomes an
    // empty text.
    printer.bluetoothName = config->bluetoothPrinterName ? config->bluetoothPrinterName->trimmed()
                                                         : QStringLiteral("Bluetooth");
    printer.mac = config->bluetoothPrinterMac.value_or(QString()).trimmed();
    printer.paperSize = config->printerPaperSize;
    return printer;
}

ThermalPrinterService::ThermalPrinterService() = default;

ThermalPrinterService::ThermalPrinterService(Options options) : m_options(std::move(options)) {}

QCoro::Task<ThermalPrinterConfig> ThermalPrinterService::loadPrinterConfig() {
    QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
    const std::optional<AppConfig> stored = co_await std::move(loading);
    co_return ThermalPrinterConfig::fromAppConfig(stored);
}

// This is no coroutine itself: it copies m_options into the static one and returns that task, so
// the running print holds no pointer to this object.
QCoro::Task<void> ThermalPrinterService::printTicket(QByteArray ticket) const {
    return printBytes(std::move(ticket), m_options, false, {});
}

QCoro::Task<void> ThermalPrinterService::printInvoice(PosInvoice invoice, PosDocumentLanguage language,
                                                      std::optional<PrinterPaperSize> paper) const {
    return printDocument(std::move(invoice), language, paper, m_options);
}

QCoro::Task<void> ThermalPrinterService::printDocument(PosInvoice invoice, PosDocumentLanguage language,
                                                       std::optional<PrinterPaperSize> paper, Options options) {
    // The check comes before the configuration is read, so a refused document fails as such even
    // when no printer is configured.
    PosInvoicePortugalTextFormatter::validateFiscalPrint(invoice);
    QCoro::Task<std::optional<AppConfig>> loading = ConfigService::load();
    const std::optional<AppConfig> stored = co_await std::move(loading);
    // This throws when nothing is stored, which is why stored can be read without a test in the
    // next step.
    const ThermalPrinterConfig config = ThermalPrinterConfig::fromAppConfig(stored);
    const PosFiscalTextSettings settings{stored->softwareCertificateNumber, stored->ticketClosingLine};
    // A paper given by the caller overrides the configured one for the layout of this ticket; with
    // none, config.paperSize decides.
    QByteArray ticket = ThermalInvoiceTicket::build(invoice, paper.value_or(config.paperSize), language, settings);
    QCoro::Task<void> sending = connectAndWrite(std::move(ticket), config, std::move(options));
    co_await std::move(sending);
}

// The lines travel unbuilt, with an empty byte array and the text flag set; printBytes makes the
// ticket from them.
QCoro::Task<void> ThermalPrinterService::printTextLines(QStringList lines) const {
    return printBytes({}, m_options, true, std::move(lines));
}

QCoro::Task<int> ThermalPrinterService::configuredTextLineWidth() const {
    QCoro::Task<ThermalPrinterConfig> loading = loadPrinterConfig();
    const ThermalPrinterConfig config = co_await std::move(loading);
    co_return ThermalTextTicket::lineWidth(config.paperSize);
}

QCoro::Task<void> ThermalPrinterService::printBytes(QByteArray bytes, Options options, bool textTicket,
                                                    QStringList lines) {
    QCoro::Task<ThermalPrinterConfig> loading = loadPrinterConfig();
    const ThermalPrinterConfig config = co_await std::move(loading);
    // For a text ticket the bytes passed in are replaced by those built from the lines. This
    // happens after the settings were loaded, so a missing printer is reported before any ticket
    // is built.
    if (textTicket) {
        bytes = ThermalTextTicket::build(lines);
    }
    QCoro::Task<void> sending = connectAndWrite(std::move(bytes), config, std::move(options));
    co_await std::move(sending);
}

QCoro::Task<void> ThermalPrinterService::connectAndWrite(QByteArray bytes, ThermalPrinterConfig config,
                                                         Options options) {
    // Only the ip type goes to the network; every other printer type takes the Bluetooth path. The
    // function returns the task of the chosen transport without awaiting it.
    if (config.type == PrinterType::ip) {
        return PosNetworkPrinter::write(config.address, std::move(bytes), options.network);
    }
    return writeBluetooth(std::move(bytes), std::move(config), std::move(options));
}

QCoro::Task<void> ThermalPrinterService::writeBluetooth(QByteArray bytes, ThermalPrinterConfig config,
                                                        Options options) {
    const std::shared_ptr<BluetoothPrinterLink> link = linkOf(options);
    // A failure is kept here instead of being handled in the catch block, because C++ does not
    // allow co_await inside a handler and the disconnect has to be awaited before the failure is
    // thrown on.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> steps = bluetoothSteps(link, std::move(bytes), config, options);
        co_await std::move(steps);
    } catch (const BluetoothUnavailableError& error) {
        // The link's own exception is turned into the type that callers show to the user; other
        // exceptions are kept unchanged by the next handler.
        failure = std::make_exception_ptr(ThermalPrinterError(unavailableText(error.reason())));
    } catch (...) {
        failure = std::current_exception();
    }
    // The link is closed whatever happened; without Bluetooth there is nothing to close,
    // and the outcome of the steps stands.
    try {
        QCoro::Task<void> disconnecting = link->disconnect();
        co_await std::move(disconnecting);
    } catch (const BluetoothUnavailableError&) {
        qCDebug(lcOutput).noquote() << "printer link not closed:" << NorvaneLog::currentFailure();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Makes two spellings comparable: "0a:1b" and "0A-1B" both become "0A1B". Other characters, spaces
// included, stay and would prevent a match.
QString ThermalPrinterService::normalizeMac(const QString& mac) {
    QString normalized = mac;
    normalized.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return normalized.toUpper();
}

QCoro::Task<QString> ThermalPrinterService::findPairedPrinterMac(std::shared_ptr<BluetoothPrinterLink> link,
                                                                 QString mac) {
    QCoro::Task<QList<PairedBluetoothDevice>> listing = link->pairedDevices();
    const QList<PairedBluetoothDevice> devices = co_await std::move(listing);
    const QString wanted = normalizeMac(mac);
    for (const PairedBluetoothDevice& device : devices) {
        // Both sides are normalised for the comparison only; the first matching device wins and
        // its address is returned unnormalised.
        if (normalizeMac(device.mac) == wanted) {
            co_return device.mac;
        }
    }
    QStringList paired;
    for (const PairedBluetoothDevice& device : devices) {
        // The two texts are filled in by one arg() call, so a device name that happens to contain
        // "%2" is shown as it is and not replaced by the address.
        paired.append(QStringLiteral("%1 (%2)").arg(device.name, device.mac));
    }
    throw ThermalPrinterError(QStringLiteral("Impressora configurada (%1) nao encontrada nos dispositivos "
                                             "pareados. Pareados: %2.")
                                  .arg(mac, paired.isEmpty() ? QStringLiteral("nenhum") : paired.join(u", ")));
}
