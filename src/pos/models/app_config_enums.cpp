/*
 * Maps each configuration enumeration to its stored name and back, and writes pieces of the
 * configuration record as JSON text. nameOf gives a member's text and membersOf lists the members;
 * memberNamed in the header joins the two by walking the list and comparing names, so a member can
 * be read back only if it stands in both. The readers take a stored value through readExact,
 * except that readPosTerminal handles two extra names first and readAiResource runs its own looser
 * match. ConfigJson is independent of the enumerations and builds its text bottom up, objectText
 * relying on valueText for its keys.
 */
#include "pos/models/app_config_enums.h"

#include <QJsonArray>
#include <QJsonDocument>

// The returned text is the stored spelling. Changing it makes values already stored under the
// former name read as the default, because memberNamed compares against this text. The switch has
// no default label, so a compiler that checks enum switches can point at a member without a case.
QString nameOf(PrinterType value) {
    switch (value) {
        case PrinterType::bluetooth:
            return QStringLiteral("bluetooth");
        case PrinterType::ip:
            return QStringLiteral("ip");
    }
    // Reached only by a value outside the declared members, such as one cast from an unrelated
    // integer; the result is then an empty text.
    return {};
}

QString nameOf(PrinterPaperSize value) {
    switch (value) {
        case PrinterPaperSize::mm58:
            return QStringLiteral("mm58");
        case PrinterPaperSize::mm80:
            return QStringLiteral("mm80");
    }
    return {};
}

// Reading and writing are not symmetric here: a stored "stock" is read as mesaZero and is written
// back as "mesaZero".
QString nameOf(PosTerminal value) {
    switch (value) {
        case PosTerminal::mesaZero:
            return QStringLiteral("mesaZero");
        case PosTerminal::restaurante:
            return QStringLiteral("restaurante");
        case PosTerminal::restaurante2:
            return QStringLiteral("restaurante2");
        case PosTerminal::balcao:
            return QStringLiteral("balcao");
        case PosTerminal::varejo:
            return QStringLiteral("varejo");
    }
    return {};
}

QString nameOf(AiMode value) {
    switch (value) {
        case AiMode::disabled:
            return QStringLiteral("disabled");
        case AiMode::app7:
            return QStringLiteral("app7");
    }
    return {};
}

QString nameOf(AiModelProfile value) {
    switch (value) {
        case AiModelProfile::rapido:
            return QStringLiteral("rapido");
        case AiModelProfile::medio:
            return QStringLiteral("medio");
        case AiModelProfile::lento:
            return QStringLiteral("lento");
    }
    return {};
}

// The mixed case of "googleSpeech" is kept when writing; readAiResource lowers both sides, so it
// does not depend on it.
QString nameOf(AiResource value) {
    switch (value) {
        case AiResource::openai:
            return QStringLiteral("openai");
        case AiResource::googleSpeech:
            return QStringLiteral("googleSpeech");
        case AiResource::iar:
            return QStringLiteral("iar");
    }
    return {};
}

QString nameOf(VoiceInputMode value) {
    switch (value) {
        case VoiceInputMode::button:
            return QStringLiteral("button");
        case VoiceInputMode::conversation:
            return QStringLiteral("conversation");
    }
    return {};
}

QString nameOf(ResponseMode value) {
    switch (value) {
        case ResponseMode::voiceAndText:
            return QStringLiteral("voiceAndText");
        case ResponseMode::textOnly:
            return QStringLiteral("textOnly");
    }
    return {};
}

QString nameOf(TestCountry value) {
    switch (value) {
        case TestCountry::automatic:
            return QStringLiteral("automatic");
        case TestCountry::portugal:
            return QStringLiteral("portugal");
        case TestCountry::brazil:
            return QStringLiteral("brazil");
    }
    return {};
}

QString nameOf(BiometricLoginMode value) {
    switch (value) {
        case BiometricLoginMode::automatic:
            return QStringLiteral("automatic");
        case BiometricLoginMode::button:
            return QStringLiteral("button");
    }
    return {};
}

QString nameOf(ScaleParity value) {
    switch (value) {
        case ScaleParity::none:
            return QStringLiteral("none");
        case ScaleParity::odd:
            return QStringLiteral("odd");
        case ScaleParity::even:
            return QStringLiteral("even");
    }
    return {};
}

// A new protocol needs a case here and an entry in membersOf<ScaleProtocol>. With the case alone
// it would be written under its name, but memberNamed would not find it and the next read would
// give genericAsciiStable.
QString nameOf(ScaleProtocol value) {
    switch (value) {
        case ScaleProtocol::genericAsciiStable:
            return QStringLiteral("genericAsciiStable");
        case ScaleProtocol::genericAsciiRequest:
            return QStringLiteral("genericAsciiRequest");
        case ScaleProtocol::toledoPrix:
            return QStringLiteral("toledoPrix");
        case ScaleProtocol::urano:
            return QStringLiteral("urano");
        case ScaleProtocol::filizola:
            return QStringLiteral("filizola");
        case ScaleProtocol::cas:
            return QStringLiteral("cas");
        case ScaleProtocol::epelsa:
            return QStringLiteral("epelsa");
        case ScaleProtocol::dibal:
            return QStringLiteral("dibal");
        case ScaleProtocol::bizerba:
            return QStringLiteral("bizerba");
        case ScaleProtocol::mettlerToledo:
            return QStringLiteral("mettlerToledo");
        case ScaleProtocol::averyBerkel:
            return QStringLiteral("averyBerkel");
    }
    return {};
}

// The list is built on the first call and shared by all later ones, so the returned reference
// stays valid after the call. The other specialisations work the same way. An entry left out still
// compiles, but its stored name then reads as the default.
template <>
const QList<PrinterType>& membersOf<PrinterType>() {
    static const QList<PrinterType> members = {PrinterType::bluetooth, PrinterType::ip};
    return members;
}

template <>
const QList<PrinterPaperSize>& membersOf<PrinterPaperSize>() {
    static const QList<PrinterPaperSize> members = {PrinterPaperSize::mm58, PrinterPaperSize::mm80};
    return members;
}

template <>
const QList<PosTerminal>& membersOf<PosTerminal>() {
    static const QList<PosTerminal> members = {PosTerminal::mesaZero, PosTerminal::restaurante,
                                               PosTerminal::restaurante2, PosTerminal::balcao,
                                               PosTerminal::varejo};
    return members;
}

template <>
const QList<AiMode>& membersOf<AiMode>() {
    static const QList<AiMode> members = {AiMode::disabled, AiMode::app7};
    return members;
}

template <>
const QList<AiModelProfile>& membersOf<AiModelProfile>() {
    static const QList<AiModelProfile> members = {AiModelProfile::rapido, AiModelProfile::medio,
                                                  AiModelProfile::lento};
    return members;
}

// readAiResource walks this list itself instead of going through memberNamed, so both kinds of
// lookup depend on it being complete.
template <>
const QList<AiResource>& membersOf<AiResource>() {
    static const QList<AiResource> members = {AiResource::openai, AiResource::googleSpeech, AiResource::iar};
    return members;
}

template <>
const QList<VoiceInputMode>& membersOf<VoiceInputMode>() {
    static const QList<VoiceInputMode> members = {VoiceInputMode::button, VoiceInputMode::conversation};
    return members;
}

template <>
const QList<ResponseMode>& membersOf<ResponseMode>() {
    static const QList<ResponseMode> members = {ResponseMode::voiceAndText, ResponseMode::textOnly};
    return members;
}

template <>
const QList<TestCountry>& membersOf<TestCountry>() {
    static const QList<TestCountry> members = {TestCountry::automatic, TestCountry::portugal,
                                               TestCountry::brazil};
    return members;
}

template <>
const QList<BiometricLoginMode>& membersOf<BiometricLoginMode>() {
    static const QList<BiometricLoginMode> members = {BiometricLoginMode::automatic,
                                                      BiometricLoginMode::button};
    return members;
}

template <>
const QList<ScaleParity>& membersOf<ScaleParity>() {
    static const QList<ScaleParity> members = {ScaleParity::none, ScaleParity::odd, ScaleParity::even};
    return members;
}

// The order follows the enum declaration, as the header promises to callers that show the list.
// Lookup by name does not depend on it, since no two members share a name.
template <>
const QList<ScaleProtocol>& membersOf<ScaleProtocol>() {
    static const QList<ScaleProtocol> members = {ScaleProtocol::genericAsciiStable,
                                                 ScaleProtocol::genericAsciiRequest,
                                                 ScaleProtocol::toledoPrix,
                                                 ScaleProtocol::urano,
                                                 ScaleProtocol::filizola,
                                                 ScaleProtocol::cas,
                                                 ScaleProtocol::epelsa,
                                                 ScaleProtocol::dibal,
                                                 ScaleProtocol::bizerba,
                                                 ScaleProtocol::mettlerToledo,
                                                 ScaleProtocol::averyBerkel};
    return members;
}

namespace {

// Only a text can name a member: the text form of any other value (true, 12, [...]) is no
// member's name.
template <typename E>
E readExact(const QJsonValue& value, E fallback) {
    // Null and an absent key (undefined) also end here and give the fallback.
    if (!value.isString()) {
        return fallback;
    }
    // The match includes letter case and blanks: for PrinterType, "ip" gives ip, while "IP" or "
    // ip" gives the fallback bluetooth.
    return memberNamed<E>(value.toString()).value_or(fallback);
}

}  // namespace

PrinterType readPrinterType(const QJsonValue& value) { return readExact(value, PrinterType::bluetooth); }

PrinterPaperSize readPrinterPaperSize(const QJsonValue& value) {
    return readExact(value, PrinterPaperSize::mm58);
}

// The two extra names must be tested before readExact. Neither is a member's name, so readExact
// would turn both into restaurante.
PosTerminal readPosTerminal(const QJsonValue& value) {
    if (value.isString()) {
        const QString name = value.toString();
        // This comparison is exact too: "Stock" is not caught here and ends as restaurante.
        if (name == u"stock" || name == u"vendedor") {
            return PosTerminal::mesaZero;
        }
    }
    return readExact(value, PosTerminal::restaurante);
}

// An absent or unknown value gives app7, so only the exact text "disabled" reads as disabled.
AiMode readAiMode(const QJsonValue& value) { return readExact(value, AiMode::app7); }

AiModelProfile readAiModelProfile(const QJsonValue& value) {
    return readExact(value, AiModelProfile::rapido);
}

AiResource readAiResource(const QJsonValue& value) {
    if (value.isString()) {
        // Trimming and lowering make " OpenAI " into "openai", which then equals the lowered name
        // of the first member.
        const QString name = value.toString().trimmed().toLower();
        for (const AiResource member : membersOf<AiResource>()) {
            // The member's name has to be lowered as well: "googleSpeech" as spelled could not
            // equal a text already in lower case.
            if (nameOf(member).toLower() == name) {
                return member;
            }
        }
    }
    // Reached by values that are not text, by blank text and by names that match no member.
    return AiResource::googleSpeech;
}

VoiceInputMode readVoiceInputMode(const QJsonValue& value) {
    return readExact(value, VoiceInputMode::button);
}

ResponseMode readResponseMode(const QJsonValue& value) {
    return readExact(value, ResponseMode::voiceAndText);
}

TestCountry readTestCountry(const QJsonValue& value) { return readExact(value, TestCountry::automatic); }

// The fallback is the second declared member, so a value-initialised BiometricLoginMode, which is
// automatic, is not the same as a missing setting.
BiometricLoginMode readBiometricLoginMode(const QJsonValue& value) {
    return readExact(value, BiometricLoginMode::button);
}

ScaleParity readScaleParity(const QJsonValue& value) { return readExact(value, ScaleParity::none); }

ScaleProtocol readScaleProtocol(const QJsonValue& value) {
    return readExact(value, ScaleProtocol::genericAsciiStable);
}

namespace ConfigJson {

// An empty text comes back as a present, empty QString and not as none, so callers can tell a
// stored "" from a null or missing value.
std::optional<QString> textOf(const QJsonValue& value) {
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    // Text leaves before valueText is reached, because valueText would add quotes and escapes to
    // it.
    if (value.isString()) {
        return value.toString();
    }
    // What is left is true, false, numbers, arrays and objects: true gives "true", and an array of
    // 1 and 2 gives "[1,2]".
    return QString::fromUtf8(valueText(value));
}

// An absent value is written as null, so a member built from it in objectText still has a value
// after its colon.
QByteArray valueText(const QJsonValue& value) {
    if (value.isUndefined()) {
        return QByteArrayLiteral("null");
    }
    // QJsonDocument writes only arrays and objects: write the value as the one element
    // of an array and take the brackets off.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output puts no blanks or line breaks around the element, so the brackets are exactly
    // the first and last byte. The number 12 is written as "[12]", 4 bytes, and mid(1, 2) leaves
    // "12".
    return array.mid(1, array.size() - 2);
}

// The text is joined by hand because QJsonObject sorts its keys and would lose the given order.
// The values go in unchecked, so each must already be valid JSON, and a key given twice is written
// twice. An empty list gives "{}".
QByteArray objectText(const QList<std::pair<QString, QByteArray>>& members) {
    QByteArray text = QByteArrayLiteral("{");
    for (const auto& [key, value] : members) {
        // A size above 1 means that something follows the opening brace, so the comma goes before
        // each member but the first.
        if (text.size() > 1) {
            text += ',';
        }
        // Sending the key through valueText quotes and escapes it. The members a with 1 and b with
        // "x" come out as {"a":1,"b":"x"}.
        text += valueText(key);
        text += ':';
        text += value;
    }
    text += '}';
    return text;
}

}  // namespace ConfigJson
