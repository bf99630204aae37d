/*
 * Holds the fixed layout of the record tab as data. The groups() table is assembled by three small
 * helpers that convert the UTF-8 literals and fill the members their kind does not use with
 * neutral values. An input refers to its pick list by name only, and fixedEntries() turns such a
 * name into entries for the one list kept in code. Both tables are function-local statics, built
 * on the first call and shared afterwards, so the references returned stay valid until the program
 * ends.
 */
#include "services/erp/entities/entity_record_tab.h"

#include "services/erp/entities/entity_record.h"

namespace EntityRecordTab {

namespace {

using Kind = EntityInputKind;

// A text input has neither a box label nor a list, so both stay empty.
EntityInput text(const char* key, int width = 0, int lines = 1, bool required = false) {
    return EntityInput{Kind::Text, QString::fromUtf8(key), {}, width, lines, required, {}};
}

// The kind is overridden for the tax regimes alone, whose entries come from fixedEntries() instead
// of a read.
EntityInput lookup(const char* key, const char* list, int width, Kind kind = Kind::Lookup) {
    return EntityInput{kind, QString::fromUtf8(key), {}, width, 1, false, QString::fromUtf8(list)};
}

EntityInput flag(const char* key, const char* label) {
    return EntityInput{Kind::Flag, QString::fromUtf8(key), QString::fromUtf8(label), 120, 1, false, {}};
}

}  // namespace

const QList<QList<EntityInput>>& groups() {
    static const QList<QList<EntityInput>> all = {
        {
            EntityInput{Kind::Code, QStringLiteral("Entidade"), {}, 130, 1, false, {}},
            flag("Activo", "Ativo"),
            flag("Privado", "Privado"),
            EntityInput{Kind::Type, QStringLiteral("Tipo_Entidade"), {}, 215, 1, false, {}},
            text("Nome", 630, 1, true),
            text("Alias", 400),
            EntityInput{Kind::Colour, QStringLiteral("Cor"), {}, 215, 1, false, {}},
            lookup("Pais", "countries", 305),
            text("Contribuinte", 310),
            lookup("Actividade", "activities", 630),
            text("Suframa", 305),
        },
        {
            text("Nome_Contacto", 680),
            text("Telefone", 680),
            text("Telemovel", 680),
            text("Fax", 680),
            text("E_Mail", 680),
        },
        {
            text("Morada1", 390, 1, true),
            text("Numero"),
            text("Morada2", 630),
            text("Localidade", 630, 1, true),
            lookup("Estado", "states", 305),
            lookup("Municipio", "cities", 305),
            text("Codigo_Postal", 160, 1, true),
            text("Descricao_Postal", 455, 1, true),
        },
        {
            lookup("Tipo_Preco", "priceTypes", 240),
            text("Desconto1"),
            text("Desconto2"),
            lookup("Prazo_Pagamento", "paymentTerms", 240),
            lookup("Codigo_Iva_Empresa", "companyVats", 240),
            lookup("Zona", "zones", 240),
            lookup("Codigo_Regime_Tributario", "taxRegimes", 240, Kind::FixedList),
            text("Limite_Credito"),
            text("Observacoes", 700, 4),
        },
    };
    return all;
}

const EntityRecordNames& names() {
    static const EntityRecordNames named;
    return named;
}

// A name without fixed entries gives an empty list, so "countries" yields nothing here.
QList<LookupValue> fixedEntries(const QString& list) {
    return list == u"taxRegimes" ? EntityRecord::taxRegimes() : QList<LookupValue>{};
}

}  // namespace EntityRecordTab
