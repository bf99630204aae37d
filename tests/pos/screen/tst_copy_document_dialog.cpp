/*
 * Drives the copy document dialog through real typing, clicks and keys, and checks what it hands
 * back. Most of the flow goes through showCopyDocumentDialog, whose task must end with a request
 * or with nothing, while two tests build the dialog directly to read its own state. The dialog
 * appears some time after the call, so openDialog polls for it before a field is touched. A locale
 * scope is set up before and dropped after each test or data row, since the expected texts are
 * Portuguese.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "device_locale_scope.h"
#include "pos/screen/classic/copy_document_dialog.h"
#include "screen_test_support.h"
#include "wait_for.h"

// Lets the expected request be a test data column, which QTest stores through the metatype system.
Q_DECLARE_METATYPE(std::optional<CopyDocumentRequest>)

namespace {

// The dialog open over `window` now, once shown.
CopyDocumentDialog* openDialog(QWidget* window) {
    // Looked up again on each poll. It can be set while the dialog is still hidden, so the result
    // of the wait, not the pointer, decides what is returned; null means the wait timed out.
    CopyDocumentDialog* dialog = nullptr;
    const bool open = QTest::qWaitFor([&] {
        dialog = window->findChild<CopyDocumentDialog*>();
        return dialog && dialog->isVisible();
    });
    return open ? dialog : nullptr;
}

}  // namespace

class TestCopyDocumentDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void checksOnCopy_data();
    void checksOnCopy();
    void endsWithoutResult_data();
    void endsWithoutResult();
    void errorsWaitForCopy();
    void showsItsTexts();

private:
    // Optional so that its lifetime follows init and cleanup rather than that of the test object,
    // which lives through all tests.
    std::optional<TestSupport::DeviceLocaleScope> m_locale;
};

void TestCopyDocumentDialog::init() {
    m_locale.emplace();
}

void TestCopyDocumentDialog::cleanup() {
    // Pending events run while the locale scope is still in place; only then is it dropped.
    TestSupport::settleEvents();
    m_locale.reset();
}

void TestCopyDocumentDialog::checksOnCopy_data() {
    QTest::addColumn<QString>("documentType");
    QTest::addColumn<QString>("series");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("errors");  // document type, series, number; empty when it passes
    QTest::addColumn<std::optional<CopyDocumentRequest>>("request");

    // One entry per field in the order of the errors column; an empty text means that no error is
    // expected there.
    const QStringList none{QString(), QString(), QString()};
    // Both changes show in one value: " ft " comes back as "FT".
    QTest::newRow("trimmed and upper-cased")
        << QStringLiteral(" ft ") << QStringLiteral("A") << QStringLiteral("123") << none
        << std::optional(CopyDocumentRequest{QStringLiteral("FT"), QStringLiteral("A"), QStringLiteral("123")});
    QTest::newRow("series trimmed")
        << QStringLiteral("fs") << QStringLiteral(" 2026 ") << QStringLiteral("7") << none
        << std::optional(CopyDocumentRequest{QStringLiteral("FS"), QStringLiteral("2026"), QStringLiteral("7")});
    // Unlike the other two fields, the number is not trimmed: " 123" fails as it stands.
    QTest::newRow("a leading blank in the number is refused")
        << QStringLiteral("FT") << QStringLiteral("A") << QStringLiteral(" 123")
        << QStringList{QString(), QString(), QStringLiteral("Indique o número")} << std::optional<CopyDocumentRequest>();
    QTest::newRow("a letter in the number is refused")
        << QStringLiteral("FT") << QStringLiteral("A") << QStringLiteral("12a")
        << QStringList{QString(), QString(), QStringLiteral("Indique o número")} << std::optional<CopyDocumentRequest>();
    QTest::newRow("an empty series is refused")
        << QStringLiteral("FT") << QString() << QStringLiteral("123")
        << QStringList{QString(), QStringLiteral("Indique a série"), QString()} << std::optional<CopyDocumentRequest>();
    // The blanks in the first two fields count as empty once trimmed, so all three errors show at
    // the same time, not just the first.
    QTest::newRow("everything empty: three errors")
        << QStringLiteral("  ") << QStringLiteral(" ") << QString()
        << QStringList{QStringLiteral("Indique o tipo de documento"), QStringLiteral("Indique a série"),
                       QStringLiteral("Indique o número")}
        << std::optional<CopyDocumentRequest>();
}

void TestCopyDocumentDialog::checksOnCopy() {
    QFETCH(QString, documentType);
    QFETCH(QString, series);
    QFETCH(QString, number);
    QFETCH(QStringList, errors);
    QFETCH(std::optional<CopyDocumentRequest>, request);

    QWidget window;
    window.resize(970, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The task is kept, as it carries the answer: it stays unfinished while the dialog is open.
    QCoro::Task<std::optional<CopyDocumentRequest>> shown = showCopyDocumentDialog(&window);
    CopyDocumentDialog* dialog = openDialog(&window);
    QVERIFY(dialog);
    TestSupport::typeText(dialog->documentTypeField(), documentType);
    TestSupport::typeText(dialog->seriesField(), series);
    TestSupport::typeText(dialog->numberField(), number);
    QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);

    // A row with a request must close the dialog; a row without one must leave it open with its
    // errors.
    if (request) {
        // Waiting consumes the task, so this branch has to return before the checks below that
        // still use it.
        QCOMPARE(TestSupport::waitFor(std::move(shown)), request);
        QVERIFY(!window.findChild<CopyDocumentDialog*>());  // the dialog and its fields are gone
        return;
    }
    TestSupport::settleEvents();
    QVERIFY(dialog->isVisible());
    // A refused copy must not finish the task, or the caller would take it for a cancel.
    QVERIFY(!shown.isReady());
    // Same order as the errors column, so one index pairs each label with its expected text.
    const QList<QLabel*> shownErrors{dialog->documentTypeError(), dialog->seriesError(), dialog->numberError()};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(shownErrors.at(i)->isVisible(), !errors.at(i).isEmpty());
        if (!errors.at(i).isEmpty())
            QCOMPARE(shownErrors.at(i)->text(), errors.at(i));
    }
    // Each error sits under its own field.
    QVERIFY(dialog->numberError()->isVisible() == false ||
            dialog->numberError()->y() > dialog->numberField()->y());
    // Ends the task before the window goes out of scope, and shows that a cancel after a refused
    // copy still gives no request.
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QCOMPARE(TestSupport::waitFor(std::move(shown)), std::nullopt);
}

void TestCopyDocumentDialog::endsWithoutResult_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel after filling every field") << QStringLiteral("cancel");
    QTest::newRow("escape closes it") << QStringLiteral("escape");
    QTest::newRow("the screen under it goes away") << QStringLiteral("context gone");
}

void TestCopyDocumentDialog::endsWithoutResult() {
    QFETCH(QString, how);

    // Held by pointer because the last row destroys the window while the dialog is open.
    auto window = std::make_unique<QWidget>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoro::Task<std::optional<CopyDocumentRequest>> shown = showCopyDocumentDialog(window.get());
    CopyDocumentDialog* dialog = openDialog(window.get());
    QVERIFY(dialog);
    // All three values would pass the check, so an empty result can only come from the way the
    // dialog was closed.
    TestSupport::typeText(dialog->documentTypeField(), QStringLiteral("FT"));
    TestSupport::typeText(dialog->seriesField(), QStringLiteral("A"));
    TestSupport::typeText(dialog->numberField(), QStringLiteral("1"));
    // In the last case the dialog dies with its parent window, so its pointer must not be used
    // after this step.
    if (how == u"cancel")
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else if (how == u"escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        window.reset();
    QCOMPARE(TestSupport::waitFor(std::move(shown)), std::nullopt);
    if (window)
        QVERIFY(!window->findChild<CopyDocumentDialog*>());
}

void TestCopyDocumentDialog::errorsWaitForCopy() {
    CopyDocumentDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The digits-only hint of the field does not stop a typed letter, so "1a" gets in and only the
    // check on copy can refuse it.
    TestSupport::typeText(dialog.numberField(), QStringLiteral("1a"));
    // Nothing is checked while the user types.
    QVERIFY(!dialog.numberError()->isVisible());
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    QVERIFY(dialog.numberError()->isVisible());
    // Fixed and copied again: the error goes.
    QTest::keyClick(dialog.numberField(), Qt::Key_Backspace);
    TestSupport::typeText(dialog.documentTypeField(), QStringLiteral("ft"));
    TestSupport::typeText(dialog.seriesField(), QStringLiteral("A"));
    QTest::mouseClick(dialog.copyButton(), Qt::LeftButton);
    QVERIFY(!dialog.numberError()->isVisible());
    // The dialog is on the stack, so its result and request can still be read after it has been
    // accepted. Backspace turned "1a" into "1", and "ft" is upper-cased.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.request(),
             std::optional(CopyDocumentRequest{QStringLiteral("FT"), QStringLiteral("A"), QStringLiteral("1")}));
}

void TestCopyDocumentDialog::showsItsTexts() {
    CopyDocumentDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Copiar documento"));
    QCOMPARE(dialog.copyButton()->text(), QStringLiteral("Copiar"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("Cancelar"));
    QStringList labels;
    // The search also finds hidden labels, such as errors not on show; only what the user can see
    // is collected.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisible())
            labels << label->text();
    }
    QVERIFY(labels.contains(QStringLiteral("Tipo de documento")));
    QVERIFY(labels.contains(QStringLiteral("Série")));
    QVERIFY(labels.contains(QStringLiteral("Número")));
    // A hint for on-screen keyboards to offer digits, not a filter on the input.
    QVERIFY(dialog.numberField()->inputMethodHints() & Qt::ImhDigitsOnly);
    QVERIFY(dialog.width() >= 320);
    QVERIFY(TestSupport::saveScreenshot(&dialog, QStringLiteral("copy_document_dialog.png")));
}

// Starts the application object and runs the slots; the moc include is needed because a Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestCopyDocumentDialog)
#include "tst_copy_document_dialog.moc"
