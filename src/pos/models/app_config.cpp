/*
 * Reads the device configuration from a JSON object, writes it back as JSON text, and answers
 * which address is active and whether the printer has one. fromJson builds a list of at least one
 * address and copies the active entry into server, useHttps and activeApiId. Writing makes the
 * choice anew through activeApi and normalizedApiConfigurations, so server and useHttps decide the
 * address only when no entry in the list is usable. A new field needs a line in both fromJson and
 * toJsonText; toJson follows by itself, since it parses that text.
 */
#include "pos/models/app_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>
#include <limits>

#include "pos/models/locale/pos_locale.h"

namespace {

using Members = QList<std::pair<QString, QByteArray>>;

// Only a JSON boolean counts: the text "false" and the number 0 both give the fallback.
bool booleanOr(const QJsonValue& value, bool fallback) { return value.isBool() ? value.toBool() : fallback; }

// The text form, untrimmed; none when absent or null.
std::optional<QString> optionalText(const QJsonValue& value) { return ConfigJson::textOf(value); }

// The text form, trimmed; none when absent or blank.
std::optional<QString> nonBlankText(const QJsonValue& value) {
    const QString text = ConfigJson::textOf(value).value_or(QString()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

int baudRateOf(const QJsonValue& value) {
    constexpr int fallback = 9600;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast because converting a double outside the range of int
        // is undefined behaviour. A number with a fraction is not cut to a whole one but goes on
        // to the text reading below.
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    bool ok = false;
    // This serves speeds stored as text, such as "19200". An absent value becomes an empty text,
    // which toInt refuses, so the result is 9600.
    const int parsed = ConfigJson::textOf(value).value_or(QString()).toInt(&ok);
    return ok ? parsed : fallback;
}

// The texts of an array, in order; anything else in it is skipped.
QStringList textLines(const QJsonValue& value) {
    QStringList lines;
    // toArray gives an empty array for a value that is no array, so such a value yields no lines.
    for (const QJsonValue& line : value.toArray()) {
        if (line.isString()) {
            lines.append(line.toString());
        }
    }
    return lines;
}

QList<ApiConfiguration> readAddressList(const QJsonObject& object) {
    QList<ApiConfiguration> entries;
    const QJsonValue list = object.value(QStringLiteral("apiConfigurations"));
    if (list.isArray()) {
        for (const QJsonValue& element : list.toArray()) {
            if (!element.isObject()) {
                continue;
            }
            // An entry that names no server is dropped here, before fromJson would give it
            // the default host.
            const QJsonObject stored = element.toObject();
            // serverOfUrl is asked because it reads the address as fromJson will, but leaves the
            // server empty where fromJson would fill it in.
            if (!ApiConfiguration::serverOfUrl(ApiConfiguration::storedAddress(stored)).isEmpty()) {
                entries.append(ApiConfiguration::fromJson(stored));
            }
        }
    }
    // One usable entry is enough for the address at the top of the record to be ignored. Otherwise
    // that address makes the only entry, with the default host if it is blank too, so the list
    // returned always has a first element.
    if (!entries.isEmpty()) {
        return entries;
    }
    // The single-entry form of older records.
    return {ApiConfiguration::fromUrl(ApiConfiguration::storedAddress(object), QStringLiteral("POS"),
                                      booleanOr(object.value(QStringLiteral("useHttps")), true),
                                      QStringLiteral("api_1"))};
}

QByteArray text(const QString& value) { return ConfigJson::valueText(value); }

// A missing value is written as null rather than left out, so the key stays in the record;
// optionalText and nonBlankText read null back as missing.
QByteArray text(const std::optional<QString>& value) {
    return value ? ConfigJson::valueText(*value) : QByteArrayLiteral("null");
}

// A string literal handed to text would choose this overload, because a pointer converts to bool
// ahead of any conversion to QString. Texts have to arrive as QString.
QByteArray text(bool value) { return ConfigJson::valueText(value); }

template <typename E>
QByteArray name(E value) {
    // nameOf is looked up by the type of the enum, so an enum written through here needs an
    // overload of it. Its names are what fromJson has to read back, and changing one affects
    // records already stored.
    return ConfigJson::valueText(nameOf(value));
}

}  // namespace

QString AppConfig::defaultSoftwareCertificateNumber() { return QStringLiteral("0000/AT"); }

QList<ApiConfiguration> AppConfig::normalizedApiConfigurations() const {
    QList<ApiConfiguration> usable;
    for (const ApiConfiguration& entry : apiConfigurations) {
        if (!entry.normalizedServer().isEmpty()) {
            usable.append(entry.normalized());
        }
    }
    if (usable.isEmpty()) {
        // The values follow the member order of ApiConfiguration: id, description, server,
        // useHttps. The server may normalise to nothing here; the entry is added all the same, and
        // isComplete then reports false.
        usable.append(
            ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("POS"), server, useHttps}.normalized());
    }
    return usable;
}

ApiConfiguration AppConfig::activeApi() const {
    const QList<ApiConfiguration> usable = normalizedApiConfigurations();
    const QString wanted = activeApiId.value_or(QString()).trimmed();
    if (!wanted.isEmpty()) {
        // The ids in usable are trimmed already, so trimming the wanted one makes both sides
        // comparable. With a duplicate id the first entry in the list wins.
        for (const ApiConfiguration& entry : usable) {
            if (entry.id == wanted) {
                return entry;
            }
        }
    }
    // first() needs a list that is not empty, which normalizedApiConfigurations ensures with its
    // fallback entry.
    return usable.first();
}

QString AppConfig::apiUrl() const { return activeApi().apiUrl(); }

QString AppConfig::normalizedConfiguredLocale() const {
    return PosLocaleCatalog::normalizeConfiguredCode(speechLocale);
}

// This turns false only when no saved entry has a usable server and the server field is blank
// after normalising as well.
bool AppConfig::isComplete() const { return !activeApi().normalizedServer().trimmed().isEmpty(); }

bool AppConfig::isPrinterConfigured() const {
    // Only the address that belongs to the chosen type counts: a Bluetooth printer with nothing
    // but printerIp set is not configured. Both branches are members, so the reference binds to
    // the field without a copy.
    const std::optional<QString>& address =
        printerType == PrinterType::bluetooth ? bluetoothPrinterMac : printerIp;
    return address && !address->trimmed().isEmpty();
}

AppConfig AppConfig::copyWith(const std::optional<QString>& activeApiId,
                              const QList<ApiConfiguration>& apiConfigurations, const QString& server,
                              TestCountry testCountry) const {
    AppConfig copy = *this;
    // The values are stored as given and not matched with one another, so the caller has to pass a
    // server that belongs to the active entry.
    copy.activeApiId = activeApiId;
    copy.apiConfigurations = apiConfigurations;
    copy.server = server;
    copy.testCountry = testCountry;
    // This sets the record's own flag only. The entries in the list keep theirs, so an active
    // entry with HTTPS off still gives an http address in apiUrl.
    copy.useHttps = true;
    copy.speechLocale = normalizedConfiguredLocale();
    return copy;
}

AppConfig AppConfig::fromJson(const QJsonObject& object) {
    // A missing key comes out as an undefined value and not as an error, so the lines below need
    // no test for it. The lambda holds object by reference and must not outlive this call.
    const auto value = [&object](const char* key) { return object.value(QLatin1StringView(key)); };

    AppConfig config;
    config.apiConfigurations = readAddressList(object);
    const std::optional<QString> wantedId = ConfigJson::textOf(value("activeApiId"));
    // The list has at least one entry, because readAddressList falls back to a single one. That
    // first entry stays active when no id matches.
    ApiConfiguration active = config.apiConfigurations.first();
    for (const ApiConfiguration& entry : config.apiConfigurations) {
        if (wantedId && entry.id == *wantedId) {
            active = entry;
            break;
        }
    }
    // From here the three fields describe the same entry. A stored id that names none is replaced:
    // "api_3" with a list of "api_1" and "api_2" becomes "api_1".
    config.activeApiId = active.id;
    config.server = active.server;
    config.useHttps = active.useHttps;

    config.showUpdates = booleanOr(value("showUpdates"), true);
    config.allowBiometricLogin = booleanOr(value("allowBiometricLogin"), true);
    config.biometricLoginMode = readBiometricLoginMode(value("biometricLoginMode"));
    config.testCountry = readTestCountry(value("testCountry"));
    config.printerType = readPrinterType(value("printerType"));
    config.printerPaperSize = readPrinterPaperSize(value("printerPaperSize"));
    // The printer texts keep their blanks, and a blank one stays a present value;
    // isPrinterConfigured trims before it judges them.
    config.bluetoothPrinterName = optionalText(value("bluetoothPrinterName"));
    config.bluetoothPrinterMac = optionalText(value("bluetoothPrinterMac"));
    config.printerIp = optionalText(value("printerIp"));
    config.terminal = readPosTerminal(value("terminal"));
    config.aiMode = readAiMode(value("aiMode"));
    config.aiModelProfile = readAiModelProfile(value("aiModelProfile"));
    // An absent language reaches the catalogue as an empty text, so the catalogue decides which
    // code stands for it.
    config.speechLocale = PosLocaleCatalog::normalizeConfiguredCode(
        ConfigJson::textOf(value("speechLocale")).value_or(QString()));
    config.aiResource = readAiResource(value("aiResource"));
    config.inputMode = readVoiceInputMode(value("inputMode"));
    config.responseMode = readResponseMode(value("responseMode"));
    // A blank voice name or locale is read as none, so later code need not tell blank from
    // missing.
    config.ttsVoiceName = nonBlankText(value("ttsVoiceName"));
    config.ttsVoiceLocale = nonBlankText(value("ttsVoiceLocale"));
    config.scaleComPort = ConfigJson::textOf(value("scaleComPort")).value_or(QString());
    config.scaleBaudRate = baudRateOf(value("scaleBaudRate"));
    config.scaleParity = readScaleParity(value("scaleParity"));
    config.scaleProtocol = readScaleProtocol(value("scaleProtocol"));
    config.softwareCertificateNumber =
        nonBlankText(value("softwareCertificateNumber")).value_or(defaultSoftwareCertificateNumber());
    config.ticketClosingLine = ConfigJson::textOf(value("ticketClosingLine")).value_or(QString());
    config.documentClosingLine = ConfigJson::textOf(value("documentClosingLine")).value_or(QString());
    config.documentEmailFooter = textLines(value("documentEmailFooter"));
    return config;
}

// Going through the text keeps a single list of members for both forms, at the price of a parse.
QJsonObject AppConfig::toJson() const { return QJsonDocument::fromJson(toJsonText()).object(); }

QByteArray AppConfig::toJsonText() const {
    // The active entry and the list below come from the same usable entries, so the id written
    // under "activeApiId" names an entry of the written list even when the field itself names
    // none.
    const ApiConfiguration active = activeApi();
    QByteArray entries = QByteArrayLiteral("[");
    for (const ApiConfiguration& entry : normalizedApiConfigurations()) {
        // The size is 1 while only the opening bracket is there, so the comma is put before the
        // second entry and later ones, never before the first.
        if (entries.size() > 1) {
            entries += ',';
        }
        entries += entry.toJsonText();
    }
    entries += ']';

    // The values are finished JSON text, which is why entries goes in as it is while plain values
    // pass through text, name or valueText first. A bare QString here would lack its quotes and
    // escapes.
    const Members members = {
        {QStringLiteral("apiUrl"), text(active.apiUrl())},
        {QStringLiteral("server"), text(active.normalizedServer())},
        {QStringLiteral("useHttps"), text(active.useHttps)},
        {QStringLiteral("showUpdates"), text(showUpdates)},
        {QStringLiteral("allowBiometricLogin"), text(allowBiometricLogin)},
        {QStringLiteral("biometricLoginMode"), name(biometricLoginMode)},
        {QStringLiteral("testCountry"), name(testCountry)},
        {QStringLiteral("apiConfigurations"), entries},
        {QStringLiteral("activeApiId"), text(active.id)},
        {QStringLiteral("printerType"), name(printerType)},
        {QStringLiteral("printerPaperSize"), name(printerPaperSize)},
        {QStringLiteral("bluetoothPrinterName"), text(bluetoothPrinterName)},
        {QStringLiteral("bluetoothPrinterMac"), text(bluetoothPrinterMac)},
        {QStringLiteral("printerIp"), text(printerIp)},
        {QStringLiteral("terminal"), name(terminal)},
        {QStringLiteral("aiMode"), name(aiMode)},
        {QStringLiteral("aiModelProfile"), name(aiModelProfile)},
        {QStringLiteral("speechLocale"), text(normalizedConfiguredLocale())},
        {QStringLiteral("aiResource"), name(aiResource)},
        {QStringLiteral("inputMode"), name(inputMode)},
        {QStringLiteral("responseMode"), name(responseMode)},
        {QStringLiteral("ttsVoiceName"), text(ttsVoiceName)},
        {QStringLiteral("ttsVoiceLocale"), text(ttsVoiceLocale)},
        {QStringLiteral("scaleComPort"), text(scaleComPort)},
        {QStringLiteral("scaleBaudRate"), ConfigJson::valueText(scaleBaudRate)},
        {QStringLiteral("scaleParity"), name(scaleParity)},
        {QStringLiteral("scaleProtocol"), name(scaleProtocol)},
        {QStringLiteral("softwareCertificateNumber"), text(softwareCertificateNumber)},
        {QStringLiteral("ticketClosingLine"), text(ticketClosingLine)},
        {QStringLiteral("documentClosingLine"), text(documentClosingLine)},
        {QStringLiteral("documentEmailFooter"), ConfigJson::valueText(QJsonArray::fromStringList(documentEmailFooter))},
    };
    return ConfigJson::objectText(members);
}
