/*
 * Reads the session text anew at each call and keeps its UTF-8 bytes for what().
 */
#include "pos/services/errors/pos_session_expired_exception.h"

#include "pos/services/session/pos_error.h"

QString PosSessionExpiredException::message() const { return PosError::sessionMessage(); }

const char* PosSessionExpiredException::what() const noexcept {
    try {
        // what() returns a pointer into this member, so the bytes must outlive the call; a later
        // call replaces them.
        m_what = message().toUtf8();
    } catch (...) {
        return "A sessão terminou. Volte a entrar.";
    }
    return m_what.constData();
}
