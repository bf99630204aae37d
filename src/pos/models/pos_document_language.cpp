/*
 * Gives the facts behind each document language by using its enum value as an index into one
 * constant table. Names, labels, locales and short codes are read straight from the row, and the
 * locale key is built from the locale. The e-mail code takes a longer path: the locale is resolved
 * in the catalogue and the speech code found there is converted. The row for no language has null
 * pointers, which become empty optionals.
 */
#include "pos/models/pos_document_language.h"

#include <iterator>

#include "pos/models/locale/pos_locale.h"

namespace {

// Language, country and code are either all null, as for "none", or all set. The accessors test
// one pointer and rely on this for the others.
struct Member {
    const char16_t* name;
    const char16_t* label;
    const char16_t* language;
    const char16_t* country;
    const char16_t* code;
};

// In the order of PosDocumentLanguage::Value.
constexpr Member members[] = {
    {u"none", u"Nenhuma", nullptr, nullptr, nullptr},
    {u"ptPt", u"Portugu\u00eas (Portugal)", u"pt", u"PT", u"PT"},
    {u"ptBr", u"Portugu\u00eas (Brasil)", u"pt", u"BR", u"BR"},
    {u"esEs", u"Castelhano (Espanha)", u"es", u"ES", u"ES"},
    {u"glEs", u"Galego (Espanha)", u"gl", u"ES", u"GL"},
    {u"caEs", u"Catal\u00e3o (Espanha)", u"ca", u"ES", u"CA"},
    {u"euEs", u"Basco (Espanha)", u"eu", u"ES", u"EU"},
    {u"frFr", u"Franc\u00eas (Fran\u00e7a)", u"fr", u"FR", u"FR"},
    {u"itIt", u"Italiano (It\u00e1lia)", u"it", u"IT", u"IT"},
    {u"deDe", u"Alem\u00e3o (Alemanha)", u"de", u"DE", u"DE"},
    {u"enGb", u"Ingl\u00eas (Reino Unido)", u"en", u"GB", u"GB"},
    {u"enUs", u"Ingl\u00eas (Estados Unidos)", u"en", u"US", u"GB"},
    {u"itCh", u"Italiano (Su\u00ed\u00e7a)", u"it", u"CH", u"IT"},
    {u"deCh", u"Alem\u00e3o (Su\u00ed\u00e7a)", u"de", u"CH", u"DE"},
    {u"frCh", u"Franc\u00eas (Su\u00ed\u00e7a)", u"fr", u"CH", u"FR"},
    {u"nlNl", u"Holand\u00eas (Pa\u00edses Baixos)", u"nl", u"NL", u"NL"},
    {u"frBe", u"Franc\u00eas (B\u00e9lgica)", u"fr", u"BE", u"FR"},
    {u"nlBe", u"Holand\u00eas (B\u00e9lgica)", u"nl", u"BE", u"NL"},
    {u"gaIe", u"Irland\u00eas (Irlanda)", u"ga", u"IE", u"GA"},
    {u"deAt", u"Alem\u00e3o (\u00c1ustria)", u"de", u"AT", u"DE"},
};

// Catches a row added or left out, but not two rows swapped: the order must still be kept by hand.
static_assert(std::size(members) == PosDocumentLanguage::deAt + 1);

const Member& memberOf(PosDocumentLanguage::Value value) { return members[value]; }

}  // namespace

const QList<PosDocumentLanguage>& PosDocumentLanguage::values() {
    static const QList<PosDocumentLanguage> list = [] {
        QList<PosDocumentLanguage> out;
        // Relies on the enumerators running without gaps from none to deAt. A new last member must
        // replace deAt here and in the assertion above.
        for (int i = none; i <= deAt; ++i)
            out.append(PosDocumentLanguage(static_cast<Value>(i)));
        return out;
    }();
    return list;
}

std::optional<PosDocumentLanguage> PosDocumentLanguage::fromName(const QString& name) {
    for (PosDocumentLanguage member : values()) {
        // The match is exact, including case: "ptPt" is found, "ptpt" is not. The stored text
        // "none" gives the member none, unlike an unknown name, which gives an empty optional.
        if (member.name() == name)
            return member;
    }
    return std::nullopt;
}

QString PosDocumentLanguage::name() const { return QString::fromUtf16(memberOf(m_value).name); }

QString PosDocumentLanguage::label() const { return QString::fromUtf16(memberOf(m_value).label); }

std::optional<LocaleId> PosDocumentLanguage::locale() const {
    const Member& m = memberOf(m_value);
    if (!m.language)
        return std::nullopt;
    return LocaleId(QString::fromUtf16(m.language), {}, QString::fromUtf16(m.country));
}

std::optional<QString> PosDocumentLanguage::code() const {
    const Member& m = memberOf(m_value);
    // Several members can share a code: enUs and enGb both give "GB", while their locale keys stay
    // "en_US" and "en_GB".
    if (!m.code)
        return std::nullopt;
    return QString::fromUtf16(m.code);
}

std::optional<QString> PosDocumentLanguage::localeKey() const {
    const auto loc = locale();
    if (!loc)
        return std::nullopt;
    if (loc->country.isEmpty())
        return loc->language;
    return loc->language + u'_' + loc->country.toUpper();
}

std::optional<QString> PosDocumentLanguage::emailLanguageCode() const {
    const auto loc = locale();
    if (!loc)
        return std::nullopt;
    return PosLocaleCatalog::normalizeLookupLanguageCode(PosLocaleCatalog::resolveLocale(*loc).speechCode);
}

QString PosDocumentLanguage::resolveEmailLanguageCode(const QString& fallback) const {
    const auto code = emailLanguageCode();
    // The fallback is used for none alone, because every other member has a locale and therefore a
    // code.
    return code ? *code : fallback.trimmed();
}
