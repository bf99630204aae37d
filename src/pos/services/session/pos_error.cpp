/*
 * Detects an expired session by reducing the reply text to lower case with plain vowels and
 * searching it for fixed phrases, so case and vowel accents don't affect the match. The user's
 * message is built separately, through the shared localisation.
 */
#include "pos/services/session/pos_error.h"

#include <array>

#include "services/norvane_error_text.h"

namespace {

// Knows lower-case letters only, so normalize() must lower the text first; an upper-case "Ã" would
// come back unchanged.
QChar plainVowel(QChar c) {
    switch (c.unicode()) {
        case u'ã':
        case u'á':
        case u'à':
        case u'â':
        case u'ä':
            return u'a';
        case u'é':
        case u'è':
        case u'ê':
        case u'ë':
            return u'e';
        case u'í':
        case u'ì':
        case u'î':
        case u'ï':
            return u'i';
        case u'ó':
        case u'ò':
        case u'ô':
        case u'õ':
        case u'ö':
            return u'o';
        case u'ú':
        case u'ù':
        case u'û':
        case u'ü':
            return u'u';
        default:
            return c;
    }
}

}  // namespace

QString PosError::normalize(const QString& text) {
    QString normalized = text.toLower();
    for (QChar& c : normalized) {
        c = plainVowel(c);
    }
    return normalized;
}

bool PosError::responseHasExpiredSession(const QString& text) {
    // Phrases here must already be in normalised form, since only the reply is normalised: "Sessão
    // Expirada" becomes "sessao expirada" and matches, while an entry spelt with "ã" never could.
    static const std::array<QString, 6> words{
        QStringLiteral("pos_session_expired"), QStringLiteral("session expired"),
        QStringLiteral("sessao expirada"),     QStringLiteral("sessao terminada"),
        QStringLiteral("sessao invalida"),     QStringLiteral("session invalid"),
    };
    const QString normalized = normalize(text);
    for (const QString& word : words) {
        if (normalized.contains(word)) {
            return true;
        }
    }
    return false;
}

QString PosError::sessionMessage() {
    return NorvaneErrorText::localize(QStringLiteral("A sessão terminou. Volte a entrar."),
                                      QStringLiteral("SESSION_INVALID"));
}
