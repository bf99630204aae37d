#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "services/row.h"

// How the document form creates, changes and deletes its lines: the number rules of
// quantity, price and discount, the line the inline creator makes, the fields each line
// action sends, the answers that confirm them, and the local changes of a document that
// is not stored yet. The widgets call these; nothing here knows about widgets.
namespace DocumentLineRules {

// The number check of a line field: the trimmed value (empty: "Obrigatório" when
// `required`, else fine) with "," as "." must be an optional "-", 1 to `integers` digits,
// optionally "." and 1 to `decimals` digits; then non-zero and 0..100 when asked.
std::optional<QString> decimalError(const QString& value, int decimals, int integers, bool required = false,
                                    bool nonZero = false, bool percentage = false);

struct NumberRule {
    QString name;  // the line key
    int integer = 0;
    int decimal = 0;
    bool mandatory = false;
    bool nonZero = false;
    bool percent = false;

    std::optional<QString> error(const QString& value) const {
        return decimalError(value, decimal, integer, mandatory, nonZero, percent);
    }
};
// "Quantidade", "Preco", "Desconto", in the order they are checked.
const QList<NumberRule>& numberRules();

// The line "CRIAR LINHA" makes of the form's inline inputs ("LinhaProduto", ...): the
// reference, description, quantity ("1" when blank), price, discount and VAT code,
// trimmed. "LinhaEAN" takes no part.
Row inlineLine(const Row& formFields);
// The inline inputs after a product was picked in the search: "LinhaProduto",
// "LinhaDescricao", "LinhaPreco" and "LinhaIVA" (a VAT code only when the lookup has it).
Row pickedInputs(const Row& article, const QList<LookupValue>& vatRates);
// The inline inputs emptied; the quantity back to "1".
Row clearedInputs();

// Why a stored document's line cannot be sent, or none: a blank reference, a number
// outside its rule ("Quantidade: O valor deve ser diferente de zero"), a change without
// a line identifier.
std::optional<QString> saveError(const Row& line, bool create);
// What "Document.Line.Create" / "Document.Line.Update" send: "Documento", for a change
// "Numero_Linha_Documento", then the line's own entries, the three numbers as read by
// DecimalText::readTyped and written in the wire form with the decimals they were typed
// with ("1,50" is "1.50"; a blank stays blank);
// a creation without "Numero_Linha_Documento", a change without "Lote" and "Total_Linha".
Row saveFields(const QString& number, const Row& line, bool create);
// A creation is confirmed by an answer row whose "Numero_Linha_Documento" is an integer
// greater than 0.
bool creationConfirmed(const QList<Row>& rows);
// The identifier of the line created: the first such "Numero_Linha_Documento", trimmed.
std::optional<QString> createdLine(const QList<Row>& rows);
// What a creation whose answer did not confirm it tells (it may still have been made).
QString creationNotConfirmedText();

// Why a stored line cannot be deleted, or none (it has no "Numero_Linha_Documento").
std::optional<QString> deleteError(const Row& line);
// What "Document.Line.Delete" sends: "Documento", "Numero_Linha_Documento", then the
// line's own entries.
Row deleteFields(const QString& number, const Row& line);

// The lines of a document that is not stored after a local save: a creation (or a
// line whose "Linha" matches none) is appended, numbered by its "Linha" or count + 1;
// otherwise the line of that number is replaced.
QList<Row> withLocalLine(QList<Row> lines, const Row& line, bool create);

// Whether the line dialog locks the description: the article is stock-managed and not a
// service, by the line's "Servico" or the first article row that has one, and some
// article row's "Stock".
bool stockArticle(const Row& line, const QList<Row>& articleRows);
// The VAT entries of the line dialog: the lookup's, after the line's own code labelled
// by its rate ("IVA 23,00%", "IVA aplicado" without one) when the lookup lacks it.
QList<LookupValue> vatEntries(const Row& line, const QList<LookupValue>& vatRates);
// The answer of the line dialog: "Numero_Linha_Documento" of the line, then the
// thirteen line keys with the dialog's trimmed texts.
Row dialogAnswer(const Row& line, const Row& texts);

}  // namespace DocumentLineRules
