#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/row.h"

class DocumentFormRecord;

// The sub-records a document's tabs write straight to the back office: its duplicates
// (instalments), its seals and its attached files. Each write's request fields, its
// input checks and the rule by which its reply confirms it.
namespace DocumentSubRecords {

// --- duplicates ---
// The first failing check of "GERAR", in order: the quantity (0 to 32767; 0 skips the
// rest), the start date, the day counts, the value (at least 1, at most the total).
std::optional<QString> duplicateError(const DocumentFormRecord& record);
// The quantity sent (trimmed "Duplicata_Quantidade"; valid once duplicateError() passed).
int duplicateQuantity(const DocumentFormRecord& record);
// "Documento" followed by all the form's values.
Row duplicateFields(const DocumentFormRecord& record);
// Throws the unconfirmed error unless a row repeats the number with "Quantidade_Criada"
// equal to the quantity sent.
void requireDuplicatesConfirmed(const QList<Row>& rows, const QString& number, int quantity);
// The six cells of a row of "Parcelas", and those of the row shown for none.
QStringList duplicateCells(const Row& row);
QStringList noDuplicateCells();

// --- seals ---
// {"Documento", "Lacres": the trimmed seal number}.
Row sealFields(const QString& number, const QString& seal);
// The eight cells of a seal row, as received.
QStringList sealCells(const Row& row);
// The seal inputs emptied once a seal is recorded: "Lacre_Numero", "Lacre_Quantidade".
Row sealClearedInputs();

// --- files ---
// Files larger than this are refused before they are read.
constexpr qint64 maxFileBytes = 20 * 1024 * 1024;
// The refusal of a file of that size, or none.
std::optional<QString> fileSizeError(qint64 bytes);
// "application/" and the extension in lower case; "application/octet-stream" without one.
QString fileType(const QString& fileName);
// "Documento", "Ficheiro_Nome", "Ficheiro_Tipo", "Ficheiro_Descricao" (trimmed),
// "Ficheiro_Tamanho" and "Ficheiro_Conteudo" (Base64 with padding).
Row fileFields(const QString& number, const QString& name, const QString& type, const QString& description,
               const QByteArray& content);
// Throws the unconfirmed error unless a row has a non-blank "Ficheiro".
void requireFileConfirmed(const QList<Row>& rows);
// The six cells of a file row, as received.
QStringList fileCells(const Row& row);
// The file inputs emptied once a file is attached: its name, type and description.
Row fileClearedInputs();

}  // namespace DocumentSubRecords
