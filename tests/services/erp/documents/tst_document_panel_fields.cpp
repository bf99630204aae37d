/*
 * Checks that the field descriptions of the document form's panels agree with the code that saves
 * them, fills their lists and checks their numbers. Small helpers flatten each panel's structure
 * into a plain list of fields, and one shared table gives a row per panel, so most tests just walk
 * a list. Fields of the line dialog belong to a line and not to the document, so they are kept out
 * of that table and compared with the line rules instead.
 */
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_panel_fields.h"

// Needed for the column that carries a whole panel; the type is spelled out because the short
// alias below exists only inside this source.
Q_DECLARE_METATYPE(QList<DocumentPanelField>)

namespace {

using Field = DocumentPanelField;

QList<Field> commandFields() {
    QList<Field> fields;
    for (const DocumentPanelFields::CommandGroup& group : DocumentPanelFields::commandGroups())
        fields += group.fields;
    return fields;
}

// The header is a structure with named members, so a field added to it is tested only once it is
// listed here too. The same holds for the single members in the helpers below.
QList<Field> headerFields() {
    const DocumentPanelFields::Header header = DocumentPanelFields::header();
    return {header.date,      header.dueDate, header.seller, header.address,
            header.reference, header.type,    header.series};
}

QList<Field> createFields() {
    const DocumentPanelFields::Create create = DocumentPanelFields::create();
    return QList<Field>{create.customer} + create.first + create.second;
}

QList<Field> lineEntryFields() {
    const DocumentPanelFields::LineEntry entry = DocumentPanelFields::lineEntry();
    return QList<Field>{entry.ean, entry.product} + entry.rest;
}

// Not a row of the shared panel table: its keys are those of a line, which the document's save
// does not have to know.
QList<Field> lineDialogFields() {
    const DocumentPanelFields::LineDialog dialog = DocumentPanelFields::lineDialog();
    return QList<Field>{dialog.number, dialog.reference, dialog.description} + dialog.amounts +
           QList<Field>{dialog.vat, dialog.warehouse, dialog.notes};
}

// Every panel of the document form that edits the document's own fields.
void addFormPanels() {
    // The slots that share this table all fetch the column under the name "fields".
    QTest::addColumn<QList<Field>>("fields");
    QTest::newRow("data tab") << DocumentPanelFields::data();
    QTest::newRow("transport tab") << DocumentPanelFields::transport();
    QTest::newRow("volumes tab") << DocumentPanelFields::volumes();
    QTest::newRow("duplicates tab") << DocumentPanelFields::duplicates();
    QTest::newRow("payments tab") << DocumentPanelFields::payments();
    QTest::newRow("seals tab") << DocumentPanelFields::seals();
    QTest::newRow("files tab") << DocumentPanelFields::files();
    QTest::newRow("loading row") << DocumentPanelFields::loading();
    QTest::newRow("delivery row") << DocumentPanelFields::delivery();
    QTest::newRow("commands tab") << commandFields();
    QTest::newRow("header") << headerFields();
    QTest::newRow("create body") << createFields();
    QTest::newRow("line entry") << lineEntryFields();
}

}  // namespace

class TestDocumentPanelFields : public QObject {
    Q_OBJECT

private slots:
    void editedFieldsAreSaved_data() { addFormPanels(); }
    void editedFieldsAreSaved();
    void pointedFieldsTakeNumbers_data() { addFormPanels(); }
    void pointedFieldsTakeNumbers();
    void listFieldsHaveTheirList_data();
    void listFieldsHaveTheirList();
    void lineDialogFieldsAreAnswered();
    void lineNumberRulesHaveNumberFields();
};

// What the user types in a field reaches the save under the field's key, and the key
// cannot be read back as a numbered line field ("Preco_2").
void TestDocumentPanelFields::editedFieldsAreSaved() {
    QFETCH(QList<Field>, fields);
    // Matches a key that ends in an underscore and digits, such as Preco_2, but not Total_Linha.
    // Static, so the pattern is built once for all rows.
    static const QRegularExpression numbered(QStringLiteral("^.+_[0-9]+$"));
    DocumentFormRecord record({}, false, QDate(2025, 3, 14));
    for (const Field& field : std::as_const(fields)) {
        // A subtitle stands among the fields of a panel but is not edited, so there is nothing to
        // save for it.
        if (field.kind == Field::Kind::Subtitle)
            continue;
        QVERIFY2(!numbered.match(field.key).hasMatch(), qPrintable(field.key));
        // The value contains the key, so a field saved under another's key, or overwritten by it,
        // shows in the comparison. All the fields are set before the single save for the same
        // reason.
        record.setText(field.key, QStringLiteral("sent ") + field.key);
    }
    const Row saved = record.saveFields();
    for (const Field& field : std::as_const(fields)) {
        if (field.kind == Field::Kind::Subtitle)
            continue;
        // Checked before the value so that a key the record does not know is named in the failure.
        QVERIFY2(DocumentFormRecord::fieldKeys().contains(field.key), qPrintable(field.key));
        QCOMPARE(saved.value(field.key), QStringLiteral("sent ") + field.key);
    }
}

// A field the save sends with a decimal point is a number field, which takes only a number.
void TestDocumentPanelFields::pointedFieldsTakeNumbers() {
    QFETCH(QList<Field>, fields);
    for (const Field& field : std::as_const(fields)) {
        if (field.kind == Field::Kind::Subtitle)
            continue;
        // A new record for each field, so that a 1.5 among its values can come only from the field
        // just set.
        DocumentFormRecord record({}, false, QDate(2025, 3, 14));
        record.setText(field.key, QStringLiteral("1,5"));
        bool pointed = false;
        // Looks through all the values sent, not only the one under the field's key, for the comma
        // turned into a point.
        for (const Row::Field& sent : record.values())
            pointed = pointed || sent.second == u"1.5";
        // Holds in one direction only: a number field whose value keeps its comma passes.
        if (pointed)
            QVERIFY2(field.kind == Field::Kind::Number, qPrintable(field.key));
    }
}

void TestDocumentPanelFields::listFieldsHaveTheirList_data() {
    addFormPanels();
    const DocumentPanelFields::LineDialog dialog = DocumentPanelFields::lineDialog();
    QTest::newRow("line dialog") << QList<Field>{dialog.vat, dialog.warehouse};
}

// Every list offers the values of a list the form loads.
void TestDocumentPanelFields::listFieldsHaveTheirList() {
    QFETCH(QList<Field>, fields);
    // Empty lists are enough, as only the pointer for each source is tested and not what it points
    // to. They are declared first because the structure below keeps their addresses.
    const DocumentLookups::Lists lists;
    const QList<LookupValue> accounts, addresses;
    const DocumentPanelLists panelLists{&lists, &accounts, &addresses};
    for (const Field& field : std::as_const(fields)) {
        if (field.kind == Field::Kind::List)
            QVERIFY2(panelLists.of(field.source) != nullptr, qPrintable(field.key));
    }
}

// What the line dialog edits is in the line it answers with.
void TestDocumentPanelFields::lineDialogFieldsAreAnswered() {
    Row texts;
    for (const Field& field : lineDialogFields())
        texts.insert(field.key, QStringLiteral("typed ") + field.key);
    // Starting from an empty line, every value in the answer must come from the typed texts. They
    // are not numbers, so this also shows that the answer passes them on unchanged.
    const Row answer = DocumentLineRules::dialogAnswer({}, texts);
    for (const Field& field : lineDialogFields())
        QCOMPARE(answer.value(field.key), QStringLiteral("typed ") + field.key);
}

// Every number the line save checks is typed in a number field of the dialog.
void TestDocumentPanelFields::lineNumberRulesHaveNumberFields() {
    // Kept in one list because the search compares iterators of it; two calls of the helper would
    // give iterators of two different lists.
    const QList<Field> fields = lineDialogFields();
    for (const DocumentLineRules::NumberRule& rule : DocumentLineRules::numberRules()) {
        const auto found = std::find_if(fields.begin(), fields.end(),
                                        [&](const Field& field) { return field.key == rule.name; });
        // A failed check returns from the test, so the iterator is not dereferenced when no field
        // has the rule's name.
        QVERIFY2(found != fields.end(), qPrintable(rule.name));
        QVERIFY2(found->kind == Field::Kind::Number, qPrintable(rule.name));
    }
}

// Needs no display: the field descriptions are plain data and no widget is built.
QTEST_GUILESS_MAIN(TestDocumentPanelFields)
#include "tst_document_panel_fields.moc"
