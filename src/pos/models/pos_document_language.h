#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "pos/models/locale/locale_id.h"

// The optional second language printed on point-of-sale documents.
class PosDocumentLanguage {
public:
    enum Value {
        none,
        ptPt,
        ptBr,
        esEs,
        glEs,
        caEs,
        euEs,
        frFr,
        itIt,
        deDe,
        enGb,
        enUs,
        itCh,
        deCh,
        frCh,
        nlNl,
        frBe,
        nlBe,
        gaIe,
        deAt,
    };

    constexpr PosDocumentLanguage(Value value = none) : m_value(value) {}

    // Every member in the order the document-language chooser offers them.
    static const QList<PosDocumentLanguage>& values();
    // The member of a stored name ("ptPt"), or none.
    static std::optional<PosDocumentLanguage> fromName(const QString& name);

    Value value() const { return m_value; }
    // "none", "ptPt", ...: the member's name, for storage.
    QString name() const;
    // The language's Portuguese name.
    QString label() const;
    // None for `none`.
    std::optional<LocaleId> locale() const;
    // Two-letter code; none for `none`.
    std::optional<QString> code() const;

    // "pt_PT", or the language alone when the locale has no country; none for `none`.
    std::optional<QString> localeKey() const;
    // The code the back office expects for the document e-mail; none for `none`.
    std::optional<QString> emailLanguageCode() const;
    // emailLanguageCode(), else the fallback trimmed.
    QString resolveEmailLanguageCode(const QString& fallback) const;

    friend bool operator==(PosDocumentLanguage a, PosDocumentLanguage b) { return a.m_value == b.m_value; }

private:
    Value m_value;
};
