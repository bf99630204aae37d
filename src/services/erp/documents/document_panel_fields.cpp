/*
 * Describes the form's panels as data: each function returns the fields of one panel, with their
 * key, label, width and, for pick-lists, the source of their entries. The small builders fill in
 * the parts a kind of field needs, and the panel functions only combine them. A source is just a
 * tag; DocumentPanelLists::of() resolves it to an actual list when asked, so the descriptions hold
 * no loaded data and can be built before any load. Keys are unique within a panel but not across
 * panels: "Referencia" is the external reference in the header and the article in the line dialog.
 */
#include "services/erp/documents/document_panel_fields.h"

#include "services/erp/documents/document_complement.h"

// The result points into data owned elsewhere and is valid only as long as that data lives. Null
// means that there is no list to offer, either because the field has no source or because the
// lists are not set yet, so callers must test for it.
const QList<LookupValue>* DocumentPanelLists::of(DocumentPanelField::Source source) const {
    using S = DocumentPanelField::Source;
    // Takes a pointer to member so that the null test on the lists is written once for all the
    // loaded sources.
    const auto loaded = [this](QList<LookupValue> DocumentLookups::Lists::*list) {
        return lists ? &(lists->*list) : nullptr;
    };
    using L = DocumentLookups::Lists;
    switch (source) {
    case S::None:
        return nullptr;
    case S::DocumentTypes:
        return loaded(&L::documentTypes);
    case S::Series:
        return loaded(&L::series);
    case S::Currencies:
        return loaded(&L::currencies);
    case S::Sellers:
        return loaded(&L::sellers);
    case S::VatRates:
        return loaded(&L::vatRates);
    case S::DeliveryConditions:
        return loaded(&L::codentValues);
    case S::TransactionNatures:
        return loaded(&L::nattraValues);
    case S::TransportModes:
        return loaded(&L::transportModes);
    case S::AeatInvoiceTypes:
        return loaded(&L::aeatInvoiceTypes);
    case S::Warehouses:
        return loaded(&L::warehouses);
    case S::FreightModes:
        // A fixed list that does not come from the load, so it is available even while the lists
        // are null.
        return &DocumentComplement::freightModes();
    case S::Destinations:
        return loaded(&L::destinations);
    case S::CompanyAddresses:
        return loaded(&L::companyAddresses);
    case S::EntityAddresses:
        // These addresses belong to the entity rather than to the load, so they are supplied
        // separately from the lists; the payment accounts below are handled the same way.
        return entityAddresses;
    case S::PaymentMethods:
        return loaded(&L::paymentMethods);
    case S::PaymentAccounts:
        return paymentAccounts;
    }
    return nullptr;
}

namespace DocumentPanelFields {

namespace {

using K = Field::Kind;
using S = Field::Source;

// Keys are plain ASCII, while labels hold accented letters in UTF-8; reading a label as Latin-1
// would turn "ç" into two wrong characters.
Field text(const char* key, const char* label, int width) {
    return {K::Text, QString::fromLatin1(key), QString::fromUtf8(label), width};
}

Field number(const char* key, const char* label, int width) {
    return {K::Number, QString::fromLatin1(key), QString::fromUtf8(label), width};
}

Field date(const char* key, const char* label, int width, bool required = false) {
    Field field{K::Date, QString::fromLatin1(key), QString::fromUtf8(label), width};
    field.required = required;
    return field;
}

Field time(const char* key, const char* label) {
    return {K::Time, QString::fromLatin1(key), QString::fromUtf8(label), 0};
}

// The flag says whether a current code that is missing from the source is still offered. It is on
// by default, so that opening an older document does not lose a code that has left the list.
Field list(const char* key, const char* label, int width, S source, bool withCurrent = true) {
    return {K::List, QString::fromLatin1(key), QString::fromUtf8(label), width, source, withCurrent};
}

// Works on a copy and returns it, so it can wrap any of the other builders, as in
// readOnly(list(...)).
Field readOnly(Field field) {
    field.readOnly = true;
    return field;
}

// The heading travels in the place of the key and the label stays empty, so the key of a subtitle
// must not be used to look up a value in the record.
Field subtitle(const char* text) { return {K::Subtitle, QString::fromUtf8(text), QString(), 0}; }

Field notes() {
    Field field{K::Notes, QStringLiteral("Observacoes"), QStringLiteral("Observações"), 0};
    field.lines = 4;
    return field;
}

}  // namespace

// The subtitle is an entry like the others and takes effect through its position, so it has to
// stay directly before the two warehouse lists. Both of those draw on the same source.
QList<Field> data() {
    return {list("CODENT", "Condição de entrega", 260, S::DeliveryConditions),
            list("NATTRA", "Natureza da transação", 340, S::TransactionNatures),
            list("Via", "Modo de transporte", 300, S::TransportModes),
            list("AEATTipoFactura", "Motivo da retificação (AEAT)", 340, S::AeatInvoiceTypes),
            subtitle("Armazéns"),
            list("Armazem_Saida", "Armazém de saída", 520, S::Warehouses),
            list("Armazem_Entrada", "Armazém de entrada", 520, S::Warehouses),
            notes()};
}

QList<Field> transport() {
    return {list("Modalidade_Frete", "Modalidade do frete", 320, S::FreightModes),
            text("Estado_Expedicao", "Estado expedição", 190),
            text("Estado_Transportador", "Estado transportador", 190),
            text("Estado_Viatura", "Estado viatura", 190),
            text("Expedicao", "Expedição", 190),
            text("Nome_Expeditor", "Expeditor", 360),
            text("Chave", "Placa", 150),
            text("Chave_Relacionada", "Atrelado", 150),
            text("Vagao", "Vagão", 150),
            text("Balsa", "Balsa", 150),
            text("Navio", "Navio", 180)};
}

// "Volumes" is a count and so a number, while "Numeracao_Volumes" is free text and may hold
// something like "1-10".
QList<Field> volumes() {
    return {number("Peso_Liquido", "Peso líquido", 150),     number("Peso_Bruto", "Peso bruto", 150),
            number("Volumes", "Volumes", 130),               text("Numeracao_Volumes", "Número volumes", 220),
            text("Especie", "Espécies", 300),                text("Marca", "Marca", 300)};
}

QList<Field> duplicates() {
    return {date("Duplicata_Inicio", "Data início", 150),
            number("Duplicata_Quantidade", "Quantidade", 120),
            number("Duplicata_Espacamento", "Espaçamento dias", 150),
            number("Duplicata_Protesto", "Protesto dias", 130),
            number("Duplicata_Valor", "Valor", 150),
            text("Duplicata_Emissao", "Local emissão", 240)};
}

// The account is offered strictly from the supplied accounts, without adding a current code that
// is not among them; the payment method does keep its current code.
QList<Field> payments() {
    return {list("Pagamento_Forma", "Forma de pagamento", 260, S::PaymentMethods),
            date("Pagamento_Data", "Data", 150),
            number("Pagamento_Valor", "Valor", 150),
            list("Pagamento_Conta", "Conta", 240, S::PaymentAccounts, false),
            text("Pagamento_Numero_Deposito", "N.º depósito / referência", 250)};
}

QList<Field> seals() { return {text("Lacre_Numero", "Número do lacre", 220)}; }

// The name and the type of the file are only displayed; the description is the one part that can
// be typed.
QList<Field> files() {
    return {readOnly(text("Ficheiro_Nome", "Nome do ficheiro", 260)), readOnly(text("Ficheiro_Tipo", "Tipo", 190)),
            text("Ficheiro_Descricao", "Descrição", 360)};
}

QList<Field> loading() {
    // The loading addresses are the company's as loaded: a code not among them is not offered.
    return {list("Codigo_Morada_Carga", "Morada de saída", 360, S::CompanyAddresses, false),
            date("Data_Carga", "Data de saída", 150), time("Hora_Carga", "Hora de saída")};
}

// Picks from the entity's addresses, where loading() uses the company's, and keeps a current code
// that is not listed.
QList<Field> delivery() {
    return {list("Codigo_Morada_Entrega", "Morada de entrega", 360, S::EntityAddresses),
            date("Data_Entrega", "Data de entrega", 150), time("Hora_Entrega", "Hora de entrega")};
}

// The keys carry the prefix "Linha", which keeps the quick entry apart from the document's own
// fields and from the unprefixed keys of a stored line.
LineEntry lineEntry() {
    return {text("LinhaEAN", "EAN", 110),
            text("LinhaProduto", "Produto/Serviço", 260),
            {text("LinhaDescricao", "Descrição", 260), number("LinhaQuantidade", "Qtd.", 100),
             number("LinhaPreco", "Preço", 100), number("LinhaDesconto", "Desconto", 100),
             list("LinhaIVA", "IVA", 160, S::VatRates)}};
}

// Uses the keys of a line row directly ("Quantidade", "Preco", "Desconto"), the same ones the
// lines table reads.
LineDialog lineDialog() {
    Field reference = readOnly(text("Referencia", "Referência", 170));
    // Required and read-only together: the reference cannot be typed in this dialog, yet a line is
    // not complete without it.
    reference.required = true;
    Field description = text("Descricao", "Descrição", 390);
    description.required = true;
    Field notes = text("Observacoes", "Observações", 760);
    notes.lines = 3;
    return {readOnly(text("Linha", "Linha", 90)),
            reference,
            description,
            {number("Quantidade", "Qtd.", 100), text("Unidade", "Un.", 90), number("Preco", "Preço", 110),
             number("Desconto", "Desc.", 90)},
            list("IVA", "IVA", 160, S::VatRates),
            list("Armazem", "Armazém", 150, S::Warehouses),
            notes};
}

// Each group holds a title, its input fields and its buttons; a button pairs a caption and an
// object name with the command it stands for. A group may have no inputs, as "Outros" does, or
// several buttons beside one input, as the last group does.
QList<CommandGroup> commandGroups() {
    using C = DocumentTabCommands::Command;
    return {{QStringLiteral("Copiar linhas"),
             {list("ComandoTipoDocumentoCopiar", "Tipo de documento de origem", 260, S::DocumentTypes),
              text("ComandoSerieCopiar", "Série", 110), number("ComandoNumeroCopiar", "N.º documento", 150),
              text("ComandoMotivoCopiar", "Motivo", 300)},
             {{QStringLiteral("Copiar linhas"), QStringLiteral("commandCopyLines"), C::CopyLines, QString()}}},
            {QStringLiteral("Desconto final"),
             {number("ComandoDesconto", "Percentagem", 150), number("ComandoValorDesconto", "Valor", 150)},
             {{QStringLiteral("Aplicar desconto"), QStringLiteral("commandDiscount"), C::FinalDiscount,
               QStringLiteral("Aplicar desconto")}}},
            {QStringLiteral("Outros"),
             {},
             {{QStringLiteral("Eliminar linhas"), QStringLiteral("commandDeleteLines"), C::DeleteLines,
               QStringLiteral("Eliminar todas as linhas")}}},
            {QStringLiteral("Mover / copiar"),
             {list("ComandoEntidadeDestino", "Entidade de destino", 320, S::Destinations)},
             {{QStringLiteral("Mover"), QStringLiteral("commandMove"), C::Move, QStringLiteral("Mover documento")},
              {QStringLiteral("Copiar"), QStringLiteral("commandCopy"), C::Copy, QStringLiteral("Copiar documento")},
              {QStringLiteral("Duplicar"), QStringLiteral("commandDuplicate"), C::Duplicate,
               QStringLiteral("Duplicar documento")}}}};
}

// The document type is fixed once the document exists, so it appears read-only here while create()
// lets it be chosen. The required date also differs: the due date here, the document date there.
Header header() {
    return {date("Data", "Data documento", 175),
            date("Data_Vencimento", "Vencimento", 175, true),
            list("Vendedor", "Vendedor", 330, S::Sellers),
            list("Morada", "Morada", 5000, S::EntityAddresses),
            text("Referencia", "- Referência externa", 5000),
            readOnly(list("Tipo", "Tipo de documento", 210, S::DocumentTypes)),
            list("Serie", "Série", 110, S::Series)};
}

Create create() {
    // Built by hand rather than with notes() because the panel needs its own width and two lines
    // instead of four; the key is the same "Observacoes".
    Field notes = text("Observacoes", "Observações", 330);
    notes.lines = 2;
    return {readOnly(text("Nome", "Cliente", 5000)),
            {list("Moeda", "Moeda", 250, S::Currencies),
             list("Tipo", "Tipo de documento", 320, S::DocumentTypes),
             list("Serie", "Série", 180, S::Series), date("Data", "Data documento", 170, true)},
            {number("DescontoGeral1", "Desconto geral 1 (%)", 150), number("DescontoGeral2", "Desconto geral 2 (%)", 150),
             text("Referencia", "Referência externa", 220), notes}};
}

}  // namespace DocumentPanelFields
