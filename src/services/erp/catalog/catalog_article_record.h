#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/lookup_value.h"
#include "services/row.h"

// The input rule of a numeric article field: `precision` digits in all, `scale` of them
// after the decimal separator.
struct CatalogNumericSpec {
    int precision = 0;
    int scale = 0;
};

// One of the article's flags: its field, its label and whether it is set when the record
// has no value for it.
struct CatalogFlag {
    QString name;
    QString label;
    bool setByDefault = false;
};

// One of the look-ups the article form loads: the request and how its rows become
// choices of `field`.
struct CatalogLookupSpec {
    QString action;
    QString query;
    QString field;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The article record of the article form: its 66 text fields and 9 flags in the order
// they are saved, how each takes its first value from the record the workspace opened,
// the input rule of the numeric fields, the colour field and the look-ups that feed the
// pick lists.
namespace CatalogArticleRecord {

// The 66 fields, in the order of the saved values.
const QStringList& fields();
// The 9 flags, in the order of the saved values.
const QList<CatalogFlag>& flags();
// The field's numeric rule; none for a text field.
std::optional<CatalogNumericSpec> numericSpec(QStringView field);
// Whether an edit of a numeric field may leave `text`: empty, a lone "-", or an optional
// "-", at most precision - scale digits and, only with a scale, a "," or "." with at most
// scale digits.
bool acceptsNumber(const CatalogNumericSpec& spec, const QString& text);

// The first text of a field: the record's trimmed value, else the field's fallback
// ("Referencia" from "Codigo" or "Artigo", "Descricao" from "Nome", "Preco_Venda" from
// "Preco", the defaults of "Cor", "Margem", "Desconto_Maximo" and the stock fields).
QString initialText(const Row& record, const QString& field);
// The first texts of all 66 fields, in order, with a blank "Ordem" made "0".
Row initialTexts(const Row& record);
// The flag's value in the record, lower-cased: "1", "true" and "sim" set it; a missing
// or empty value gives the flag's default.
bool initialFlag(const Row& record, const CatalogFlag& flag);
QHash<QString, bool> initialFlags(const Row& record);

// The values a save sends: the 66 fields trimmed, then the 9 flags as "1" or "0".
Row values(const Row& texts, const QHash<QString, bool>& flags);
// "Obrigatório" when the trimmed text is blank, else "".
QString requiredError(const QString& text);
// The "Ordem" list's choice for a text: the whole number when it lies in 0..99, else 0.
int orderChoice(const QString& text);

// The swatch of a "Cor" text: its first three runs of digits as red, green and blue, each
// modulo 256 (a run too long to read counts as 255); white with fewer than three runs.
QColor swatchColor(const QString& text);
// "rgb(r, g, b)" of a colour.
QString rgbText(const QColor& color);
// The 20 colours of the palette, in order.
const QList<QColor>& palette();

// The 14 look-ups, in the order in which they are requested.
const QList<CatalogLookupSpec>& lookups();
// The choices of one look-up's rows (rows without a code dropped, order kept).
QList<LookupValue> lookupValues(const QList<Row>& rows, const CatalogLookupSpec& spec);

}  // namespace CatalogArticleRecord
