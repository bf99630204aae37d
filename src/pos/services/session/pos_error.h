#pragma once

#include <QString>

// Recognises the back office's words for an expired session in a POS reply, and gives the
// text the user sees when that happens.
class PosError {
public:
    // True when the normalised text contains "pos_session_expired", "session expired",
    // "sessao expirada", "sessao terminada", "sessao invalida" or "session invalid",
    // anywhere in the whole text.
    static bool responseHasExpiredSession(const QString& text);
    // Lower case, with the accented vowels of Portuguese and its neighbours (ã á à â ä,
    // é è ê ë, í ì î ï, ó ò ô õ ö, ú ù û ü) as plain vowels. "ç" and everything else stay.
    static QString normalize(const QString& text);
    // "A sessão terminou. Volte a entrar." (code SESSION_INVALID) in the interface language.
    static QString sessionMessage();

private:
    PosError() = delete;
};
