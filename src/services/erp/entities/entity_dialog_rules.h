#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/row.h"

// The keys of a sub-record that the dialog treats apart from plain texts and lists.
struct EntityDialogKeys {
    QString date = QStringLiteral("Data");
    QString description = QStringLiteral("Descricao");
    QString notes = QStringLiteral("Observacoes");
    // a file: its name (chosen, never typed), type, size and content
    QString fileName = QStringLiteral("Nome_Ficheiro");
    QString fileType = QStringLiteral("Tipo_Ficheiro");
    QString fileSize = QStringLiteral("Tamanho_Ficheiro");
    QString content = QStringLiteral("Conteudo");
    // the searched ones: the related entity and the price's article
    QString related = QStringLiteral("Relacionado");
    QString reference = QStringLiteral("Referencia");
    // the lists that reload the one after them
    QString brand = QStringLiteral("Marca");
    QString model = QStringLiteral("Codigo_MM");
    QString variable = QStringLiteral("Variavel");
    QString value = QStringLiteral("Valor");
    QString country = QStringLiteral("Pais");
    QString state = QStringLiteral("Estado");
    QString city = QStringLiteral("Municipio");
    // the typed passwords, forgotten when the dialog closes
    QStringList passwords = {QStringLiteral("Password"), QStringLiteral("ConfirmPassword")};
};

// The rules of the sub-record dialog that depend on the kind of record (its title): the
// label and lock of each key, and the checks a record passes before it is saved.
namespace EntityDialogRules {

const EntityDialogKeys& keys();

// "Codigo_MM" is "Modelo", ...; any other key is its own label with "_" as blanks.
QString label(const QString& key);
// Whether the key's input is locked: always in a read-only dialog and for the codes, and
// for the variable and the contact type of an existing record (a "Data" text).
bool locked(const QString& key, bool readOnly, const Row& values);
// The typed passwords, shown masked.
bool masked(const QString& key);
// Whether the key takes a decimal number (the price's limits, value and discount).
bool decimal(const QString& title, const QString& key);
// The keys that must not be blank before a save.
QStringList requiredKeys(const QString& title);
// The lines of a key's text: four for the notes, else one.
int lines(const QString& key);
// Whether the dialog of `title` is the one of the accesses.
bool isAccess(const QString& title);
// The numbers check() rewrites ("Inicio", "Fim", "Valor", "Desconto" of a price).
QStringList rewrittenNumbers(const QString& title);

// The texts a chosen file fills: its name, media type, size in bytes and the content in
// base64.
Row fileFields(const QString& name, const QByteArray& content);
// The texts a related entity picked in the search fills: "Relacionado", the first
// non-blank of "Entidade", "Codigo", "Entity"; "Descricao", of "Nome", "Descricao",
// "Name"; both trimmed.
Row relatedFields(const Row& picked);
// The texts an article picked in the search fills: "Referencia", the first non-blank of
// "Referencia", "Codigo" (trimmed), and when `withDescription` its "Descricao" (else its
// "Nome" when it has no "Descricao"); none without a code.
std::optional<Row> referenceFields(const Row& picked, bool withDescription);

// Checks the record before it is saved; a price's numbers are rewritten in place with
// "." as the decimal point (those before a refused one keep their rewritten text). Gives
// the message of the first failed check (not yet localized), or none.
std::optional<QString> check(const QString& title, Row& record);

// The line of a read-only access: its level waits for the back office.
QString accessLevelNote();
// The text of the delete confirmation: "Confirma a eliminação de " + title + "?".
QString deleteQuestion(const QString& title);

}  // namespace EntityDialogRules
