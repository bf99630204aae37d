/*
 * Turns a raw message, its code and its server mark into the text for the user. Everything passes
 * through localize, a chain of checks in which the first match wins, so their order is part of the
 * result. The two forDisplay overloads only unwrap an exception and hand its text on, except for a
 * NorvaneException, whose message has already been through localize. The interface language is
 * read again on each call, so a change of language shows in the next text.
 */
#include "services/norvane_error_text.h"

#include <QRegularExpression>
#include <QStringList>
#include <array>

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/texts/pos_localizations.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/format_exception.h"
#include "services/norvane_exception.h"

namespace {

// Compared with both the code and the text, because NorvaneService::faultError puts a code it
// finds in both places.
const QString kDatedDocumentCode = QStringLiteral("Erro_Alterar_Documento_Existe_Documento_Data_Superior");

// The code of the interface language: "pt", "pt-br", "en", "es-419", ...
QString languageCode() {
    const auto configured = PosLocaleController::configuredCode();
    // A configured code made of blanks counts as not set, and the device's locale decides instead.
    if (configured && !configured->trimmed().isEmpty())
        return PosLocaleCatalog::translationCode(*configured).toLower();
    return PosLocaleCatalog::translationCode(PosLocaleController::deviceLocale().toLanguageTag()).toLower();
}

// The key of the error tables: the language without its region.
QString languageKey() { return languageCode().section(u'-', 0, 0); }

PosText accessor() {
    const auto configured = PosLocaleController::configuredCode();
    if (configured && !configured->trimmed().isEmpty())
        return PosText::fromCode(*configured);
    return PosText::fromCode(PosLocaleController::deviceLocale().toLanguageTag());
}

// An empty result means the table has no such key, which leaves each caller to choose its own
// fallback.
std::optional<QString> tableText(const QString& table, const QString& key) {
    const auto& texts = PosLocalizations::errorTable(table);
    const auto it = texts.constFind(key);
    if (it == texts.constEnd())
        return std::nullopt;
    return *it;
}

// Gives the form the text checks below compare with: lower case and without the listed accents, so
// "Sessão" becomes "sessao". A letter outside the groups stays as it is.
QString normalize(const QString& text) {
    static const std::array<std::pair<const char16_t*, char16_t>, 6> groups = {{
        {u"\u00e1\u00e0\u00e2\u00e3\u00e4", u'a'},
        {u"\u00e9\u00e8\u00ea\u00eb", u'e'},
        {u"\u00ed\u00ec\u00ee\u00ef", u'i'},
        {u"\u00f3\u00f2\u00f4\u00f5\u00f6", u'o'},
        {u"\u00fa\u00f9\u00fb\u00fc", u'u'},
        {u"\u00e7", u'c'},
    }};
    // Lower case has to come first: the groups hold small letters only, and a capital "É" would
    // pass through with its accent.
    QString out = text.toLower();
    for (QChar& ch : out) {
        for (const auto& [letters, plain] : groups) {
            if (QStringView(letters).contains(ch)) {
                ch = QChar(plain);
                break;
            }
        }
    }
    return out;
}

// Expects the output of normalize, since its word lists carry no accents or capitals. One hit in
// any list is enough.
bool looksPortuguese(const QString& normalised) {
    static const QStringList contained = {QStringLiteral("nao foi possivel"), QStringLiteral("nao permite"),
                                          QStringLiteral("servidor"), QStringLiteral("nao ")};
    // The space at the end keeps longer words out: "erro ao gravar" matches "erro ", while the
    // English "error while saving" does not.
    static const QStringList prefixes = {QStringLiteral("erro "), QStringLiteral("falha "),
                                         QStringLiteral("sem ")};
    static const QStringList words = {QStringLiteral("sessao"),   QStringLiteral("entidade"),
                                      QStringLiteral("morada"),   QStringLiteral("documento"),
                                      QStringLiteral("ficheiro"), QStringLiteral("pagamento")};
    for (const QString& s : contained) {
        if (normalised.contains(s))
            return true;
    }
    for (const QString& s : prefixes) {
        if (normalised.startsWith(s))
            return true;
    }
    for (const QString& s : words) {
        if (normalised.contains(s))
            return true;
    }
    return false;
}

// Expects normalised text. A message counts as a complaint about input when it opens with one of
// these requests or contains "invalido" or "invalida" anywhere, so "campos invalidos" matches too.
bool looksLikeValidation(const QString& normalised) {
    static const QStringList prefixes = {QStringLiteral("indique "),   QStringLiteral("escolha "),
                                         QStringLiteral("selecione "), QStringLiteral("digite "),
                                         QStringLiteral("verifique "), QStringLiteral("corrija ")};
    for (const QString& s : prefixes) {
        if (normalised.startsWith(s))
            return true;
    }
    return normalised.contains(u"invalido") || normalised.contains(u"invalida");
}

// Recognises a text that is already one of the table's translations, in whichever language, so
// that localize can give it again in the current one. The comparison is exact.
bool isDatedDocumentText(const QString& text) {
    const auto& texts = PosLocalizations::errorTable(QStringLiteral("datedDocument"));
    for (const QString& known : texts) {
        if (known == text)
            return true;
    }
    return false;
}

}  // namespace

QString NorvaneErrorText::localize(const QString& rawText, const QString& code, bool fromServer) {
    const QString text = rawText.trimmed();
    if (text.isEmpty())
        return accessor().serverError();

    // Has to run before the bare-code check: the dated-document code itself starts with "Erro_"
    // and would end there as the generic text. It also precedes the return for Portuguese, so that
    // interface gets the table's text as well.
    if (code == kDatedDocumentCode || text == kDatedDocumentCode || text == u"Plz see Document Date" ||
        isDatedDocumentText(text)) {
        const QString key = languageKey();
        if (auto dated = tableText(QStringLiteral("datedDocument"), key))
            return *dated;
        // A language without an entry gets the English one, and the message itself is the last
        // resort.
        return tableText(QStringLiteral("datedDocument"), QStringLiteral("en")).value_or(text);
    }

    // Matches a text that is nothing but a code, such as "Erro_Stock_1" or "SERVICE_ERROR"; one
    // space is enough to make it a sentence. Standing before the language test, it holds for
    // Portuguese and for server messages too.
    static const QRegularExpression bareCode(QStringLiteral("^(?:Erro_[A-Za-z0-9_]+|[A-Z][A-Z0-9_]*)$"));
    if (bareCode.match(text).hasMatch())
        return accessor().serverError();

    const QString language = languageCode();
    // The prefix covers "pt" and "pt-br" alike. Past this point the interface is in another
    // language and the message is not marked as the server's.
    if (language.startsWith(u"pt") || fromServer)
        return text;

    const QString normalised = normalize(text);
    // Must stay ahead of the validation check, because "acesso invalido" contains "invalido" and
    // would be reported as bad input.
    if (code == u"LOGIN_INVALID" || normalised.contains(u"acesso invalido") ||
        normalised.contains(u"utilizador e a palavra-passe"))
        return accessor().badLogin();

    if (code == u"SESSION_INVALID" || normalised.contains(u"sessao terminou")) {
        if (auto expired = tableText(QStringLiteral("sessionExpired"), languageKey()))
            return *expired;
        return accessor().serverError();
    }

    // The code matters as much as the words: the timeout text of NorvaneService contains none of
    // these fragments and is recognised by "TIMEOUT" alone.
    if (code == u"CONNECTION" || code == u"TIMEOUT" || normalised.contains(u"servidor nao respondeu") ||
        normalised.contains(u"contactar o servidor") || normalised.contains(u"ligacao a internet"))
        return accessor().connectionError();

    // Decided before the wording is looked at, so that a message containing "invalida" under this
    // code is not taken for a mistake in the user's input.
    if (code == u"ACTION_UNKNOWN")
        return accessor().serverError();

    if (code == u"INVALID_REQUEST" || looksLikeValidation(normalised)) {
        if (auto invalid = tableText(QStringLiteral("invalidInput"), language))
            return *invalid;
        return accessor().serverError();
    }

    // Any other specific code gets the generic text. Only "SERVICE_ERROR" or no code at all leaves
    // the decision to the wording below.
    if (!code.isEmpty() && code != u"SERVICE_ERROR")
        return accessor().serverError();

    return looksPortuguese(normalised) ? accessor().serverError() : text;
}

// For other exception types what() is read as UTF-8 and judged by its wording alone, with no code
// and no server mark.
QString NorvaneErrorText::forDisplay(const std::exception& error) {
    if (const auto* format = dynamic_cast<const FormatException*>(&error))
        return localize(format->message(), QStringLiteral("INVALID_REQUEST"));
    // Its message is already the text for the user (localize of its raw message with its
    // code and mark); a second pass without them would lose what the first one knew.
    if (const auto* norvane = dynamic_cast<const NorvaneException*>(&error))
        return norvane->message();
    return localize(QString::fromUtf8(error.what()));
}

QString NorvaneErrorText::forDisplay(std::exception_ptr error) {
    try {
        // Rethrowing is the way to reach the held object's type, but a null pointer must not be
        // rethrown. It falls through to the empty text, which localize turns into the generic
        // server error.
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return forDisplay(e);
    } catch (...) {
        return localize(QString());
    }
    return localize(QString());
}

QString NorvaneErrorText::sessionTitle() {
    return tableText(QStringLiteral("sessionTitle"), languageKey()).value_or(QStringLiteral("Session ended"));
}
