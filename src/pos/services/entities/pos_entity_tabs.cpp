/*
 * Holds the fixed table of form tabs and the rules built on it: which row keys feed a column,
 * which fields a dialog starts from and what a write is called. Lookups go by a tab's index, which
 * is not its position in the list, so isTab() and tab() both scan the table. fieldMap() turns an
 * opened row into the dialog's record, and writeName() joins an operation word to the tab's kind.
 * Apart from the table, nothing is kept between calls.
 */
#include "pos/services/entities/pos_entity_tabs.h"

namespace {

NvColumn column(const char* label, std::initializer_list<const char*> keys) {
    NvColumn made{QString::fromUtf8(label), {}};
    for (const char* key : keys)
        made.keys.append(QString::fromUtf8(key));
    return made;
}

QString first(const Row& row, std::initializer_list<QStringView> keys) { return row.firstNonBlank(keys); }

}  // namespace

namespace PosEntityTabs {

const QList<PosEntityTab>& all() {
    // Built once, on the first call, so the references that tab() hands out stay valid until the
    // program ends.
    static const QList<PosEntityTab> tabs{
        {0, QStringLiteral("record"), {}, {}, {}, {}},
        {1,
         QStringLiteral("contacts"),
         QStringLiteral("Zidi_De.Ver_Contactos"),
         QStringLiteral("newContact"),
         QStringLiteral("Contacto"),
         {column("Nome contacto", {"Nome", "Nome_Contacto", "Contacto"}),
          column("Observações", {"Observacoes", "Observação"}), column("Data", {"Data"})}},
        {2,
         QStringLiteral("addresses"),
         QStringLiteral("Zidi_De.Ver_Moradas"),
         QStringLiteral("newAddress"),
         QStringLiteral("Morada"),
         {column("#", {"Codigo_Morada", "Morada"}), column("Morada", {"Morada1", "Morada"}),
          column("N.º", {"Numero", "N"}), column("Morada 2", {"Morada2"}), column("Localidade", {"Localidade"}),
          column("País", {"Pais_Descricao", "Pais"}), column("Cód. Postal", {"Codigo_Postal"}),
          column("Descrição Postal", {"Descricao_Postal"}), column("Correspondência", {"Correspondencia"})}},
        {3,
         QStringLiteral("brandModel"),
         QStringLiteral("Zidi_De.Ver_Marca_Modelo"),
         {},
         {},
         {column("Marca e Modelo", {"Marca_Modelo", "Marca", "Modelo"}), column("Observações", {"Observacoes"}),
          column("Data", {"Data"})}},
        {8,
         QStringLiteral("prices"),
         QStringLiteral("Zidi_De.Ver_Precos"),
         {},
         {},
         {column("Referência", {"Referencia", "Referência"}), column("Descrição", {"Descricao", "Nome"}),
          column("Preço", {"Preco", "Preço"}), column("Data", {"Data"})}},
        {9,
         QStringLiteral("maps"),
         QStringLiteral("Zidi_De.Ver_Maps"),
         QStringLiteral("editMaps"),
         QStringLiteral("Maps"),
         {column("Morada", {"Morada"}), column("X", {"X"}), column("Y", {"Y"})}},
    };
    return tabs;
}

bool isTab(int index) {
    for (const PosEntityTab& t : all()) {
        // The indexes jump from 3 to 8, so a list position cannot stand for an index: tab 8 is at
        // position 4.
        if (t.index == index)
            return true;
    }
    return false;
}

const PosEntityTab& tab(int index) {
    for (const PosEntityTab& t : all()) {
        if (t.index == index)
            return t;
    }
    // An index outside the table, such as 5, gets the record tab, whose read name and kind are
    // empty. A caller that must tell the two apart asks isTab() first.
    return all().first();
}

Row fieldMap(int tab, const Row& row, const QString& entityCode) {
    // An empty row means a new record; the code fields are then left out of the map altogether,
    // not inserted blank.
    const bool existing = !row.isEmpty();
    Row map{{QStringLiteral("Entidade"), entityCode}};
    if (tab == 1) {
        if (existing) {
            // The contact's code under any of its names, so that an update carries it.
            map.insert(QStringLiteral("Contacto"),
                       first(row, {u"Contacto", u"Codigo_Contacto", u"Codigo", u"Numero_Contacto"}));
            // Contacto above may already be filled from this key: a row whose only code is
            // Numero_Contacto = 7 yields both fields with 7.
            if (row.contains(u"Numero_Contacto"))
                map.insert(QStringLiteral("Numero_Contacto"), row.value(u"Numero_Contacto"));
        }
        map.insert(QStringLiteral("Nome"), first(row, {u"Nome", u"Nome_Contacto"}));
        map.insert(QStringLiteral("Observacoes"), first(row, {u"Observacoes", u"Nota"}));
        map.insert(QStringLiteral("Sistema"), row.value(u"Sistema"));
        map.insert(QStringLiteral("Data"), row.value(u"Data"));
    } else if (tab == 2) {
        if (existing)
            map.insert(QStringLiteral("Codigo_Morada"), row.value(u"Codigo_Morada"));
        map.insert(QStringLiteral("Morada"), first(row, {u"Morada", u"Morada1"}));
        map.insert(QStringLiteral("Numero"), first(row, {u"Numero", u"N"}));
        map.insert(QStringLiteral("Morada2"), row.value(u"Morada2"));
        map.insert(QStringLiteral("Localidade"), row.value(u"Localidade"));
        map.insert(QStringLiteral("Pais"), row.value(u"Pais"));
        map.insert(QStringLiteral("Estado"), row.value(u"Estado"));
        map.insert(QStringLiteral("Municipio"), row.value(u"Municipio"));
        map.insert(QStringLiteral("Codigo_Postal"), first(row, {u"Codigo_Postal", u"CP"}));
        map.insert(QStringLiteral("Descricao_Postal"), row.value(u"Descricao_Postal"));
        map.insert(QStringLiteral("Vendedor"), row.value(u"Vendedor"));
        map.insert(QStringLiteral("Sistema"), row.value(u"Sistema"));
    } else if (tab == 9) {
        map.insert(QStringLiteral("Morada"), row.value(u"Morada"));
    }
    // Tabs 0, 3 and 8 match no branch, so their map holds Entidade alone.
    return map;
}

// The match is exact and the same for every tab: Codigo_Morada is locked while Morada stays
// editable.
bool isReadOnlyKey(const QString& key) {
    // The record's own keys: what the back office gave, never typed over.
    return key == u"Entidade" || key == u"Sistema" || key == u"Data" || key == u"Contacto" ||
           key == u"Codigo_Morada" || key == u"Numero_Contacto";
}

QString writeName(int index, const QString& operation) {
    // Index 2 with "Alterar" gives "Zidi_De.Alterar_Morada". The index must be that of a tab with
    // a kind, or the name ends at the underscore.
    return QStringLiteral("Zidi_De.") + operation + u'_' + tab(index).kind;
}

// The empty row is tested first because a new record has no Sistema of "1" to rule it out, yet
// nothing is stored that could be deleted.
bool canDelete(const Row& row) { return !row.isEmpty() && row.value(u"Sistema") != u"1"; }

}  // namespace PosEntityTabs
