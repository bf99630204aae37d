/*
 * Checks and builds what is sent for the duplicates, seals and files of a document, and turns the
 * answered rows into table cells. For duplicates, duplicateError() comes first, then
 * duplicateQuantity() and duplicateFields() supply the request, and requireDuplicatesConfirmed()
 * compares the answer with that same quantity. Files follow a similar path from the size check to
 * requireFileConfirmed(). The functions keep no state and report a refusal as a text, a missing
 * confirmation as an exception.
 */
#include "services/erp/documents/document_sub_records.h"

#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_numbers.h"
#include "services/erp/documents/document_tab_commands.h"
#include "services/norvane_exception.h"

namespace DocumentSubRecords {

namespace {

std::optional<int> integerIn(const QString& text, int minimum, int maximum) {
    bool ok = false;
    // Only whole numbers convert: " 30 " gives 30, while "", "abc" and "1,5" leave ok false and
    // end as no value, just like a number out of range.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// The upper limit is fixed in the text, so it must change together with the maximum the callers
// give integerIn().
QString rangeError(const QString& label, int minimum) {
    return label + QStringLiteral(": indique um inteiro entre ") + QString::number(minimum) +
           QStringLiteral(" e 32767.");
}

}  // namespace

std::optional<QString> duplicateError(const DocumentFormRecord& record) {
    const std::optional<int> quantity = integerIn(record.text(QStringLiteral("Duplicata_Quantidade")), 0, 32767);
    if (!quantity)
        return QStringLiteral("Indique uma quantidade inteira entre 0 e 32767.");
    // Zero is a valid request and ends the check here: the start date, the intervals and the value
    // may then be blank or wrong.
    if (*quantity == 0)
        return std::nullopt;
    if (!DocumentFieldRules::strictDate(record.text(QStringLiteral("Duplicata_Inicio"))).isValid())
        return QStringLiteral("Indique uma data de início válida (AAAA-MM-DD).");
    if (!integerIn(record.text(QStringLiteral("Duplicata_Espacamento")), 1, 32767))
        return rangeError(QStringLiteral("Espaçamento dias"), 1);
    if (!integerIn(record.text(QStringLiteral("Duplicata_Protesto")), 0, 32767))
        return rangeError(QStringLiteral("Protesto dias"), 0);
    const DecimalText::Literal value = DocumentNumbers::number(record.text(QStringLiteral("Duplicata_Valor")));
    // Compared as decimals, with no floating-point rounding: 0,99 is refused and 1,00 passes.
    if (DecimalText::compare(value, DecimalText::fromScaled(1, 0)) < 0)
        return QStringLiteral("Indique o valor total das duplicatas (mínimo 1,00).");
    // The total itself is allowed: with a total of 250,00, a value of 250,00 passes and 250,01 is
    // refused.
    if (DecimalText::compare(value, DocumentNumbers::number(record.text(QStringLiteral("Total")))) > 0)
        return QStringLiteral("Indique um valor igual ou inferior ao total do documento.");
    return std::nullopt;
}

int duplicateQuantity(const DocumentFormRecord& record) {
    // Unreadable text also gives 0, which looks the same as a typed zero, so the result means
    // something only after duplicateError() has found nothing.
    return record.text(QStringLiteral("Duplicata_Quantidade")).trimmed().toInt();
}

Row duplicateFields(const DocumentFormRecord& record) {
    return DocumentTabCommands::fields(record);
}

void requireDuplicatesConfirmed(const QList<Row>& rows, const QString& number, int quantity) {
    for (const Row& row : rows) {
        bool ok = false;
        const int created = row.value(u"Quantidade_Criada").trimmed().toInt(&ok);
        // ok matters when the quantity is 0: a failed conversion also yields 0, and a row with a
        // blank count would otherwise pass as confirmation. The document and the count must match
        // in the same row.
        if (row.value(u"Documento") == number && ok && created == quantity)
            return;
    }
    throw NorvaneException(
        QStringLiteral("O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."),
        QStringLiteral("SERVICE_ERROR"), false);
}

QStringList duplicateCells(const Row& row) {
    // Several keys are tried for the sequence and the due date, "Data" being the last resort for
    // the latter, although it also fills the last cell. The dash for "Dia" stands for a missing
    // key; a key present with an empty value shows as empty.
    return {row.firstNonBlank({u"Sequencia", u"Duplicata", u"Numero_Duplicata", u"Numero"}).trimmed(),
            DocumentNumbers::shown(row.value(u"Valor"), 2),
            row.firstNonBlank({u"Data_Vencimento", u"Vencimento", u"Data"}).trimmed(),
            row.value(u"Data_Protesto"),
            row.contains(u"Dia") ? row.value(u"Dia") : QStringLiteral("—"),
            row.value(u"Data")};
}

QStringList noDuplicateCells() {
    // Six cells, as many as duplicateCells() gives, so that the placeholder fills the same
    // columns.
    return {QStringLiteral("Sem duplicatas"), QStringLiteral("—"), QStringLiteral("—"),
            QStringLiteral("—"),              QStringLiteral("—"), QStringLiteral("—")};
}

Row sealFields(const QString& number, const QString& seal) {
    // The seal goes out under "Lacres", not under the form's own key "Lacre_Numero", which is the
    // one sealClearedInputs() empties.
    return Row{{QStringLiteral("Documento"), number}, {QStringLiteral("Lacres"), seal.trimmed()}};
}

Row sealClearedInputs() {
    return Row{{QStringLiteral("Lacre_Numero"), QString()}, {QStringLiteral("Lacre_Quantidade"), QString()}};
}

QStringList sealCells(const Row& row) {
    return {row.value(u"Lacres"), row.value(u"Peso_Liquido"), row.value(u"Peso_Bruto"), row.value(u"Altura"),
            row.value(u"Comprimento"), row.value(u"Largura"), row.value(u"Data"), row.value(u"UserID")};
}

std::optional<QString> fileSizeError(qint64 bytes) {
    // A file of exactly maxFileBytes is still accepted.
    if (bytes <= maxFileBytes)
        return std::nullopt;
    return QStringLiteral("O ficheiro tem mais de 20 MB e não pode ser anexado.");
}

QString fileType(const QString& fileName) {
    // Only what follows the last point counts: "contrato.v2.PDF" gives "application/pdf". A name
    // without a point, or ending in one, falls back to the general binary type. The content is not
    // looked at.
    const qsizetype point = fileName.lastIndexOf(u'.');
    const QString extension = point < 0 ? QString() : fileName.mid(point + 1).trimmed().toLower();
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    return QStringLiteral("application/") + extension;
}

Row fileFields(const QString& number, const QString& name, const QString& type, const QString& description,
               const QByteArray& content) {
    // The size is that of the raw bytes, not of the encoded text: 3 bytes are announced as "3" and
    // travel as 4 Base64 characters. Base64 is plain ASCII, so the Latin-1 conversion loses
    // nothing.
    return Row{{QStringLiteral("Documento"), number},
               {QStringLiteral("Ficheiro_Nome"), name.trimmed()},
               {QStringLiteral("Ficheiro_Tipo"), type.trimmed()},
               {QStringLiteral("Ficheiro_Descricao"), description.trimmed()},
               {QStringLiteral("Ficheiro_Tamanho"), QString::number(content.size())},
               {QStringLiteral("Ficheiro_Conteudo"), QString::fromLatin1(content.toBase64())}};
}

Row fileClearedInputs() {
    return Row{{QStringLiteral("Ficheiro_Nome"), QString()},
               {QStringLiteral("Ficheiro_Tipo"), QString()},
               {QStringLiteral("Ficheiro_Descricao"), QString()}};
}

void requireFileConfirmed(const QList<Row>& rows) {
    for (const Row& row : rows) {
        // One row with a non-blank "Ficheiro" is enough; an empty answer, or rows that all leave
        // it blank, ends in the exception below.
        if (!row.value(u"Ficheiro").trimmed().isEmpty())
            return;
    }
    throw NorvaneException(QStringLiteral("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."),
                           QStringLiteral("SERVICE_ERROR"), false);
}

QStringList fileCells(const Row& row) {
    return {row.value(u"Nome_Ficheiro"),    row.value(u"Descricao"), row.value(u"Tipo_Ficheiro"),
            row.value(u"Tamanho_Ficheiro"), row.value(u"Data"),      row.value(u"UserID")};
}

}  // namespace DocumentSubRecords
