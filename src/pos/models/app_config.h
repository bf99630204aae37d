#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "pos/models/api_configuration.h"
#include "pos/models/app_config_enums.h"
#include "services/base/norvane_config.h"

// The device configuration: the saved back-office addresses with the active one, the
// printer, the kind of terminal, the language, the voice and assistant settings and the
// scale. Kept as JSON text under "app_config" and read and written by ConfigService.
// Reading never fails: every unreadable field takes its default.
struct AppConfig {
    QString server = NorvaneConfig::defaultHost();  // server of the active entry
    bool useHttps = true;                           // HTTPS flag of the active entry
    bool showUpdates = true;
    bool allowBiometricLogin = true;
    BiometricLoginMode biometricLoginMode = BiometricLoginMode::button;
    TestCountry testCountry = TestCountry::automatic;
    QList<ApiConfiguration> apiConfigurations;
    std::optional<QString> activeApiId;
    PrinterType printerType = PrinterType::bluetooth;
    PrinterPaperSize printerPaperSize = PrinterPaperSize::mm58;
    std::optional<QString> bluetoothPrinterName;
    std::optional<QString> bluetoothPrinterMac;
    std::optional<QString> printerIp;
    PosTerminal terminal = PosTerminal::restaurante;
    AiMode aiMode = AiMode::app7;
    AiModelProfile aiModelProfile = AiModelProfile::rapido;
    QString speechLocale = QStringLiteral("pt-PT");  // catalogue code of the interface and voice
    AiResource aiResource = AiResource::googleSpeech;
    VoiceInputMode inputMode = VoiceInputMode::button;
    ResponseMode responseMode = ResponseMode::voiceAndText;
    std::optional<QString> ttsVoiceName;
    std::optional<QString> ttsVoiceLocale;
    QString scaleComPort;
    int scaleBaudRate = 9600;
    ScaleParity scaleParity = ScaleParity::none;
    ScaleProtocol scaleProtocol = ScaleProtocol::genericAsciiStable;
    // The document output: the software's certificate number as the tax authority writes
    // it (digits, "/AT"), printed in the certification line of every fiscal document; the
    // closing line of the thermal ticket; the closing line of the on-screen paper and the
    // PDF; the lines of the promotional footer of document e-mails.
    QString softwareCertificateNumber = defaultSoftwareCertificateNumber();
    QString ticketClosingLine;
    QString documentClosingLine;
    QStringList documentEmailFooter;

    // The certificate number of this installation when none is stored.
    static QString defaultSoftwareCertificateNumber();

    // The entries whose server is usable, normalised, in list order; when none is, one
    // entry "api_1" / "POS" made of `server` and `useHttps`. Never empty.
    QList<ApiConfiguration> normalizedApiConfigurations() const;
    // The usable entry named by activeApiId (trimmed), else the first usable entry.
    ApiConfiguration activeApi() const;
    // The service URL of the active entry (may say http; the login posts to
    // ApiConnection::uri, always https).
    QString apiUrl() const;
    // speechLocale through PosLocaleCatalog::normalizeConfiguredCode.
    QString normalizedConfiguredLocale() const;
    // The active entry has a server.
    bool isComplete() const;
    // A Bluetooth printer has a hardware address, a network printer an address.
    bool isPrinterConfigured() const;

    // The record with these four values, useHttps on and speechLocale normalised; every
    // other field is kept.
    AppConfig copyWith(const std::optional<QString>& activeApiId,
                       const QList<ApiConfiguration>& apiConfigurations, const QString& server,
                       TestCountry testCountry) const;

    // Reads a stored record; see the field comments for the defaults. A certificate
    // number that is absent or blank reads as the default; the closing lines as stored
    // (none: empty); the e-mail footer from an array of texts (other values: no lines).
    static AppConfig fromJson(const QJsonObject& object);
    // The stored object: 31 keys, from the active entry and the usable entries; the four
    // of the document output come last, after the 27 that older versions wrote (they
    // read records with them, ignoring what they do not know).
    // (QJsonObject sorts its keys; toJsonText keeps the stored order.)
    QJsonObject toJson() const;
    // The stored text: the object of toJson with its keys in their stored order.
    QByteArray toJsonText() const;

    bool operator==(const AppConfig& other) const = default;
};
