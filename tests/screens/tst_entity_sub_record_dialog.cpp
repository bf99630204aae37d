/*
 * Drives a sub-record dialog with simulated keys and clicks, then reads back its values, messages
 * and widgets. Before each test function or data row, init() builds a new back office, service,
 * session and window, and cleanup() takes them down in dependency order. The tests fill a settings
 * struct and hand it to open(), which keeps the dialog in m_dialog, where type() and the checks
 * find it. Records that pass the dialog's checks land in m_saved through the default save
 * callback. Lookups go through the service to the local back office, so their results arrive later
 * and are awaited with the QTRY macros.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "manual_clock.h"
#include "screen_test_setup.h"
#include "screens/workspace/entities/entity_file_chooser.h"
#include "screens/workspace/entities/entity_sub_record_dialog.h"
#include "screens/workspace/entities/entity_text_field.h"
#include "services/base/norvane_config.h"
#include "services/erp/entities/entity_sub_records.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_entity_actions.h"
#include "test_certificate.h"
#include "widgets/document_search_dialog.h"
#include "widgets/norvane_theme.h"

// Lets a Row travel inside a QVariant; the macro has to stand outside any class or function.
Q_DECLARE_METATYPE(Row)

// The sub-record dialog on its own, with the entity searches of the stand-in behind it:
// the debounced related-party search, the checks of a price, the read-only records, the
// file choice and a save that fails.
class TestEntitySubRecordDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once, init() and cleanup() surround
    // each test function and each of its data rows, and a slot ending in _data supplies the rows
    // for its namesake.
    void initTestCase();
    void init();
    void cleanup();
    void relatedSearchWaitsForThreeCharacters();
    void priceNumbers_data();
    void priceNumbers();
    void readOnlyFile();
    void existingPriceKeepsItsArticle();
    void fileChoice_data();
    void fileChoice();
    void aFailedSaveKeepsTheDialog();

private:
    EntitySubRecordDialog* open(EntitySubRecordDialogSettings settings);
    void type(const QString& key, const QString& text);

    // The certificate is written here, so the directory has to last as long as the whole run; it
    // is deleted with the test object.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    NorvaneSession m_session;
    std::unique_ptr<QWidget> m_window;
    // The window owns the dialog. The QPointer turns null when the dialog is deleted, so it does
    // not dangle between tests.
    QPointer<EntitySubRecordDialog> m_dialog;
    // Filled by the default onSave in open(). An empty list after a click on save means that the
    // record was refused.
    QList<Row> m_saved;
};

void TestEntitySubRecordDialog::initTestCase() {
    NorvaneTheme::apply(*qApp);
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    // The back office presents this certificate, so it has to be installed before init() starts
    // the first one. The result must be exactly 1, the single certificate in the file.
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestEntitySubRecordDialog::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    installErpEntityActions(*m_backOffice);
    // Listening comes before endpoint() is read and before the session is made, since both depend
    // on the running back office.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    m_window->show();
    // The tests send key events and measure visible regions, which needs a window that is really
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_saved.clear();
}

void TestEntitySubRecordDialog::cleanup() {
    // The chooser is set through a static call and would otherwise carry over from fileChoice()
    // into the next test.
    EntityFileChooser::setChooser({});
    // The window goes first and takes the dialog with it, because the dialog's callbacks use
    // m_service. Pending events then run while the service still exists, and the back office goes
    // last because the service talks to it.
    m_window.reset();
    TestSupport::settleEvents();
    m_service.reset();
    m_backOffice.reset();
}

EntitySubRecordDialog* TestEntitySubRecordDialog::open(EntitySubRecordDialogSettings settings) {
    // A test that brings its own onSave keeps it; the others get this recorder. The Row is taken
    // by value, so the coroutine holds its own copy.
    if (!settings.onSave)
        settings.onSave = [this](Row record) -> QCoro::Task<void> {
            m_saved.append(record);
            co_return;
        };
    m_dialog = new EntitySubRecordDialog(std::move(settings), m_window.get());
    // Returns at once instead of blocking until the dialog closes, so the test can go on to
    // operate it.
    m_dialog->open();
    return m_dialog;
}

void TestEntitySubRecordDialog::type(const QString& key, const QString& text) {
    // Null when the key has no input or its input is of another kind, such as a list. A failed
    // check here leaves this helper but not the test that called it.
    auto* field = qobject_cast<EntityTextField*>(m_dialog->input(key));
    QVERIFY(field);
    // The old text is cleared in code, then each character is sent as a key press so that the
    // dialog sees it as typed by a user. An empty text just clears the field. Characters must fit
    // Latin-1, as toLatin1() turns others into 0.
    field->lineEdit()->clear();
    for (const QChar ch : text)
        QTest::keyClick(field->lineEdit(), ch.toLatin1());
}

void TestEntitySubRecordDialog::relatedSearchWaitsForThreeCharacters() {
    // Time moves when advance() is called, so the wait can be checked to the millisecond without
    // sleeping.
    ManualClock clock;
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Relacionado");
    settings.values = EntitySubRecords::dialogFields(EntityTab::Related, Row(), QStringLiteral("C0001"));
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Related);
    settings.searchRelated = [this](QString text) {
        return ErpRecords::lookup(m_service.get(), m_session, QStringLiteral("Entity.Query"), std::move(text));
    };
    open(std::move(settings));

    // Two characters start no search; the button says why.
    type(QStringLiteral("Relacionado"), QStringLiteral("Co"));
    // With "Co" the wait is not even started, which is stricter than finding no search dialog.
    QCOMPARE(clock.runningTimers(), 0);
    QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("dialogSearchRelated")), Qt::LeftButton);
    QCOMPARE(m_dialog->snackText(), QStringLiteral("Digite pelo menos 3 caracteres."));
    QVERIFY(!m_dialog->findChild<DocumentSearchDialog*>());

    // Each keystroke restarts the wait of 300 ms.
    type(QStringLiteral("Relacionado"), QStringLiteral("C00"));
    clock.advance(std::chrono::milliseconds(299));
    QVERIFY(!m_dialog->findChild<DocumentSearchDialog*>());
    QTest::keyClick(qobject_cast<EntityTextField*>(m_dialog->input("Relacionado"))->lineEdit(), '0');
    // The fourth key comes at 299 ms and starts the wait afresh. After another 299 ms, 598 ms have
    // passed since the third key but 299 since the last one, so there is still no search; the next
    // millisecond completes the 300.
    clock.advance(std::chrono::milliseconds(299));
    QVERIFY(!m_dialog->findChild<DocumentSearchDialog*>());
    clock.advance(std::chrono::milliseconds(1));
    DocumentSearchDialog* search = nullptr;
    // The assignment sits inside the retried condition, so search holds the dialog as soon as one
    // is found. The extra parentheses keep it a single expression.
    QTRY_VERIFY((search = m_dialog->findChild<DocumentSearchDialog*>()));
    // The search opens with the text as it stands when the wait ends, including the fourth
    // character.
    QCOMPARE(search->searchEdit()->text(), QStringLiteral("C000"));
    QTRY_VERIFY(!search->rows().isEmpty());
    // Copied before the click, so the comparisons below do not depend on the search dialog still
    // being there.
    const Row picked = search->rows().first();
    search->clickRow(0);
    // The record holds the code under "Relacionado" and the name under "Descricao", while the
    // field on screen shows the name. Text and value of this input therefore differ, and a check
    // of one does not cover the other.
    QTRY_COMPARE(m_dialog->values().value(u"Relacionado"), picked.value(u"Codigo"));
    QCOMPARE(m_dialog->values().value(u"Descricao"), picked.value(u"Nome"));
    QCOMPARE(qobject_cast<EntityTextField*>(m_dialog->input("Relacionado"))->text(), picked.value(u"Nome"));

    // Typing again empties the picked code, and the save refuses it.
    QTest::keyClick(qobject_cast<EntityTextField*>(m_dialog->input("Relacionado"))->lineEdit(), 'x');
    // The field still shows the name with an "x" added, but that text no longer stands for a
    // picked entity, so the code must not survive.
    QCOMPARE(m_dialog->values().value(u"Relacionado"), QString());
    QTest::mouseClick(m_dialog->saveButton(), Qt::LeftButton);
    QCOMPARE(m_dialog->errorText(), QStringLiteral("Preencha os campos e escolha um valor válido das listas."));
    QVERIFY(m_saved.isEmpty());
    m_dialog->reject();
}

void TestEntitySubRecordDialog::priceNumbers_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("saved");  // the value as sent, "" when refused
    QTest::newRow("decimal comma") << "1,5" << "" << "1.5";
    QTest::newRow("letters") << "1x" << "Indique um número válido em Valor." << "";
    // Points group the thousands and the comma starts the decimals: "1.234,56" loses its point and
    // its comma becomes one, giving "1234.56".
    QTest::newRow("grouped with a decimal comma") << "1.234,56" << "" << "1234.56";
    QTest::newRow("an exponent is refused") << "1e5" << "Indique um número válido em Valor." << "";
    QTest::newRow("a plus sign is refused") << "+3" << "Indique um número válido em Valor." << "";
    QTest::newRow("twenty digits are refused") << "12345678901234567890" << "Indique um número válido em Valor."
                                               << "";
    // The message about missing fields wins over the one about numbers, so a blank is not reported
    // as a malformed number.
    QTest::newRow("blank is refused first") << "" << "Preencha os campos e escolha um valor válido das listas." << "";
}

void TestEntitySubRecordDialog::priceNumbers() {
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(QString, saved);
    Row fields = EntitySubRecords::dialogFields(EntityTab::Prices, Row(), QStringLiteral("C0001"));
    // The record starts empty and no article is picked here, so the reference is filled in by hand
    // to leave the outcome to "Valor".
    fields.insert(QStringLiteral("Referencia"), QStringLiteral("A01"));
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Preço");
    settings.values = fields;
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Prices);
    open(std::move(settings));
    type(QStringLiteral("Valor"), value);
    QTest::mouseClick(m_dialog->saveButton(), Qt::LeftButton);
    // An accepted save ends with the dialog closing, which is worth waiting for. A refusal leaves
    // the dialog open and its message is there right after the click.
    if (error.isEmpty()) {
        QTRY_VERIFY(!m_dialog->isVisible());
    }
    // A null QString equals an empty one, so a refused row with "" as its saved value also proves
    // that nothing was sent.
    QCOMPARE(m_saved.isEmpty() ? QString() : m_saved.first().value(u"Valor"), saved);
    if (!error.isEmpty())
        QCOMPARE(m_dialog->errorText(), error);
}

void TestEntitySubRecordDialog::readOnlyFile() {
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Ficheiro");
    settings.values = EntitySubRecords::dialogFields(EntityTab::Files, Row{{"Ficheiro", "3"}, {"Nome_Ficheiro", "a.pdf"}},
                                                     QStringLiteral("C0001"));
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Files);
    settings.readOnly = true;
    settings.canDelete = true;
    open(std::move(settings));
    // Read-only leaves out the save button altogether, whereas the file button below exists but is
    // disabled. Deleting depends on canDelete and stays possible.
    QVERIFY(!m_dialog->saveButton());
    QVERIFY(m_dialog->deleteButton());
    QVERIFY(!m_dialog->findChild<QPushButton*>(QStringLiteral("dialogChooseFile"))->isEnabled());
    QVERIFY(qobject_cast<EntityTextField*>(m_dialog->input("Descricao"))->lineEdit()->isReadOnly());
    m_dialog->reject();
}

void TestEntitySubRecordDialog::existingPriceKeepsItsArticle() {
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Preço");
    settings.values = EntitySubRecords::dialogFields(
        EntityTab::Prices, Row{{"Referencia", "A01"}, {"Descricao", "Artigo"}, {"Data", "2026-01-01"}}, "C0001");
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Prices);
    // A search is supplied, so the disabled button below cannot be put down to a missing callback.
    settings.searchReference = [](QString) -> QCoro::Task<QList<Row>> { co_return QList<Row>{}; };
    settings.canDelete = true;
    open(std::move(settings));
    QVERIFY(qobject_cast<EntityTextField*>(m_dialog->input("Referencia"))->lineEdit()->isReadOnly());
    QVERIFY(!m_dialog->findChild<QPushButton*>(QStringLiteral("dialogSearchReference"))->isEnabled());
    // The locked field shows the description, not the code "A01".
    QCOMPARE(qobject_cast<EntityTextField*>(m_dialog->input("Referencia"))->text(), QStringLiteral("Artigo"));
    QVERIFY(!qobject_cast<EntityTextField*>(m_dialog->input("Valor"))->lineEdit()->isReadOnly());
    m_dialog->reject();
}

void TestEntitySubRecordDialog::fileChoice_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("type");
    // The limit is inclusive: 25 * 1024 * 1024 = 26214400 bytes pass and 26214401 do not. An empty
    // file gets the same message as one that is too large.
    QTest::newRow("exactly 25 MiB") << "grande.png" << qint64(26214400) << "" << "image/png";
    QTest::newRow("one byte more") << "grande.png" << qint64(26214401) << EntitySubRecords::fileSizeText() << "";
    QTest::newRow("empty") << "vazio.txt" << qint64(0) << EntitySubRecords::fileSizeText() << "";
}

void TestEntitySubRecordDialog::fileChoice() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, error);
    QFETCH(QString, type);
    // Takes the place of the system's file dialog, which a test could not operate. The content is
    // nothing but "x" bytes, so the type "image/png" can only come from the file name.
    EntityFileChooser::setChooser([name, size](QWidget*) { return EntityChosenFile{name, QByteArray(size, 'x')}; });
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Ficheiro");
    settings.values = EntitySubRecords::dialogFields(EntityTab::Files, Row(), QStringLiteral("C0001"));
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Files);
    open(std::move(settings));
    QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("dialogChooseFile")), Qt::LeftButton);
    QCOMPARE(m_dialog->errorText(), error);
    QCOMPARE(m_dialog->values().value(u"Tipo_Ficheiro"), type);
    // A refused file leaves no trace in the record: name and type both stay empty.
    QCOMPARE(m_dialog->values().value(u"Nome_Ficheiro"), error.isEmpty() ? name : QString());
    if (error.isEmpty())
        QCOMPARE(m_dialog->values().value(u"Tamanho_Ficheiro"), QString::number(size));
    m_dialog->reject();
}

void TestEntitySubRecordDialog::aFailedSaveKeepsTheDialog() {
    EntitySubRecordDialogSettings settings;
    settings.title = QStringLiteral("Variável");
    // The variable is already chosen, so its values load on opening without any input. "Valor"
    // starts empty, which means that the text found there later comes from the chip.
    settings.values = Row{{"Entidade", "C0001"}, {"Variavel", "TAM"}, {"Valor", ""}, {"Data", ""}};
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(EntityTab::Variables);
    settings.lookups.insert(QStringLiteral("Variavel"), {{"TAM", "Tamanho"}});
    settings.loadVariableValues = [this](QString variable) {
        // The inner callback binds service and session, leaving variableValues() to supply the
        // action and the text.
        return EntitySubRecords::variableValues(
            [this](QString action, QString text) {
                return ErpRecords::lookup(m_service.get(), m_session, std::move(action), std::move(text));
            },
            std::move(variable));
    };
    settings.onSave = [](Row) -> QCoro::Task<void> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is thus stored in the task and surfaces when the task is awaited, as with a
        // failing service call, instead of leaving the call itself.
        throw NorvaneException(EntitySubRecords::notConfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
        co_return;
    };
    open(std::move(settings));
    // The values of the variable come as chips; one fills "Valor".
    QTRY_COMPARE(m_dialog->variableValues(), QStringList({"Pequeno", "Médio", "Grande"}));
    // Index 1 is the second chip, "Médio" in the order checked above.
    QTest::mouseClick(m_dialog->findChildren<QPushButton*>(QStringLiteral("variableValue")).at(1), Qt::LeftButton);
    QCOMPARE(m_dialog->values().value(u"Valor"), QStringLiteral("Médio"));
    QTest::mouseClick(m_dialog->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(m_dialog->errorText(), EntitySubRecords::notConfirmedText());
    QVERIFY(m_dialog->isVisible());
    // The error and the buttons are in sight, inside the dialog, however short it is.
    m_dialog->resize(m_dialog->width(), m_dialog->minimumSizeHint().height());
    // The new size has to reach the layout before positions are measured.
    TestSupport::settleEvents();
    auto* error = m_dialog->findChild<QLabel*>(QStringLiteral("dialogError"));
    QVERIFY(error->isVisible());
    // visibleRegion() is clipped by the parent widgets, so it matches the full rectangle only when
    // no part of the label is cut off.
    QCOMPARE(error->visibleRegion().boundingRect(), error->rect());
    // The cast gives both list elements the same pointer type, which the braced list needs.
    for (QWidget* button : {static_cast<QWidget*>(m_dialog->saveButton()),
                            m_dialog->findChild<QWidget*>(QStringLiteral("dialogClose"))}) {
        // A button's position is relative to its own parent, so it is mapped to the dialog's
        // coordinates before the comparison.
        const QRect inDialog(button->mapTo(m_dialog, QPoint(0, 0)), button->size());
        QVERIFY(m_dialog->rect().contains(inDialog));
        QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
    }
    // The picture is taken on request through the environment variable. The directory has to
    // exist, since a save that fails also fails the test.
    if (!qEnvironmentVariableIsEmpty("NORVANE_SCREENSHOT_DIR"))
        QVERIFY(m_dialog->grab().save(qEnvironmentVariable("NORVANE_SCREENSHOT_DIR") + QStringLiteral("/sub-record-error.png")));
    // After the failure the user can try again at once: the dialog is no longer busy, the button
    // works and the chosen value is kept.
    QVERIFY(!m_dialog->isBusy());
    QVERIFY(m_dialog->saveButton()->isEnabled());
    QCOMPARE(m_dialog->values().value(u"Valor"), QStringLiteral("Médio"));
    m_dialog->reject();
}

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestEntitySubRecordDialog)
#include "tst_entity_sub_record_dialog.moc"
