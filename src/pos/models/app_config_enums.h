#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The enumerations of the device configuration. Each one is stored under the name of its
// member, spelled as here; the members are declared in the order the configuration screen
// lists them.

// How the thermal printer is reached.
enum class PrinterType { bluetooth, ip };
// Paper width of the thermal printer and of the document preview.
enum class PrinterPaperSize { mm58, mm80 };
// The kind of point-of-sale terminal, which decides the flow of the till.
enum class PosTerminal { mesaZero, restaurante, restaurante2, balcao, varejo };
enum class AiMode { disabled, app7 };
enum class AiModelProfile { rapido, medio, lento };
// The speech resource of the assistant.
enum class AiResource { openai, googleSpeech, iar };
enum class VoiceInputMode { button, conversation };
enum class ResponseMode { voiceAndText, textOnly };
// The country of the demo access.
enum class TestCountry { automatic, portugal, brazil };
enum class BiometricLoginMode { automatic, button };
enum class ScaleParity { none, odd, even };
enum class ScaleProtocol {
    genericAsciiStable,
    genericAsciiRequest,
    toledoPrix,
    urano,
    filizola,
    cas,
    epelsa,
    dibal,
    bizerba,
    mettlerToledo,
    averyBerkel
};

// The stored name of a member.
QString nameOf(PrinterType value);
QString nameOf(PrinterPaperSize value);
QString nameOf(PosTerminal value);
QString nameOf(AiMode value);
QString nameOf(AiModelProfile value);
QString nameOf(AiResource value);
QString nameOf(VoiceInputMode value);
QString nameOf(ResponseMode value);
QString nameOf(TestCountry value);
QString nameOf(BiometricLoginMode value);
QString nameOf(ScaleParity value);
QString nameOf(ScaleProtocol value);

// Every member of an enumeration, in declaration order.
template <typename E>
const QList<E>& membersOf();

template <>
const QList<PrinterType>& membersOf<PrinterType>();
template <>
const QList<PrinterPaperSize>& membersOf<PrinterPaperSize>();
template <>
const QList<PosTerminal>& membersOf<PosTerminal>();
template <>
const QList<AiMode>& membersOf<AiMode>();
template <>
const QList<AiModelProfile>& membersOf<AiModelProfile>();
template <>
const QList<AiResource>& membersOf<AiResource>();
template <>
const QList<VoiceInputMode>& membersOf<VoiceInputMode>();
template <>
const QList<ResponseMode>& membersOf<ResponseMode>();
template <>
const QList<TestCountry>& membersOf<TestCountry>();
template <>
const QList<BiometricLoginMode>& membersOf<BiometricLoginMode>();
template <>
const QList<ScaleParity>& membersOf<ScaleParity>();
template <>
const QList<ScaleProtocol>& membersOf<ScaleProtocol>();

// The member whose name is exactly `name`, or none.
template <typename E>
std::optional<E> memberNamed(const QString& name) {
    for (const E member : membersOf<E>()) {
        if (nameOf(member) == name) {
            return member;
        }
    }
    return std::nullopt;
}

// Readers of stored values. A value that is not a text naming a member exactly gives the
// enumeration's default; the exceptions are noted.
PrinterType readPrinterType(const QJsonValue& value);            // bluetooth
PrinterPaperSize readPrinterPaperSize(const QJsonValue& value);  // mm58
// restaurante; "stock" and "vendedor", names of older versions, read as mesaZero.
PosTerminal readPosTerminal(const QJsonValue& value);
AiMode readAiMode(const QJsonValue& value);                  // app7
AiModelProfile readAiModelProfile(const QJsonValue& value);  // rapido
// googleSpeech; the name is matched trimmed and regardless of letter case.
AiResource readAiResource(const QJsonValue& value);
VoiceInputMode readVoiceInputMode(const QJsonValue& value);          // button
ResponseMode readResponseMode(const QJsonValue& value);              // voiceAndText
TestCountry readTestCountry(const QJsonValue& value);                // automatic
BiometricLoginMode readBiometricLoginMode(const QJsonValue& value);  // button
ScaleParity readScaleParity(const QJsonValue& value);                // none
ScaleProtocol readScaleProtocol(const QJsonValue& value);            // genericAsciiStable

// Helpers for the JSON of the configuration record.
namespace ConfigJson {

// The text form of a value: a text as it is, true/false and numbers as JSON writes them,
// arrays and objects as compact JSON; none for null and for an absent value.
std::optional<QString> textOf(const QJsonValue& value);

// One value as compact JSON text (texts quoted and escaped).
QByteArray valueText(const QJsonValue& value);

// A JSON object written with its members in the given order; each member's value is
// already JSON text (from valueText or another objectText).
QByteArray objectText(const QList<std::pair<QString, QByteArray>>& members);

}  // namespace ConfigJson
