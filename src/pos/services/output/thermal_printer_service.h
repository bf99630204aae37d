#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "pos/models/app_config.h"
#include "pos/models/app_config_enums.h"
#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_network_printer.h"

class BluetoothPrinterLink;

// The printer settings of one print, read from the device configuration.
struct ThermalPrinterConfig {
    QString address;        // network printer: "printerIp" trimmed, empty when absent
    PrinterType type = PrinterType::bluetooth;
    QString bluetoothName;  // "bluetoothPrinterName" trimmed; "Bluetooth" when absent
    QString mac;            // "bluetoothPrinterMac" trimmed, empty when absent
    PrinterPaperSize paperSize = PrinterPaperSize::mm58;

    // The settings of a record; a record without a back-office server or without a
    // usable printer throws ThermalPrinterError("Configure a impressora antes de imprimir.").
    static ThermalPrinterConfig fromAppConfig(const std::optional<AppConfig>& config);
};

// The one entry to thermal printing: it reads the printer settings of the device
// configuration on every call and sends a ticket to the printer, over TCP to a network
// printer or over Bluetooth to a paired one. Nothing is kept between calls; the object
// may go as soon as a call has started (each call keeps what it needs). Callers start
// one print at a time. Failures are ThermalPrinterError (and the FormatException of an
// unreadable printer address), with the text to show.
class ThermalPrinterService {
public:
    struct Options {
        PosNetworkPrinterLimits network;
        // The system's Bluetooth; none: the computer's own (QtBluetooth).
        std::shared_ptr<BluetoothPrinterLink> bluetooth;
        // Pause after the first disconnect, and after the bytes were written.
        std::chrono::milliseconds bluetoothSettle{500};
        std::chrono::milliseconds bluetoothDrain{1200};
    };

    ThermalPrinterService();
    explicit ThermalPrinterService(Options options);

    // Sends the bytes of a document ticket to the configured printer.
    QCoro::Task<void> printTicket(QByteArray ticket) const;
    // Prints a document: the fiscal check first (a document it refuses is never sent), then
    // the document ticket of `paper` (none: the configured paper) with the fiscal-text
    // settings of the device configuration (software certificate number, ticket closing
    // line).
    QCoro::Task<void> printInvoice(PosInvoice invoice, PosDocumentLanguage language,
                                   std::optional<PrinterPaperSize> paper = std::nullopt) const;
    // Prints the lines as a plain text ticket (see ThermalTextTicket).
    QCoro::Task<void> printTextLines(QStringList lines) const;
    // The characters a line of the configured paper holds (48 on 80 mm, 42 otherwise);
    // fails as a print does when no printer is configured.
    QCoro::Task<int> configuredTextLineWidth() const;

    // The settings of the stored configuration.
    static QCoro::Task<ThermalPrinterConfig> loadPrinterConfig();
    // Sends the bytes over the transport the settings name.
    static QCoro::Task<void> connectAndWrite(QByteArray bytes, ThermalPrinterConfig config, Options options);

    // The Bluetooth print, one attempt, always ending with a disconnect.
    static QCoro::Task<void> writeBluetooth(QByteArray bytes, ThermalPrinterConfig config, Options options);
    // The MAC text of the paired device whose address is `mac` (compared without ":"
    // and "-" and regardless of case), as the system writes it.
    static QCoro::Task<QString> findPairedPrinterMac(std::shared_ptr<BluetoothPrinterLink> link, QString mac);
    static QString normalizeMac(const QString& mac);

private:
    static QCoro::Task<void> printDocument(PosInvoice invoice, PosDocumentLanguage language,
                                           std::optional<PrinterPaperSize> paper, Options options);
    static QCoro::Task<void> printBytes(QByteArray bytes, Options options, bool textTicket, QStringList lines);

    Options m_options;
};
