#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "services/row.h"

// How an article field is edited on the form.
enum class CatalogEditorKind {
    Text,
    Required,        // a text that must not be blank
    Code,            // the required code, locked once the article exists
    Number,
    ReadOnlyNumber,
    HintNumber,      // a number with a hint beside it
    Lookup,
    Order,           // the 0..99 pick list
    Check,           // one flag
    CheckPair,       // the two tax-included flags side by side
    Color,
    Notes,
    Commission,
};

// How an editor's width follows its group: a fixed width (at most the group's), the
// group less `fixed` from 980 on and else `alternative`, the group's inner width, half
// of it or a third.
enum class CatalogWidthRule { Fixed, Wide, Inner, Half, Third };

// One editor of a record tab of the article form.
struct CatalogEditorSpec {
    int group = 0;  // the framed group it is shown in, from 0
    QString field;  // the record field or flag it edits
    QString label;
    CatalogEditorKind kind = CatalogEditorKind::Text;
    CatalogWidthRule rule = CatalogWidthRule::Fixed;
    int fixed = 0;
    int alternative = 0;
    QString hint;
};

// The three tabs of the article form over the record itself.
enum class CatalogRecordTab { Ficha, Complemento, Comissoes };

// The editors of the article record's tabs, in the order they are shown, and the named
// fields the form reads and writes outside them.
namespace CatalogArticleEditors {

// "Ficha" (four groups), "Complemento" (four) and "Comissões" (one).
const QList<CatalogEditorSpec>& editors(CatalogRecordTab tab);
// The groups a tab shows its editors in.
int groupCount(CatalogRecordTab tab);
// The two flags of the CheckPair editor: "Iva_Incluido", "Iva_Incluido_Fornecedor".
const QStringList& pairedFlags();

// The fields the form keeps apart from the list above.
QString referenceField();  // "Referencia"
QString colourField();     // "Cor"
QString orderField();      // "Ordem"

// The trimmed code of the article being edited.
QString reference(const Row& texts);

}  // namespace CatalogArticleEditors
