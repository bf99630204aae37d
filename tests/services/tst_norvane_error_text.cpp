/*
 * Checks which text the user sees for an error. Eleven ordered rules, numbered in the row names,
 * are tried on the message, its code and whether the back office wrote it; the first that fits
 * decides, and the interface language picks the wording. A data table feeds its rows one by one to
 * the test of the same name, which sets the language through PosLocaleController and compares the
 * answer. That language is shared static state, so cleanup() resets it after each row. The first
 * table fixes the rules on plain strings; later ones go through exceptions, write failures, the
 * session title and the device's own language.
 */
#include <QTest>
#include <exception>
#include <optional>
#include <stdexcept>

#include "pos/models/locale/locale_id.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/format_exception.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"

// Both types are used as table columns. addColumn() and QFETCH carry their values through Qt's
// meta-type system, and these declarations make the types known to it.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(LocaleId)

namespace {

// This code has the 'Erro_' shape that rule 3 treats as a bare error code. When it arrives as the
// message text, only the earlier place of rule 2 gives it the dated text instead of the generic
// server error.
const QString kDatedCode = QStringLiteral("Erro_Alterar_Documento_Existe_Documento_Data_Superior");

// The login table's generic texts where they exist (Portuguese (Portugal), Brazilian
// Portuguese, English). Brazilian Portuguese keeps the Portuguese server-error and
// bad-login texts.
const QString kPtServer = QStringLiteral("Erro ao processar resposta do servidor");
const QString kPtConnection = QStringLiteral("Falha ao conectar com o servidor");
const QString kPtBadLogin = QStringLiteral("ID ou PIN incorretos");
const QString kEnServer = QStringLiteral("Error processing server response");
const QString kEnConnection = QStringLiteral("Failed to connect to server");
const QString kEnBadLogin = QStringLiteral("Incorrect ID or PIN");

// The dated texts are both results and inputs: rule 2 also recognises one as the incoming message
// and swaps it for the user's language. A change of wording here has to match the service's table
// exactly, because the rows compare whole strings.
const QString kDatedPt = QStringLiteral(
    "Não é possível finalizar: já existe um documento fechado com data posterior na mesma série. Corrija a "
    "data do documento.");
const QString kDatedEn = QStringLiteral(
    "Cannot finalize: a closed document with a later date already exists in the same series. Correct the "
    "document date.");
// Holds the word 'documento', which rule 11 takes as a sign of Portuguese. Read again as an
// ordinary message, this Spanish text would become the generic server error unless it were
// recognised as a dated text first.
const QString kDatedEs = QStringLiteral(
    "No se puede finalizar: ya existe un documento cerrado con fecha posterior en la misma serie. Corrija la "
    "fecha del documento.");
const QString kDatedDe = QStringLiteral(
    "Abschluss nicht möglich: In derselben Serie besteht bereits ein abgeschlossener Beleg mit einem "
    "späteren Datum. Korrigieren Sie das Belegdatum.");

// The invalid-input text is looked up by the whole language code, so es-ES finds the Spanish one
// while es-419 does not and gets its generic server error.
const QString kInvalidEn = QStringLiteral("The entered information is invalid. Check it and try again.");
const QString kInvalidEs = QStringLiteral("Los datos indicados no son válidos. Revise e inténtelo de nuevo.");
const QString kInvalidDe =
    QStringLiteral("Die eingegebenen Daten sind ungültig. Bitte prüfen und erneut versuchen.");

// The ended-session text is looked up by the base language, so es-419 does share the Spanish one
// with es-ES. A language with no entry, such as da, gets the server error and not this English
// text.
const QString kSessionEn = QStringLiteral("The session has ended. Please sign in again.");
const QString kSessionEs = QStringLiteral("La sesión ha terminado. Vuelva a iniciar sesión.");
const QString kSessionDe = QStringLiteral("Die Sitzung ist abgelaufen. Bitte melden Sie sich erneut an.");

// The generic texts of languages whose login texts are not written yet: the accessor
// answers for them.
QString serverErrorOf(const QString& code) { return PosText::fromCode(code).serverError(); }
// Rows that take their expected text from these accessors prove which generic text was chosen, not
// how it is worded. The wording itself is pinned only by the rows that compare with the literal
// constants above.
QString connectionErrorOf(const QString& code) { return PosText::fromCode(code).connectionError(); }
QString badLoginOf(const QString& code) { return PosText::fromCode(code).badLogin(); }

// E is deduced from the argument, so the pointer holds an object of exactly that type:
// errorOf(FormatException(...)) can later be caught as a FormatException, and errorOf(42) holds an
// int that no std::exception handler catches.
template <typename E>
std::exception_ptr errorOf(E error) {
    return std::make_exception_ptr(std::move(error));
}

}  // namespace

// Qt Test runs the private slots as tests, except for reserved names such as cleanup() and the
// slots ending in _data, which it calls to fill the table of the test they are named after.
// Renaming a test without its _data slot leaves QFETCH with no data to fetch.
class TestNorvaneErrorText : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void localize_data();
    void localize();
    void forDisplay_data();
    void forDisplay();
    void serverMessageIsKeptByLocalizeAndByForDisplay();
    void writeOutcome_data();
    void writeOutcome();
    void sessionTitle_data();
    void sessionTitle();
    void followsTheDeviceWithoutConfiguredCode_data();
    void followsTheDeviceWithoutConfiguredCode();
};

// Qt Test calls this after each row, also after a failed one, since a failing QCOMPARE only
// returns from the test function. Without it a configured code or a device locale would leak into
// the next row and into _data slots that compute expected texts.
void TestNorvaneErrorText::cleanup() {
    PosLocaleController::followDevice();
    PosLocaleController::setDeviceLocale(std::nullopt);
}

// A name such as '2 before 4' marks a row whose input fits both rules, so it fails if the two are
// swapped. When a rule is added or moved, these rows show which order is relied on. The expected
// value is always that of the lower number.
void TestNorvaneErrorText::localize_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<QString>("expected");

    // Stands for a missing text as well as a missing code, depending on the column it is put in.
    const QString none;
    const QString invalidRequest = QStringLiteral("INVALID_REQUEST");
    const QString loginInvalid = QStringLiteral("LOGIN_INVALID");
    const QString sessionInvalid = QStringLiteral("SESSION_INVALID");
    const QString connection = QStringLiteral("CONNECTION");
    const QString serviceError = QStringLiteral("SERVICE_ERROR");
    const QString ptPt = QStringLiteral("pt-PT");
    const QString ptBr = QStringLiteral("pt-BR");
    const QString enGb = QStringLiteral("en-GB");
    const QString esEs = QStringLiteral("es-ES");
    const QString es419 = QStringLiteral("es-419");
    const QString deDe = QStringLiteral("de-DE");
    const QString da = QStringLiteral("da");

    // 1: an empty text.
    QTest::newRow("1 empty text gives the server error (pt-PT)")
        << ptPt << none << none << false << kPtServer;
    QTest::newRow("1 blanks, tabs and line breaks count as empty (en-GB)")
        << enGb << QStringLiteral(" \t\n ") << none << false << kEnServer;
    // The dated code is present but the text is blank, and the blank text decides: the answer is
    // the generic Spanish error, not kDatedEs. A code is looked at only once there is some text.
    QTest::newRow("1 before 2: blank text with the dated-document code (es-ES)")
        << esEs << QStringLiteral("  ") << kDatedCode << false << serverErrorOf(esEs);
    QTest::newRow("1 before 4: blank text from the server, Brazilian keeps the Portuguese text (pt-BR)")
        << ptBr << QStringLiteral(" ") << none << true << kPtServer;
    QTest::newRow("1 before 5: blank text with LOGIN_INVALID (en-GB)")
        << enGb << none << loginInvalid << false << kEnServer;
    // Generic texts fall back to Portuguese for a language without login texts, whereas the dated
    // text and the session title fall back to English. Danish therefore meets both languages,
    // depending on the rule that applies.
    QTest::newRow("1 language without login texts: the Portuguese text (da)")
        << da << QStringLiteral("   ") << none << false << kPtServer;

    // 2: the dated-document conflict.
    QTest::newRow("2 dated code turns any text into the dated text (pt-PT)")
        << ptPt << QStringLiteral("Erro ao fechar.") << kDatedCode << false << kDatedPt;
    // Without rule 2 in front, the underscore-joined text would count as a bare code and give
    // kEnServer.
    QTest::newRow("2 before 3: the dated code as the text is no bare code (en-GB)")
        << enGb << kDatedCode << none << false << kDatedEn;
    // Portuguese normally shows a message as it came, through rule 4. This sentence is English, so
    // it has to be replaced before that rule is reached.
    QTest::newRow("2 before 4: 'Plz see Document Date' becomes Portuguese too (pt-PT)")
        << ptPt << QStringLiteral("Plz see Document Date") << none << false << kDatedPt;
    QTest::newRow("2 Brazilian Portuguese takes key pt (pt-BR)")
        << ptBr << QStringLiteral("Plz see Document Date") << none << false << kDatedPt;
    QTest::newRow("2 compared after trimming, Latin-American Spanish takes key es (es-419)")
        << es419 << QStringLiteral("  Plz see Document Date \n") << none << false << kDatedEs;
    // No code is given, so the match is on the text alone: an English dated text, perhaps already
    // translated once, is turned into the German one instead of being left as it is.
    QTest::newRow("2 the dated text of another language becomes the user's (de-DE)")
        << deDe << kDatedEn << none << false << kDatedDe;
    QTest::newRow("2 before 4: a dated text from the server is still translated (en-GB)")
        << enGb << kDatedPt << none << true << kDatedEn;
    // The text alone would be a bare code and end in the server error. The code column is checked
    // for the dated conflict before the shape of the text is considered.
    QTest::newRow("2 before 3: the dated code wins over a bare-code text (es-ES)")
        << esEs << QStringLiteral("SESSION_INVALID") << kDatedCode << false << kDatedEs;
    QTest::newRow("2 language without an entry falls back to English (da)")
        << da << QStringLiteral("Plz see Document Date") << none << false << kDatedEn;
    // The comparison with the dated sentence keeps upper and lower case apart, unlike the word
    // searches of the later rules. The text then passes through them all: 'document date' does not
    // contain 'documento', so rule 11 leaves it alone too.
    QTest::newRow("2 only the exact sentence: a lower-case variant passes (en-GB)")
        << enGb << QStringLiteral("plz see document date") << none << false
        << QStringLiteral("plz see document date");

    // 3: a bare error code.
    QTest::newRow("3 before 4: a bare code in Portuguese too (pt-PT)")
        << ptPt << QStringLiteral("SESSION_INVALID") << none << false << kPtServer;
    QTest::newRow("3 before 4: 'Erro_' and a word in Brazilian Portuguese (pt-BR)")
        << ptBr << QStringLiteral("Erro_Gravar_Documento") << none << false << kPtServer;
    // Coming from the server does not save a bare code: the promise to keep what the back office
    // wrote starts at rule 4, one step later.
    QTest::newRow("3 before 4: a bare code from the server (de-DE)")
        << deDe << QStringLiteral("ACTION_UNKNOWN") << none << true << serverErrorOf(deDe);
    QTest::newRow("3 before 5: bare code text with LOGIN_INVALID (en-GB)")
        << enGb << QStringLiteral("LOGIN_INVALID") << loginInvalid << false << kEnServer;
    QTest::newRow("3 before 6: bare code text with SESSION_INVALID (es-ES)")
        << esEs << QStringLiteral("SESSION_INVALID") << sessionInvalid << false << serverErrorOf(esEs);
    // The blanks are removed before the shape is tested. Untrimmed, ' TIMEOUT ' would not look
    // like a code, and the matching code column would lead to the connection text of rule 7.
    QTest::newRow("3 before 7: a code with blanks around it (en-GB)")
        << enGb << QStringLiteral(" TIMEOUT ") << QStringLiteral("TIMEOUT") << false << kEnServer;
    QTest::newRow("3 a capital and digits are a code (da)")
        << da << QStringLiteral("E404") << none << false << kPtServer;
    // The shape needs something after the underscore. The text then survives rule 11 as well,
    // because that rule looks for 'erro' followed by a blank, not by an underscore.
    QTest::newRow("3 'Erro_' without a word is no code (en-GB)")
        << enGb << QStringLiteral("Erro_") << none << false << QStringLiteral("Erro_");
    // Passes every later search too: folded to 'session_invalid' it contains neither 'invalido'
    // nor 'invalida', and 'session' is not 'sessao'.
    QTest::newRow("3 mixed case is no code (en-GB)")
        << enGb << QStringLiteral("Session_Invalid") << none << false << QStringLiteral("Session_Invalid");
    QTest::newRow("3 capitals with a blank inside are no code (pt-PT)")
        << ptPt << QStringLiteral("ERRO GERAL") << none << false << QStringLiteral("ERRO GERAL");

    // 4: the Portuguese interface, or a message the back office wrote for the user.
    QTest::newRow("4 before 9: Portuguese keeps a validation message with INVALID_REQUEST (pt-PT)")
        << ptPt << QStringLiteral("Indique o utilizador.") << invalidRequest << false
        << QStringLiteral("Indique o utilizador.");
    QTest::newRow("4 before 11: Portuguese keeps a Portuguese-looking message, trimmed (pt-PT)")
        << ptPt << QStringLiteral("  Não foi possível gravar o documento.  ") << none << false
        << QStringLiteral("Não foi possível gravar o documento.");
    QTest::newRow("4 before 5: Portuguese keeps a bad-login message (pt-PT)")
        << ptPt << QStringLiteral("Acesso inválido.") << loginInvalid << false
        << QStringLiteral("Acesso inválido.");
    QTest::newRow("4 before 6: Brazilian keeps the ended-session message (pt-BR)")
        << ptBr << QStringLiteral("A sessão terminou.") << sessionInvalid << false
        << QStringLiteral("A sessão terminou.");
    QTest::newRow("4 before 7: Portuguese keeps the connection message (pt-PT)")
        << ptPt << QStringLiteral("Sem ligação à internet.") << connection << false
        << QStringLiteral("Sem ligação à internet.");
    QTest::newRow("4 before 8 and 10: Brazilian keeps a message with a code (pt-BR)")
        << ptBr << QStringLiteral("Ação desconhecida.") << QStringLiteral("ACTION_UNKNOWN") << false
        << QStringLiteral("Ação desconhecida.");
    // The German user reads Portuguese here on purpose: the flag marks a message written for the
    // user, and its detail would be lost in the generic invalid-input text that the same message
    // gets with the flag off.
    QTest::newRow("4 before 9: a validation message from the server reaches German unchanged (de-DE)")
        << deDe << QStringLiteral("Indique o NIF.") << invalidRequest << true
        << QStringLiteral("Indique o NIF.");
    QTest::newRow("4 before 6: an ended-session message from the server (en-GB)")
        << enGb << QStringLiteral("A sessão terminou.") << sessionInvalid << true
        << QStringLiteral("A sessão terminou.");
    QTest::newRow("4 before 11: a Portuguese-looking message from the server (da)")
        << da << QStringLiteral("Não foi possível gravar o documento.") << serviceError << true
        << QStringLiteral("Não foi possível gravar o documento.");
    QTest::newRow("4 before 5: a bad-login message from the server (es-419)")
        << es419 << QStringLiteral("Acesso inválido") << loginInvalid << true
        << QStringLiteral("Acesso inválido");

    // 5: bad login.
    QTest::newRow("5 LOGIN_INVALID (en-GB)")
        << enGb << QStringLiteral("Login refused") << loginInvalid << false << kEnBadLogin;
    // The search ignores case and accents, so 'ACESSO INVÁLIDO' is compared as 'acesso invalido'.
    // The folded text also contains 'invalido', the mark of rule 9, so rule 5 has to come first
    // for the more precise answer.
    QTest::newRow("5 'acesso invalido' in capitals with an accent (en-GB)")
        << enGb << QStringLiteral("ACESSO INVÁLIDO ao sistema") << none << false << kEnBadLogin;
    // Starts with 'verifique ', which rule 9 would read as invalid input. The phrase about the
    // user name and password is more specific and is therefore tried earlier.
    QTest::newRow("5 before 9: 'utilizador e a palavra-passe' after 'Verifique ' (de-DE)")
        << deDe << QStringLiteral("Verifique o utilizador e a palavra-passe.") << none << false
        << badLoginOf(deDe);
    // Text and code disagree here: the words speak of a refused login, the code of an ended
    // session. Rule 5 tests its words as well as its code before rule 6 looks at anything.
    QTest::newRow("5 before 6: bad login wins over SESSION_INVALID (es-ES)")
        << esEs << QStringLiteral("Acesso inválido.") << sessionInvalid << false << badLoginOf(esEs);
    QTest::newRow("5 language without login texts: the Portuguese text (da)")
        << da << QStringLiteral("Login refused") << loginInvalid << false << kPtBadLogin;

    // 6: the session ended.
    QTest::newRow("6 SESSION_INVALID in Spanish (es-ES)")
        << esEs << QStringLiteral("Sessão expirada.") << sessionInvalid << false << kSessionEs;
    // Needs no code: 'sessao terminou' in the folded text is enough. The key for es-419 is cut
    // down to es, so the Spanish text is found.
    QTest::newRow("6 Latin-American Spanish takes key es (es-419)")
        << es419 << QStringLiteral("A sessão terminou. Volte a entrar.") << none << false << kSessionEs;
    QTest::newRow("6 before 11: 'sessao terminou' in capitals inside the text (en-GB)")
        << enGb << QStringLiteral("Erro: A SESSÃO TERMINOU") << none << false << kSessionEn;
    QTest::newRow("6 SESSION_INVALID in German (de-DE)")
        << deDe << QStringLiteral("Sessão expirada.") << sessionInvalid << false << kSessionDe;
    // A missing entry does not fall through to the next rule. Rule 6 has matched, so the search
    // ends with the generic server error, which is Portuguese for da.
    QTest::newRow("6 language without an entry: the server error (da)")
        << da << QStringLiteral("A sessão terminou.") << sessionInvalid << false << kPtServer;
    QTest::newRow("6 before 7: ended session wins over CONNECTION (en-GB)")
        << enGb << QStringLiteral("A sessão terminou.") << connection << false << kSessionEn;
    QTest::newRow("6 before 9: ended session wins over INVALID_REQUEST (de-DE)")
        << deDe << QStringLiteral("Indique de novo: a sessão terminou") << invalidRequest << false
        << kSessionDe;

    // 7: no connection.
    QTest::newRow("7 CONNECTION (en-GB)")
        << enGb << QStringLiteral("Sem ligação.") << connection << false << kEnConnection;
    QTest::newRow("7 TIMEOUT (de-DE)") << deDe << QStringLiteral("O pedido demorou demasiado.")
                                       << QStringLiteral("TIMEOUT") << false << connectionErrorOf(deDe);
    // The words 'servidor' and 'nao ' would also satisfy rule 11 and give the vague server error.
    // Testing the connection phrases earlier keeps the more useful hint.
    QTest::newRow("7 'servidor nao respondeu' without a code (en-GB)")
        << enGb << QStringLiteral("O servidor não respondeu.") << none << false << kEnConnection;
    QTest::newRow("7 before 11: 'contactar o servidor' (es-ES)")
        << esEs << QStringLiteral("Não foi possível contactar o servidor.") << none << false
        << connectionErrorOf(esEs);
    // 'Verifique a LIGAÇÃO À INTERNET.' is folded to 'verifique a ligacao a internet.', which
    // needs Ç, Ã and À all handled in capitals. If one were missed, the phrase would not be found
    // and the 'verifique ' start would take the message to rule 9.
    QTest::newRow("7 before 9: 'ligacao a internet' with capital Ç, Ã and À after 'Verifique ' (da)")
        << da << QStringLiteral("Verifique a LIGAÇÃO À INTERNET.") << none << false << kPtConnection;
    // Any code other than SERVICE_ERROR would reach rule 10 and give the server error, so the
    // phrase has to be found before the unknown code is judged.
    QTest::newRow("7 before 10: the text wins over another code (en-GB)")
        << enGb << QStringLiteral("O servidor não respondeu.") << QStringLiteral("SERVICE_UNAVAILABLE")
        << false << kEnConnection;

    // 8: unknown action.
    QTest::newRow("8 before 11: ACTION_UNKNOWN with an English text (en-GB)")
        << enGb << QStringLiteral("Unknown action Catalog.Foo") << QStringLiteral("ACTION_UNKNOWN") << false
        << kEnServer;
    // The text starts with 'indique ', the look of a validation message, but with this code the
    // fault lies in the request made by the program. Asking the user to check the input would
    // mislead.
    QTest::newRow("8 before 9: ACTION_UNKNOWN wins over the validation look (de-DE)")
        << deDe << QStringLiteral("Indique uma ação.") << QStringLiteral("ACTION_UNKNOWN") << false
        << serverErrorOf(deDe);

    // 9: invalid input.
    QTest::newRow("9 INVALID_REQUEST in English (en-GB)")
        << enGb << QStringLiteral("Indique o utilizador.") << invalidRequest << false << kInvalidEn;
    QTest::newRow("9 begins with 'escolha ' (es-ES)")
        << esEs << QStringLiteral("Escolha o artigo.") << none << false << kInvalidEs;
    QTest::newRow("9 begins with 'selecione ' (de-DE)")
        << deDe << QStringLiteral("Selecione um cliente.") << none << false << kInvalidDe;
    QTest::newRow("9 begins with 'digite ' (en-GB)")
        << enGb << QStringLiteral("Digite o código.") << none << false << kInvalidEn;
    QTest::newRow("9 begins with 'verifique ' (en-GB)")
        << enGb << QStringLiteral("Verifique as quantidades.") << none << false << kInvalidEn;
    QTest::newRow("9 begins with 'corrija ' in capitals (de-DE)")
        << deDe << QStringLiteral("CORRIJA a quantidade") << none << false << kInvalidDe;
    QTest::newRow("9 contains 'invalido' (en-GB)")
        << enGb << QStringLiteral("NIF inválido") << none << false << kInvalidEn;
    QTest::newRow("9 contains 'invalida' (es-ES)")
        << esEs << QStringLiteral("Data inválida.") << none << false << kInvalidEs;
    // Same language as the es-419 row of rule 6, but a different result: this lookup uses the full
    // code and does not shorten es-419 to es. Unifying the two lookups would change what these
    // users read.
    QTest::newRow("9 looked up by the whole code: Latin-American Spanish has none (es-419)")
        << es419 << QStringLiteral("Indique o utilizador.") << invalidRequest << false
        << serverErrorOf(es419);
    QTest::newRow("9 language without an entry: the server error (da)")
        << da << QStringLiteral("Indique o NIF.") << none << false << kPtServer;
    // 'Digitech' begins with the letters of 'digite', so only the blank after the word keeps this
    // message from being taken for a request to type something.
    QTest::newRow("9 the prefix needs its blank (en-GB)")
        << enGb << QStringLiteral("Digitech terminal offline") << none << false
        << QStringLiteral("Digitech terminal offline");
    QTest::newRow("9 before 10: the validation look wins over another code (en-GB)")
        << enGb << QStringLiteral("Indique o NIF.") << QStringLiteral("NIF_REQUIRED") << false << kInvalidEn;
    // 'Erro no documento.' also starts with 'erro ' and contains 'documento', both marks of rule
    // 11. The code makes it invalid input, which tells the user more than the server error.
    QTest::newRow("9 before 11: INVALID_REQUEST wins over the Portuguese look (de-DE)")
        << deDe << QStringLiteral("Erro no documento.") << invalidRequest << false << kInvalidDe;

    // 10: any other code but SERVICE_ERROR.
    QTest::newRow("10 before 11: another code hides an English text (en-GB)")
        << enGb << QStringLiteral("Could not save.") << QStringLiteral("DB_LOCKED") << false << kEnServer;
    QTest::newRow("10 an 'Erro_' code (es-ES)")
        << esEs << QStringLiteral("Stock updated") << QStringLiteral("Erro_Stock") << false
        << serverErrorOf(esEs);
    // SERVICE_ERROR is the one code that says nothing about the text, so the decision passes to
    // rule 11. The English sentence has no Portuguese mark and stays; the next row has one ('falha
    // ') and is replaced.
    QTest::newRow("10 SERVICE_ERROR is no reason: the English text stays (en-GB)")
        << enGb << QStringLiteral("Could not save.") << serviceError << false
        << QStringLiteral("Could not save.");
    QTest::newRow("10 SERVICE_ERROR with the Portuguese look goes to 11 (de-DE)")
        << deDe << QStringLiteral("Falha ao gravar.") << serviceError << false << serverErrorOf(deDe);

    // 11: the Portuguese look.
    QTest::newRow("11 a text without the Portuguese look stays, trimmed (en-GB)")
        << enGb << QStringLiteral("  Stock updated elsewhere.  ") << none << false
        << QStringLiteral("Stock updated elsewhere.");
    QTest::newRow("11 a text without the Portuguese look stays (da)")
        << da << QStringLiteral("Lageret er opdateret.") << none << false
        << QStringLiteral("Lageret er opdateret.");
    QTest::newRow("11 contains 'nao foi possivel' (en-GB)")
        << enGb << QStringLiteral("Pedido: não foi possível") << none << false << kEnServer;
    QTest::newRow("11 contains 'nao permite' (de-DE)")
        << deDe << QStringLiteral("O artigo não permite descontos.") << none << false << serverErrorOf(deDe);
    QTest::newRow("11 contains 'servidor' (en-GB)")
        << enGb << QStringLiteral("Resposta do servidor vazia.") << none << false << kEnServer;
    // Written without accents, so the search has to work on already plain text as well. The mark
    // is 'nao' with its blank, found in the middle of the text.
    QTest::newRow("11 contains 'nao ' (es-419)")
        << es419 << QStringLiteral("Stock nao disponivel") << none << false << serverErrorOf(es419);
    QTest::newRow("11 begins with 'erro ' (en-GB)")
        << enGb << QStringLiteral("Erro interno 500") << none << false << kEnServer;
    QTest::newRow("11 begins with 'falha ' (es-ES)")
        << esEs << QStringLiteral("Falha na impressora") << none << false << serverErrorOf(esEs);
    QTest::newRow("11 begins with 'sem ' (en-GB)")
        << enGb << QStringLiteral("Sem stock") << none << false << kEnServer;
    // Only 'sessao terminou' or the code counts as an ended session. A blocked session has just
    // the word 'sessao', so it gets the generic error and not the request to sign in again.
    QTest::newRow("11 contains 'sessao' (en-GB)")
        << enGb << QStringLiteral("Sessão bloqueada") << none << false << kEnServer;
    QTest::newRow("11 contains 'entidade' (da)")
        << da << QStringLiteral("Entidade bloqueada") << none << false << kPtServer;
    QTest::newRow("11 contains 'morada' (en-GB)")
        << enGb << QStringLiteral("Morada em falta") << none << false << kEnServer;
    QTest::newRow("11 contains 'documento' (de-DE)")
        << deDe << QStringLiteral("Documento fechado") << none << false << serverErrorOf(deDe);
    QTest::newRow("11 contains 'ficheiro' (en-GB)")
        << enGb << QStringLiteral("Ficheiro em uso") << none << false << kEnServer;
    QTest::newRow("11 contains 'pagamento' (en-GB)")
        << enGb << QStringLiteral("Pagamento recusado") << none << false << kEnServer;
    // 'Error' starts with the letters of 'erro', but the fifth character is 'r' and not a blank,
    // so the English message is kept. Loosening the prefix would hide ordinary English texts.
    QTest::newRow("11 'erro' needs its blank: 'Error saving' stays (en-GB)")
        << enGb << QStringLiteral("Error saving order") << none << false
        << QStringLiteral("Error saving order");
    QTest::newRow("11 'sem' needs its blank: 'Semester' stays (en-GB)")
        << enGb << QStringLiteral("Semester closed") << none << false << QStringLiteral("Semester closed");
    // Each word below is found only when every accented letter in it is folded.
    const QStringList folded = {QStringLiteral("Éntîdâdë"),  QStringLiteral("Èntìdãdê"),
                                QStringLiteral("Entïdáde"),  QStringLiteral("Entídäde"),
                                QStringLiteral("Dòcúmento"), QStringLiteral("Dócùmento"),
                                QStringLiteral("Dôcûmento"), QStringLiteral("Dõcümento"),
                                QStringLiteral("Möràda"),    QStringLiteral("NÃO FOI POSSÍVEL LER")};
    // Together the words cover a, e, i, o and u with acute, grave, circumflex and diaeresis, and a
    // and o with tilde. For example 'Möràda' must become 'morada'. The word is part of the row
    // name, so a failure points to the letter that was not folded.
    for (const QString& word : folded) {
        QTest::addRow("11 accents folded: %s (en-GB)", qPrintable(word))
            << enGb << word << none << false << kEnServer;
    }
}

void TestNorvaneErrorText::localize() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(bool, fromServer);
    QFETCH(QString, expected);

    // localize() takes no language argument and reads the one in force, so the code has to be
    // configured before the call.
    PosLocaleController::useConfiguredCode(language);
    QCOMPARE(NorvaneErrorText::localize(text, code, fromServer), expected);
}

// The exceptions are built here, before forDisplay() configures the row's language. The expected
// texts therefore require that language to be applied when the error is shown, not fixed when the
// exception is created.
void TestNorvaneErrorText::forDisplay_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("expected");

    const QString enGb = QStringLiteral("en-GB");
    const QString deDe = QStringLiteral("de-DE");
    const QString ptPt = QStringLiteral("pt-PT");
    const QString es419 = QStringLiteral("es-419");
    const QString esEs = QStringLiteral("es-ES");
    const QString da = QStringLiteral("da");
    const QString serviceError = QStringLiteral("SERVICE_ERROR");

    // A format error counts as invalid input by its type alone. Its words, 'Não foi possível',
    // would otherwise lead to the server error through rule 11.
    QTest::newRow("format error is invalid input (en-GB)")
        << enGb << errorOf(FormatException(QStringLiteral("Não foi possível ler o número \"12,3x\".")))
        << kInvalidEn;
    // As a plain message this would pass unchanged, having neither a validation nor a Portuguese
    // look. The type makes it invalid input all the same.
    QTest::newRow("format error without the validation look is still invalid input (de-DE)")
        << deDe << errorOf(FormatException(QStringLiteral("Unexpected token at offset 3"))) << kInvalidDe;
    QTest::newRow("format error shown as written in Portuguese (pt-PT)")
        << ptPt << errorOf(FormatException(QStringLiteral("O ficheiro x.json não é JSON válido.")))
        << QStringLiteral("O ficheiro x.json não é JSON válido.");
    // The missing invalid-input text for es-419 shows through here too: a format error follows the
    // same whole-code lookup as INVALID_REQUEST.
    QTest::newRow("format error without an invalid-input text (es-419)")
        << es419 << errorOf(FormatException(QStringLiteral("Data ilegível."))) << serverErrorOf(es419);
    // An empty message is caught by rule 1 before the error's type matters, so the answer is the
    // server error and not kInvalidEn.
    QTest::newRow("format error with an empty message (en-GB)")
        << enGb << errorOf(FormatException(QString())) << kEnServer;

    QTest::newRow("client error: ended session (en-GB)")
        << enGb
        << errorOf(NorvaneException(QStringLiteral("A sessão terminou."), QStringLiteral("SESSION_INVALID")))
        << kSessionEn;
    QTest::newRow("client error: invalid request (en-GB)")
        << enGb
        << errorOf(NorvaneException(QStringLiteral("Indique o nome da entidade."),
                                    QStringLiteral("INVALID_REQUEST")))
        << kInvalidEn;
    // The flag is set, so rule 4 would keep the Portuguese message; the dated code is tested
    // before that and gives the Spanish text. That text contains 'documento' and must not be
    // turned into the generic error on the way to the screen.
    QTest::newRow("server error: the dated text survives the second reading (es-ES)")
        << esEs << errorOf(NorvaneException(QStringLiteral("Não é possível fechar."), kDatedCode, true))
        << kDatedEs;
    // The code must travel with the message. Read without it, 'Sem ligação ao servidor.' starts
    // with 'sem ' and contains 'servidor', so rule 11 would give the server error instead of the
    // connection text.
    QTest::newRow("client error: no connection (en-GB)")
        << enGb
        << errorOf(NorvaneException(QStringLiteral("Sem ligação ao servidor."), QStringLiteral("CONNECTION")))
        << kEnConnection;
    // The message is shown as the exception made it, with its code: never read a second
    // time without it, which would turn the connection text into the generic one.
    QTest::newRow("client error: a refused connection (es-ES)")
        << esEs
        << errorOf(NorvaneException(
               QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."),
               QStringLiteral("CONNECTION")))
        << connectionErrorOf(esEs);
    QTest::newRow("client error: no connection in a language without login texts (da)")
        << da
        << errorOf(NorvaneException(QStringLiteral("Sem ligação ao servidor."), QStringLiteral("CONNECTION")))
        << connectionErrorOf(da);
    QTest::newRow("client error: time-out (en-GB)")
        << enGb
        << errorOf(NorvaneException(QStringLiteral("O servidor não respondeu."), QStringLiteral("TIMEOUT")))
        << kEnConnection;
    QTest::newRow("client error shown as written in Brazilian Portuguese (pt-BR)")
        << QStringLiteral("pt-BR")
        << errorOf(NorvaneException(QStringLiteral("Sem ligação ao servidor."), QStringLiteral("CONNECTION")))
        << QStringLiteral("Sem ligação ao servidor.");
    QTest::newRow("client error: bad login (de-DE)")
        << deDe
        << errorOf(NorvaneException(QStringLiteral("Acesso inválido."), QStringLiteral("LOGIN_INVALID")))
        << badLoginOf(deDe);
    QTest::newRow("server message written for the user stays, Portuguese look and all (de-DE)")
        << deDe
        << errorOf(
               NorvaneException(QStringLiteral("Não foi possível gravar o documento."), serviceError, true))
        << QStringLiteral("Não foi possível gravar o documento.");
    QTest::newRow("server message without the Portuguese look stays (de-DE)")
        << deDe << errorOf(NorvaneException(QStringLiteral("Lager aktualisiert."), serviceError, true))
        << QStringLiteral("Lager aktualisiert.");
    // This row and the next have the same text, code and language and differ only in the flag:
    // true keeps 'Indique o NIF.', false turns it into kInvalidEn. They show that the flag reaches
    // the rules from the exception.
    QTest::newRow("server message with the validation look stays (en-GB)")
        << enGb << errorOf(NorvaneException(QStringLiteral("Indique o NIF."), serviceError, true))
        << QStringLiteral("Indique o NIF.");
    QTest::newRow("client message with the validation look is invalid input (en-GB)")
        << enGb << errorOf(NorvaneException(QStringLiteral("Indique o NIF."), serviceError, false))
        << kInvalidEn;
    QTest::newRow("server message shown as written in Portuguese (pt-PT)")
        << ptPt
        << errorOf(
               NorvaneException(QStringLiteral("Não foi possível gravar o documento."), serviceError, true))
        << QStringLiteral("Não foi possível gravar o documento.");

    // Standard exceptions bring a text and no code, and are treated as not coming from the server,
    // so the words alone decide.
    QTest::newRow("plain error with an English text (en-GB)")
        << enGb << errorOf(std::runtime_error("Unexpected reply")) << QStringLiteral("Unexpected reply");
    QTest::newRow("plain error with a Portuguese text (de-DE)")
        << deDe << errorOf(std::runtime_error(QStringLiteral("Falha ao gravar o ficheiro").toStdString()))
        << serverErrorOf(deDe);
    // toStdString() encodes as UTF-8, so what() has to be decoded the same way. Read as Latin-1,
    // 'Não' would appear as 'NÃ£o', and in Portuguese the message is shown as it is.
    QTest::newRow("plain error read as UTF-8 (pt-PT)")
        << ptPt
        << errorOf(std::runtime_error(QStringLiteral("Não foi possível abrir o ficheiro.").toStdString()))
        << QStringLiteral("Não foi possível abrir o ficheiro.");
    QTest::newRow("plain error with a bare code (pt-PT)")
        << ptPt << errorOf(std::runtime_error("OUT_OF_PAPER")) << kPtServer;

    QTest::newRow("error that is no std::exception (en-GB)") << enGb << errorOf(42) << kEnServer;
    // The held QString is not shown, although it has readable text and the interface is
    // Portuguese: without a std::exception there is no message to read, so the generic text is
    // used.
    QTest::newRow("error that is no std::exception (pt-PT)")
        << ptPt << errorOf(QStringLiteral("Erro")) << kPtServer;
    // A null pointer is valid input for forDisplay() and gives the generic server error.
    QTest::newRow("no error held (es-ES)") << esEs << std::exception_ptr() << serverErrorOf(esEs);
}

void TestNorvaneErrorText::forDisplay() {
    QFETCH(QString, language);
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, expected);

    PosLocaleController::useConfiguredCode(language);
    QCOMPARE(NorvaneErrorText::forDisplay(error), expected);
    // std::rethrow_exception() requires a non-null pointer, so the row that holds no error must
    // stop here.
    if (!error)
        return;
    try {
        // Repeats the check through the other overload. There the argument is only known as a
        // std::exception, so forDisplay() has to find the code and the flag from the real type
        // behind the reference. An int or a QString ends in the catch-all, where nothing is left
        // to compare.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        QCOMPARE(NorvaneErrorText::forDisplay(e), expected);
    } catch (...) {
    }
}

// Follows one server message through each way of reading it: localize(), message(), what() as
// UTF-8 and forDisplay(). German is chosen because the text has the Portuguese look, so losing the
// flag at any point would turn it into the German server error.
void TestNorvaneErrorText::serverMessageIsKeptByLocalizeAndByForDisplay() {
    PosLocaleController::useConfiguredCode(QStringLiteral("de-DE"));
    const QString raw = QStringLiteral("Não foi possível gravar o documento.");
    const NorvaneException error(raw, QStringLiteral("SERVICE_ERROR"), true);

    QCOMPARE(NorvaneErrorText::localize(raw, QStringLiteral("SERVICE_ERROR"), true), raw);
    QCOMPARE(error.message(), raw);
    QCOMPARE(QString::fromUtf8(error.what()), raw);
    QCOMPARE(NorvaneErrorText::forDisplay(error), raw);
}

// A write whose reply never came may have been done; every answer of the back office,
// and a failure before sending, left nothing written.
void TestNorvaneErrorText::writeOutcome_data() {
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("text");
    const QString advice = QStringLiteral("Consulte a lista antes de repetir.");
    // Starts with a blank because it is appended straight to the message, and ends with the advice
    // that WriteOutcome::checkListAdvice() has to return word for word.
    const QString warning = QStringLiteral(" Sem resposta do servidor: a gravação pode ter sido feita. ") + advice;
    const QString timeout = QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente.");
    QTest::newRow("a time-out may be done")
        << std::make_exception_ptr(NorvaneException(timeout, QStringLiteral("TIMEOUT"), false)) << timeout + warning;
    QTest::newRow("a lost connection may be done")
        << std::make_exception_ptr(NorvaneException(QStringLiteral("Sem ligação."), QStringLiteral("CONNECTION"), false))
        << QStringLiteral("Sem ligação.") + warning;
    QTest::newRow("a refusal of the back office was not done")
        << std::make_exception_ptr(NorvaneException(QStringLiteral("Bloqueado."), QStringLiteral("LOCKED"), true))
        << QStringLiteral("Bloqueado.");
    // The message says that the service did not respond, and the flag is false, yet the write does
    // not count as uncertain. What decides is the code: here only TIMEOUT and CONNECTION bring the
    // warning, not the wording or the flag.
    QTest::newRow("a status other than 200 was answered")
        << std::make_exception_ptr(NorvaneException(QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                                                    QStringLiteral("SERVICE_ERROR"), false))
        << QStringLiteral("O serviço não respondeu ao pedido. Tente novamente.");
    QTest::newRow("another failure is not a transport's")
        << std::make_exception_ptr(std::runtime_error("x")) << NorvaneErrorText::forDisplay(std::runtime_error("x"));
    // This expected text is computed before writeOutcome() configures pt, with no code and no
    // device locale set. The row therefore also relies on that state giving the same generic text
    // as pt.
    QTest::newRow("no error") << std::exception_ptr() << NorvaneErrorText::forDisplay(std::exception_ptr());
}

void TestNorvaneErrorText::writeOutcome() {
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    // With a Portuguese interface the messages come back as written, so the rows can compare the
    // original text plus the warning.
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    QCOMPARE(WriteOutcome::failureText(error, WriteOutcome::checkListAdvice()), text);
    // Ties the two functions together: unknown() must be true exactly when the warning is part of
    // the text. Code that asks unknown() before repeating a write then agrees with what the user
    // was told.
    QCOMPARE(WriteOutcome::unknown(error), text.contains(u"pode ter sido feita"));
}

// Titles are found by base language, so a regional code such as fr-CH or nl-BE needs no entry of
// its own. Languages without a title get the English one, even da, whose generic error texts are
// Portuguese.
void TestNorvaneErrorText::sessionTitle_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pt-PT") << QStringLiteral("pt-PT") << QStringLiteral("Sessão terminada");
    QTest::newRow("pt-BR takes key pt") << QStringLiteral("pt-BR") << QStringLiteral("Sessão terminada");
    QTest::newRow("es-ES") << QStringLiteral("es-ES") << QStringLiteral("Sesión terminada");
    QTest::newRow("es-419 takes key es") << QStringLiteral("es-419") << QStringLiteral("Sesión terminada");
    QTest::newRow("ca-ES") << QStringLiteral("ca-ES") << QStringLiteral("Sessió acabada");
    QTest::newRow("gl-ES") << QStringLiteral("gl-ES") << QStringLiteral("Sesión rematada");
    QTest::newRow("eu-ES") << QStringLiteral("eu-ES") << QStringLiteral("Saioa amaitu da");
    QTest::newRow("fr-CH") << QStringLiteral("fr-CH") << QStringLiteral("Session terminée");
    QTest::newRow("it-IT") << QStringLiteral("it-IT") << QStringLiteral("Sessione terminata");
    QTest::newRow("de-DE") << QStringLiteral("de-DE") << QStringLiteral("Sitzung beendet");
    QTest::newRow("ga-IE") << QStringLiteral("ga-IE") << QStringLiteral("Seisiún críochnaithe");
    QTest::newRow("nl-BE") << QStringLiteral("nl-BE") << QStringLiteral("Sessie beëindigd");
    QTest::newRow("en-GB") << QStringLiteral("en-GB") << QStringLiteral("Session ended");
    QTest::newRow("da falls back") << QStringLiteral("da") << QStringLiteral("Session ended");
    QTest::newRow("zh-Hant falls back") << QStringLiteral("zh-Hant") << QStringLiteral("Session ended");
}

void TestNorvaneErrorText::sessionTitle() {
    QFETCH(QString, language);
    QFETCH(QString, expected);

    PosLocaleController::useConfiguredCode(language);
    QCOMPARE(NorvaneErrorText::sessionTitle(), expected);
}

// An empty 'configured' column leaves the language to the device. The title is checked beside the
// message because the two have different fallbacks, and both must follow the same device.
void TestNorvaneErrorText::followsTheDeviceWithoutConfiguredCode_data() {
    QTest::addColumn<LocaleId>("device");
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("title");

    const QString none;
    const QString invalidRequest = QStringLiteral("INVALID_REQUEST");
    const QString sessionInvalid = QStringLiteral("SESSION_INVALID");
    const QString english = QStringLiteral("Session ended");
    const QString portuguese = QStringLiteral("Sessão terminada");
    const QString spanish = QStringLiteral("Sesión terminada");

    QTest::newRow("device en-GB: ended session in English")
        << LocaleId(QStringLiteral("en"), {}, QStringLiteral("GB")) << none
        << QStringLiteral("A sessão terminou.") << none << kSessionEn << english;
    // 'Falha geral' has no code and reaches rule 11 through 'falha '. The expected text is
    // generic, so this proves that the generic texts follow the device too, not only the session
    // and invalid-input tables.
    QTest::newRow("device en-GB: the generic text from the device's language")
        << LocaleId(QStringLiteral("en"), {}, QStringLiteral("GB")) << none << QStringLiteral("Falha geral")
        << none << kEnServer << english;
    QTest::newRow("device de-DE: the generic text from the device's language")
        << LocaleId(QStringLiteral("de"), {}, QStringLiteral("DE")) << none << QStringLiteral("Falha geral")
        << none << serverErrorOf(QStringLiteral("de-DE")) << QStringLiteral("Sitzung beendet");
    QTest::newRow("device pt-PT: messages as they came")
        << LocaleId(QStringLiteral("pt"), {}, QStringLiteral("PT")) << none
        << QStringLiteral("Indique o utilizador.") << invalidRequest
        << QStringLiteral("Indique o utilizador.") << portuguese;
    QTest::newRow("device pt-BR: messages as they came")
        << LocaleId(QStringLiteral("pt"), {}, QStringLiteral("BR")) << none << QStringLiteral("Sem stock")
        << none << QStringLiteral("Sem stock") << portuguese;
    // The device's es-MX is mapped to es-419 before any lookup. This row finds the Spanish session
    // text through the shortened key; the next one finds no invalid-input text under the full code
    // and gets the server error.
    QTest::newRow("device es-MX is es-419: ended session in Spanish")
        << LocaleId(QStringLiteral("es"), {}, QStringLiteral("MX")) << none
        << QStringLiteral("Sessão expirada") << sessionInvalid << kSessionEs << spanish;
    QTest::newRow("device es-MX is es-419: no invalid-input text")
        << LocaleId(QStringLiteral("es"), {}, QStringLiteral("MX")) << none
        << QStringLiteral("Indique o NIF.") << invalidRequest << serverErrorOf(QStringLiteral("es-419"))
        << spanish;
    QTest::newRow("device de-AT takes the German tables")
        << LocaleId(QStringLiteral("de"), {}, QStringLiteral("AT")) << none
        << QStringLiteral("Sessão expirada") << sessionInvalid << kSessionDe
        << QStringLiteral("Sitzung beendet");
    QTest::newRow("device da-DK falls back")
        << LocaleId(QStringLiteral("da"), {}, QStringLiteral("DK")) << none
        << QStringLiteral("Plz see Document Date") << none << kDatedEn << english;
    // Unlike es-MX, es-AR is not mapped to another Spanish. The interface becomes Portuguese, so
    // 'Sem stock' is kept by rule 4 and the title is Portuguese, not Spanish or English.
    QTest::newRow("device es-AR is outside the catalogue: Portuguese")
        << LocaleId(QStringLiteral("es"), {}, QStringLiteral("AR")) << none << QStringLiteral("Sem stock")
        << none << QStringLiteral("Sem stock") << portuguese;
    // This row and the next set a device locale and a configured code that disagree, so a result
    // in the device's language would show that the wrong one was used.
    QTest::newRow("configured en-GB wins over a German device")
        << LocaleId(QStringLiteral("de"), {}, QStringLiteral("DE")) << QStringLiteral("en-GB")
        << QStringLiteral("A sessão terminou.") << none << kSessionEn << english;
    QTest::newRow("configured pt-PT wins over an English device")
        << LocaleId(QStringLiteral("en"), {}, QStringLiteral("GB")) << QStringLiteral("pt-PT")
        << QStringLiteral("Sem stock") << none << QStringLiteral("Sem stock") << portuguese;
}

void TestNorvaneErrorText::followsTheDeviceWithoutConfiguredCode() {
    QFETCH(LocaleId, device);
    QFETCH(QString, configured);
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(QString, title);

    // followDevice() first drops any configured code, so the device locale set next takes effect.
    // The configured code comes last and only for rows that have one; the device stays set to show
    // that it is overruled.
    PosLocaleController::followDevice();
    PosLocaleController::setDeviceLocale(device);
    if (!configured.isEmpty())
        PosLocaleController::useConfiguredCode(configured);
    // Called without the server flag, the message is treated as the client's own: 'A sessão
    // terminou.' on an en-GB device becomes kSessionEn, where a server message would be kept.
    QCOMPARE(NorvaneErrorText::localize(text, code), expected);
    QCOMPARE(NorvaneErrorText::sessionTitle(), title);
}

// Supplies main(), which builds the application object and runs the test class. As the class with
// Q_OBJECT is declared in a .cpp, moc's generated code has to be included after it, or its
// meta-object functions would be undefined at link time.
QTEST_MAIN(TestNorvaneErrorText)
#include "tst_norvane_error_text.moc"
