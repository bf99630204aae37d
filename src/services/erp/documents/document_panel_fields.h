#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "services/erp/documents/document_lookups.h"
#include "services/erp/documents/document_tab_commands.h"

// One field of a panel of the document form: the record key it edits, the label shown
// above it, its width, its kind and which of the form's lists offers its values.
struct DocumentPanelField {
    enum class Kind { Text, Number, Date, Time, List, Notes, Subtitle };
    // The list a list field picks from.
    enum class Source {
        None,
        DocumentTypes,
        Series,
        Currencies,
        Sellers,
        VatRates,
        DeliveryConditions,  // "CODENT"
        TransactionNatures,  // "NATTRA"
        TransportModes,
        AeatInvoiceTypes,
        Warehouses,
        FreightModes,
        Destinations,
        CompanyAddresses,
        EntityAddresses,
        PaymentMethods,
        PaymentAccounts,
    };

    Kind kind = Kind::Text;
    QString key;  // the subtitle's text for a subtitle
    QString label;
    int width = 0;  // unused by notes (the full width) and times (their own)
    Source source = Source::None;
    // A current code missing from the list is offered as "Sem descrição".
    bool withCurrent = true;
    // Shown, never edited there (the chosen file's name, the header's document type).
    bool readOnly = false;
    // A blank date is refused.
    bool required = false;
    int lines = 1;
};

// The lists the list fields pick from, as the form keeps them; they outlive the fields.
struct DocumentPanelLists {
    const DocumentLookups::Lists* lists = nullptr;
    const QList<LookupValue>* paymentAccounts = nullptr;  // "Nenhuma" first
    const QList<LookupValue>* entityAddresses = nullptr;

    // The list of `source` (none for Source::None or a list not given).
    const QList<LookupValue>* of(DocumentPanelField::Source source) const;
};

// The fields of the document form's panels, in the order they are shown.
namespace DocumentPanelFields {

using Field = DocumentPanelField;

// "DADOS": the trade data, the warehouses and the notes.
QList<Field> data();
// "TRANSPORTE".
QList<Field> transport();
// "VOLUMES".
QList<Field> volumes();
// "DUPLICATA": what the duplicates are generated from.
QList<Field> duplicates();
// "PAGAMENTOS": the payment entry.
QList<Field> payments();
// "LACRES": the seal entry.
QList<Field> seals();
// "FICHEIROS": the file entry.
QList<Field> files();
// "Saída e entrega": the loading row, then the delivery row.
QList<Field> loading();
QList<Field> delivery();
// The line entry of the main tab: the EAN and the product searched for, then the rest.
struct LineEntry {
    Field ean, product;
    QList<Field> rest;
};
LineEntry lineEntry();

// "Editar linha": the fields of one line of the document, by their line keys. The number
// fields are checked by DocumentLineRules::numberRules() of their key.
struct LineDialog {
    Field number, reference, description;
    QList<Field> amounts;  // the quantity, the unit, the price and the discount
    Field vat, warehouse, notes;
};
LineDialog lineDialog();

// A group of the commands tab: its title, its fields and the commands its buttons give.
struct CommandGroup {
    struct Button {
        QString text;
        QString name;  // the button's object name
        DocumentTabCommands::Command command;
        QString question;  // the question's title; none: no question
    };
    QString title;
    QList<Field> fields;
    QList<Button> buttons;
};
// "COMANDOS": copy lines, final discount, others, move / copy.
QList<CommandGroup> commandGroups();

// The header of an existing document.
struct Header {
    Field date, dueDate, seller, address, reference, type, series;
};
Header header();

// The body that creates a document: the customer, the first row and the second row.
struct Create {
    Field customer;
    QList<Field> first, second;
};
Create create();

}  // namespace DocumentPanelFields
