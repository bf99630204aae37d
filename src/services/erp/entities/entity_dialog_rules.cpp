/*
 * Answers, from a dialog's title and a key, how an input is labelled, locked and checked, and
 * which texts a chosen file or search result fills in. Titles and keys are compared exactly,
 * accents and capitals included, and an unknown title simply has no required keys. Before a save,
 * check() tests for blanks first, then rewrites a price's numbers in the caller's record, then
 * compares the passwords, stopping at the first failure.
 */
#include "services/erp/entities/entity_dialog_rules.h"

#include "services/decimal_text.h"
#include "services/erp/entities/entity_sub_records.h"

#include <cmath>

namespace EntityDialogRules {

// Built on the first call and kept until the program ends, so callers may hold the reference.
const EntityDialogKeys& keys() {
    static const EntityDialogKeys named;
    return named;
}

QString label(const QString& key) {
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("Codigo_MM"), QStringLiteral("Modelo")},
        {QStringLiteral("Descricao_Postal"), QStringLiteral("Descrição postal")},
        {QStringLiteral("Observacoes"), QStringLiteral("Observações")},
        {QStringLiteral("Morada2"), QStringLiteral("Complemento")},
        {QStringLiteral("Inicio"), QStringLiteral("Início")},
        {QStringLiteral("Variavel"), QStringLiteral("Variável")},
        {QStringLiteral("User"), QStringLiteral("Utilizador")},
        {QStringLiteral("Nivel"), QStringLiteral("Nível")},
        {QStringLiteral("Password"), QStringLiteral("Palavra-passe")},
        {QStringLiteral("ConfirmPassword"), QStringLiteral("Confirmar palavra-passe")},
    };
    for (const auto& [name, text] : labels) {
        if (name == key)
            return text;
    }
    // A copy, because replace() changes the text in place. "Nome_Ficheiro" becomes "Nome
    // Ficheiro".
    QString text = key;
    return text.replace(u'_', u' ');
}

bool locked(const QString& key, bool readOnly, const Row& values) {
    if (readOnly)
        return true;
    if (key == u"Entidade" || key == u"Contacto" || key == u"Codigo_Morada" || key == u"Sistema" || key == u"Data")
        return true;
    // A new record has no "Data" yet, so its variable or contact type can still be chosen. Once
    // saved these identify the record, while its value or number stays editable.
    return (key == u"Variavel" || key == u"Tipo_Contacto") && !values.value(u"Data").isEmpty();
}

bool masked(const QString& key) { return key == u"Password" || key == u"ConfirmPassword"; }

bool decimal(const QString& title, const QString& key) {
    // The title matters because "Valor" is also a key of "Variável", where it is not treated as a
    // number. These four keys must stay in step with rewrittenNumbers().
    return title == u"Preço" && (key == u"Inicio" || key == u"Fim" || key == u"Valor" || key == u"Desconto");
}

QStringList requiredKeys(const QString& title) {
    if (title == u"Contacto")
        return {QStringLiteral("Nome")};
    if (title == u"Forma de contacto")
        return {QStringLiteral("Tipo_Contacto"), QStringLiteral("Numero")};
    if (title == u"Ficheiro")
        return {QStringLiteral("Nome_Ficheiro"), QStringLiteral("Conteudo")};
    if (title == u"Acesso")
        return {QStringLiteral("User"), QStringLiteral("Password"), QStringLiteral("ConfirmPassword"),
                QStringLiteral("Nivel")};
    if (title == u"Marca e Modelo")
        return {QStringLiteral("Marca"), QStringLiteral("Codigo_MM")};
    if (title == u"Relacionado")
        return {QStringLiteral("Relacionado")};
    if (title == u"Variável")
        return {QStringLiteral("Variavel"), QStringLiteral("Valor")};
    if (title == u"Preço")
        return {QStringLiteral("Referencia"), QStringLiteral("Inicio"), QStringLiteral("Fim"), QStringLiteral("Valor"),
                QStringLiteral("Desconto")};
    return {};
}

int lines(const QString& key) { return key == keys().notes ? 4 : 1; }

bool isAccess(const QString& title) { return title == u"Acesso"; }

// check() goes through the numbers in this order, so the first bad one here is the one its message
// names.
QStringList rewrittenNumbers(const QString& title) {
    if (title != u"Preço")
        return {};
    return {QStringLiteral("Inicio"), QStringLiteral("Fim"), QStringLiteral("Valor"), QStringLiteral("Desconto")};
}

// The size is that of the raw bytes, not of the encoded text: 4 bytes give "4" beside 8 characters
// of base64.
Row fileFields(const QString& name, const QByteArray& content) {
    const EntityDialogKeys& key = keys();
    return Row{{key.fileName, name},
               {key.fileType, EntitySubRecords::mediaType(name)},
               {key.fileSize, QString::number(content.size())},
               {key.content, QString::fromLatin1(content.toBase64())}};
}

Row relatedFields(const Row& picked) {
    return Row{{keys().related, picked.firstNonBlank({u"Entidade", u"Codigo", u"Entity"}).trimmed()},
               {keys().description, picked.firstNonBlank({u"Nome", u"Descricao", u"Name"}).trimmed()}};
}

std::optional<Row> referenceFields(const Row& picked, bool withDescription) {
    const QString code = picked.firstNonBlank({u"Referencia", u"Codigo"}).trimmed();
    // Without a code there is no article to refer to, so nothing is filled, not even the
    // description.
    if (code.isEmpty())
        return std::nullopt;
    Row fields{{keys().reference, code}};
    if (withDescription)
        fields.insert(keys().description,
                      picked.contains(u"Descricao") ? picked.value(u"Descricao") : picked.value(u"Nome"));
    return fields;
}

std::optional<QString> check(const QString& title, Row& record) {
    for (const QString& key : requiredKeys(title)) {
        // A key absent from the record counts as blank.
        if (!record.contains(key) || record.value(key).trimmed().isEmpty())
            return QStringLiteral("Preencha os campos e escolha um valor válido das listas.");
    }
    if (title == u"Preço") {
        for (const QString& key : rewrittenNumbers(title)) {
            // A typed number within the exact range, sent back with a decimal point and the
            // decimals it was typed with ("1.234,5" goes as "1234.5").
            const std::optional<DecimalText::Literal> number = DecimalText::readTyped(record.value(key), true);
            // toScaled() is called only to learn whether the number fits; its result is not used.
            // Passing the written decimals keeps "2,50" as "2.50".
            if (!number || !DecimalText::toScaled(*number, number->writtenDecimals))
                return QStringLiteral("Indique um número válido em ") + key + u'.';
            record.insert(key, DecimalText::write(*number, number->writtenDecimals, u'.'));
        }
    }
    // Compared untrimmed, so "abc" and "abc " do not match although both pass the blank test
    // above.
    if (isAccess(title) && record.value(u"Password") != record.value(u"ConfirmPassword"))
        return QStringLiteral("As palavras-passe não coincidem.");
    return std::nullopt;
}

QString accessLevelNote() {
    return QStringLiteral("A alteração do nível aguarda uma operação oficial disponível no servidor.");
}

// The title is lowered to sit inside the sentence: "Preço" gives "Confirma a eliminação de
// preço?".
QString deleteQuestion(const QString& title) {
    return QStringLiteral("Confirma a eliminação de ") + title.toLower() + u'?';
}

}  // namespace EntityDialogRules
