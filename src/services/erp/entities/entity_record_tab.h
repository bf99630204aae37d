#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"

// How an input of the record tab edits its key.
enum class EntityInputKind {
    Code,       // "Entidade": shown once the entity exists, read-only, digits only
    Flag,       // a check box ("Activo", "Privado")
    Type,       // the entity type's pick list
    Colour,     // the colour's pick list
    Text,
    Lookup,     // a pick list read from the back office, with a refresh button
    FixedList,  // a pick list of fixed entries, with a search button
};

// One input of the record tab: the record key it edits, the check box's text (flags
// only), its width (0: the default of its lines), its lines, whether it must not be
// blank, and the name of its pick list.
struct EntityInput {
    EntityInputKind kind = EntityInputKind::Text;
    QString key;
    QString boxLabel;
    int width = 0;
    int lines = 1;
    bool required = false;
    QString list;
};

// The keys and lists the record tab follows by name: the code, the flags, the type, the
// colour and the tax regime kept apart from the texts, and the place keys whose choices
// reload the lists below them.
struct EntityRecordNames {
    QString code = QStringLiteral("Entidade");
    QString active = QStringLiteral("Activo");
    QString isPrivate = QStringLiteral("Privado");
    QString type = QStringLiteral("Tipo_Entidade");
    QString colour = QStringLiteral("Cor");
    QString regime = QStringLiteral("Codigo_Regime_Tributario");
    QString country = QStringLiteral("Pais");
    QString state = QStringLiteral("Estado");
    QString city = QStringLiteral("Municipio");
    QString typesList = QStringLiteral("entityTypes");
    QString countriesList = QStringLiteral("countries");
    QString defaultColour = QStringLiteral("Green");
    QString defaultType = QStringLiteral("C");  // a type chosen empty
};

// The record tab "Ficha" of the entity form: its four groups of inputs (identity,
// contact, address, commercial) in the order shown.
namespace EntityRecordTab {

const QList<QList<EntityInput>>& groups();
const EntityRecordNames& names();
// The entries of a fixed pick list ("taxRegimes"); none for another list.
QList<LookupValue> fixedEntries(const QString& list);

}  // namespace EntityRecordTab
