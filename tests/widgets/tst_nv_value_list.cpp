/*
 * Drives a choose-from-a-list field and its dialog with simulated clicks and keys, and checks the
 * value, the signal and the callback that result. Most cases build a field over the same eight
 * entries, open its dialog, filter or pick, and then read the field back. Callbacks record into a
 * shared list that is emptied before each case, so a test can tell a user's choice from a change
 * made by code. Focus and delayed deletion are waited for, because both can arrive only after
 * events have run. The remaining cases cover fitted widths, the standard decoration and the layout
 * of several fields together.
 */
#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "screen_test_setup.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"

namespace {

// Codes follow the position, counted from one: "Açores" at index 4 gets "P5". The cases name these
// codes directly, so add new labels at the end. The labels mix case, accents and near repeats so
// that each filter rule has something to match and something to leave out.
QList<NvValueEntry> places() {
    const QStringList labels{QStringLiteral("São Paulo"), QStringLiteral("SÃO BENTO"),
                             QStringLiteral("Comércio"),  QStringLiteral("Comercio Geral"),
                             QStringLiteral("Açores"),    QStringLiteral("Ana Maria"),
                             QStringLiteral("Joana"),     QStringLiteral("Señor")};
    QList<NvValueEntry> entries;
    for (int i = 0; i < labels.size(); ++i) {
        entries.append({QStringLiteral("P%1").arg(i + 1), labels.at(i)});
    }
    return entries;
}

// Types one character at a time, as a keyboard would, accented letters included.
void typeText(QWidget* widget, const QString& text) {
    // Goes by UTF-16 unit, which suits the accented letters used here; a character outside the
    // basic plane would be sent as two separate halves.
    for (const QChar ch : text) {
        // The key code is left unknown and the text carries the character, so letters such as "ã"
        // need no matching key on the keyboard layout.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Silent unless the directory variable is set. A failed save fails the case, though the QVERIFY
// leaves only this helper and the caller continues.
void saveScreenshot(QWidget* widget, const QString& name) {
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty()) {
        return;
    }
    QDir().mkpath(directory);
    QVERIFY(widget->grab().save(QDir(directory).filePath(name)));
}

}  // namespace

class TestNvValueList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickOpensTheDialog_data();
    void clickOpensTheDialog();
    void filterNarrowsTheList_data();
    void filterNarrowsTheList();
    void choosingSetsTheValueAndCallsBack();
    void closingChangesNothing_data();
    void closingChangesNothing();
    void withoutCallbackTheFieldIsDisabled();
    void notSearchableHasNoFilter();
    void validatorRunsOnlyOnValidate();
    void valueOutsideTheItemsShowsAnEmptyField();
    void newInitialValue_data();
    void newInitialValue();
    void resetReturnsToTheInitialValue();
    void fieldDeletedWhileTheDialogIsOpen();
    void callbackMayDeleteTheField();
    void trailingWidgetKeepsItsOwnClicks();
    void announcedAsAButton();
    void fitWidth_data();
    void fitWidth();
    void standardDecoration();
    void fieldsAndDialogAsShown();

private:
    NvValueList* makeField(const QVariant& initial, bool withCallback = true);
    void clickField(NvValueList* field);
    void clickLabel(ValueListDialog* dialog, const QString& label);

    // Owns the fields that the cases put into it; resetting it deletes those that a case has not
    // already deleted.
    std::unique_ptr<QWidget> m_window;
    // Values passed to the recording callbacks, in call order. Changes made through setValue() or
    // setInitialValue() are not expected here.
    QList<QVariant> m_calls;
};

void TestNvValueList::initTestCase() { NorvaneTheme::apply(*qApp); }

// Gives each case and each data row an empty window with a vertical layout. makeField() relies on
// that layout being there, and the count checks rely on the cleared list.
void TestNvValueList::init() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(480, 320);
    new QVBoxLayout(m_window.get());
    m_calls.clear();
}

void TestNvValueList::cleanup() { m_window.reset(); }

// Adds a field over places() to the window and shows it, since clicks and focus need a visible
// widget. Without a callback it passes an empty function, which leaves the field disabled. A
// window that is not exposed in time gives only a warning, so the case goes on and fails at its
// own check.
NvValueList* TestNvValueList::makeField(const QVariant& initial, bool withCallback) {
    NvValueList::ChangeCallback callback;
    if (withCallback) {
        callback = [this](const QVariant& value) { m_calls.append(value); };
    }
    auto* field =
        new NvValueList(decoration(QStringLiteral("Armazém")), initial, places(), callback, m_window.get());
    m_window->layout()->addWidget(field);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        qWarning("window not exposed");
    }
    return field;
}

void TestNvValueList::clickField(NvValueList* field) {
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
}

// Uses the label's position in shownLabels() as the model row, so it works on the filtered list
// too. A label that is not shown gives -1 and fails the case, but only this helper returns.
void TestNvValueList::clickLabel(ValueListDialog* dialog, const QString& label) {
    const int row = static_cast<int>(dialog->shownLabels().indexOf(label));
    QVERIFY2(row >= 0, qPrintable(label));
    QListView* list = dialog->listView();
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolls first because an entry outside the visible part has a rectangle outside the
    // viewport, where the click would miss it. The rectangle is in viewport coordinates, so the
    // viewport gets the click.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

void TestNvValueList::clickOpensTheDialog_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("title");
    // The second row clears the label and expects the fallback title. The label is changed after
    // the field is built, so the title has to come from the label at the moment of opening.
    QTest::newRow("titled with the field's label") << QStringLiteral("Armazém") << QStringLiteral("Armazém");
    QTest::newRow("no label gives Escolher valor") << QString() << QStringLiteral("Escolher valor");
}

void TestNvValueList::clickOpensTheDialog() {
    QFETCH(QString, label);
    QFETCH(QString, title);
    NvValueList* field = makeField(QStringLiteral("P2"));
    field->setLabel(label);
    QVERIFY(field->isEnabled());
    // Null is how the field reports that no list is open; later cases use the same check after
    // closing.
    QCOMPARE(field->openDialog(), nullptr);

    clickField(field);
    ValueListDialog* dialog = field->openDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), title);
    QVERIFY(dialog->filterEdit());
    QCOMPARE(dialog->filterEdit()->placeholderText(), QStringLiteral("Filtrar lista"));
    // Keyboard focus follows the activation of the new window, which may come a moment later, so
    // it is polled. Typing before this point could go elsewhere.
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());
    QCOMPARE(dialog->filterText(), QString());
    QCOMPARE(dialog->shownLabels().size(), places().size());
    // A second click while open does not stack another dialog.
    field->openList();
    // Searches the field's children rather than asking openDialog(), which could report one dialog
    // while a second one existed.
    QCOMPARE(field->findChildren<ValueListDialog*>().size(), 1);
}

void TestNvValueList::filterNarrowsTheList_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    // Case and the accent are both ignored, so "sã" and "SAO" reach the same two entries. Results
    // keep the order of the list rather than being ranked.
    QTest::newRow("sã finds São and SÃO")
        << QStringLiteral("sã") << QStringList{QStringLiteral("São Paulo"), QStringLiteral("SÃO BENTO")};
    QTest::newRow("SAO finds both too")
        << QStringLiteral("SAO") << QStringList{QStringLiteral("São Paulo"), QStringLiteral("SÃO BENTO")};
    // The match may lie anywhere in the label: "Açores" is found by its second letter.
    QTest::newRow("ç finds c and ç alike")
        << QStringLiteral("ç")
        << QStringList{QStringLiteral("Comércio"), QStringLiteral("Comercio Geral"),
                       QStringLiteral("Açores")};
    QTest::newRow("comé finds both spellings")
        << QStringLiteral("comé")
        << QStringList{QStringLiteral("Comércio"), QStringLiteral("Comercio Geral")};
    // Unlike ã, ç and é, the ñ counts as a letter of its own, so "sen" misses "Señor". This is
    // also the one row with no result, which exercises the label for an empty list.
    QTest::newRow("n does not find ñ") << QStringLiteral("sen") << QStringList{};
    // The typed text is not trimmed: "ana " needs a blank after the letters, which "Ana Maria" has
    // and "Joana", ending there, has not.
    QTest::newRow("a trailing blank is kept")
        << QStringLiteral("ana ") << QStringList{QStringLiteral("Ana Maria")};
    QTest::newRow("without the blank Joana matches too")
        << QStringLiteral("ana") << QStringList{QStringLiteral("Ana Maria"), QStringLiteral("Joana")};
}

void TestNvValueList::filterNarrowsTheList() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    NvValueList* field = makeField(QVariant());
    clickField(field);
    ValueListDialog* dialog = field->openDialog();
    QVERIFY(dialog);
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());

    // Types into whatever holds the focus, so the row also proves that a user can start typing
    // without first clicking the filter.
    typeText(QApplication::focusWidget(), typed);
    QCOMPARE(dialog->filterEdit()->text(), typed);
    QCOMPARE(dialog->filterText(), typed);
    QCOMPARE(dialog->shownLabels(), shown);
    QCOMPARE(dialog->listView()->model()->rowCount(), shown.size());
    auto* empty = dialog->findChild<QLabel*>(QStringLiteral("emptyLabel"));
    QVERIFY(empty);
    // The label and the list take turns: exactly one of them is visible, depending on whether
    // anything matched.
    QCOMPARE(empty->isVisible(), shown.isEmpty());
    QCOMPARE(empty->text(), QStringLiteral("Sem resultados"));
    QCOMPARE(dialog->listView()->isVisible(), !shown.isEmpty());

    // Clearing the filter shows every entry again.
    dialog->filterEdit()->clear();
    QCOMPARE(dialog->shownLabels().size(), places().size());
    QVERIFY(!empty->isVisible());
}

void TestNvValueList::choosingSetsTheValueAndCallsBack() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    QStringList order;
    connect(field, &NvValueList::valueChanged, field,
            [&](const QVariant&) { order.append(QStringLiteral("signal")); });
    // Replaces the callback from makeField(), so one choice adds one entry to m_calls, not two. It
    // refers to a local list while the field lives on until cleanup(), so no value may be chosen
    // after this function ends.
    field->setChangeCallback([&](const QVariant& value) {
        order.append(QStringLiteral("callback"));
        m_calls.append(value);
    });
    QSignalSpy changed(field, &NvValueList::valueChanged);
    QCOMPARE(field->shownLabel(), QStringLiteral("São Paulo"));

    clickField(field);
    ValueListDialog* dialog = field->openDialog();
    QVERIFY(dialog);
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());
    typeText(dialog->filterEdit(), QStringLiteral("açor"));
    QCOMPARE(dialog->shownLabels(), QStringList{QStringLiteral("Açores")});
    clickLabel(dialog, QStringLiteral("Açores"));

    QCOMPARE(field->value(), QVariant(QStringLiteral("P5")));
    QCOMPARE(field->shownLabel(), QStringLiteral("Açores"));
    QCOMPARE(m_calls, QList<QVariant>{QVariant(QStringLiteral("P5"))});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first(), QVariant(QStringLiteral("P5")));
    // The signal goes out before the callback. The callback may delete the field, as a later case
    // does, so it has to be the last step.
    QCOMPARE(order, (QStringList{QStringLiteral("signal"), QStringLiteral("callback")}));
    QCOMPARE(field->openDialog(), nullptr);
    // The field forgets the dialog at once, but the dialog object is deleted later, hence the
    // poll. Waiting here also leaves no old dialog beside the one opened next.
    QTRY_VERIFY(field->findChildren<ValueListDialog*>().isEmpty());

    // Choosing by keyboard: Down from the filter into the list, then Enter.
    clickField(field);
    dialog = field->openDialog();
    QVERIFY(dialog);
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());
    typeText(dialog->filterEdit(), QStringLiteral("joa"));
    // The filter has left just "Joana", so Down lands on it and Enter chooses "P7". Enter works as
    // a choice only with the focus in the list; in the filter box it does nothing.
    QTest::keyClick(dialog->filterEdit(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), dialog->listView());
    QTest::keyClick(dialog->listView(), Qt::Key_Return);
    QCOMPARE(field->value(), QVariant(QStringLiteral("P7")));
    QCOMPARE(m_calls.size(), 2);
}

void TestNvValueList::closingChangesNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Fechar") << QStringLiteral("Fechar");
    QTest::newRow("Escape") << QStringLiteral("Escape");
    QTest::newRow("Enter in the filter box") << QStringLiteral("Enter");
}

void TestNvValueList::closingChangesNothing() {
    QFETCH(QString, how);
    NvValueList* field = makeField(QStringLiteral("P3"));
    QSignalSpy changed(field, &NvValueList::valueChanged);
    clickField(field);
    ValueListDialog* dialog = field->openDialog();
    QVERIFY(dialog);
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());
    // Narrows the list first, so that there are matching entries which a wrong close could choose
    // by mistake.
    typeText(dialog->filterEdit(), QStringLiteral("a"));

    if (how == u"Fechar") {
        auto* close = dialog->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Fechar"));
        QTest::mouseClick(close, Qt::LeftButton);
    } else if (how == u"Escape") {
        QTest::keyClick(dialog->filterEdit(), Qt::Key_Escape);
    } else {
        // Enter must neither close the dialog nor choose anything.
        QTest::keyClick(dialog->filterEdit(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(field->openDialog(), dialog);
        // Enter left the dialog open, so it is closed here to let all three rows share the checks
        // that follow.
        dialog->reject();
    }
    QCOMPARE(field->openDialog(), nullptr);
    QCOMPARE(field->value(), QVariant(QStringLiteral("P3")));
    QCOMPARE(changed.size(), 0);
    QVERIFY(m_calls.isEmpty());
}

void TestNvValueList::withoutCallbackTheFieldIsDisabled() {
    NvValueList* field = makeField(QStringLiteral("P1"), false);
    QVERIFY(!field->isEnabled());
    QVERIFY(!field->hasChangeCallback());
    // Qt does not deliver clicks to a disabled widget, so this alone would prove little; the
    // direct openList() call after it checks the field's own refusal.
    clickField(field);
    QCOMPARE(field->openDialog(), nullptr);
    field->openList();
    QCOMPARE(field->openDialog(), nullptr);
    // Enabling the widget by hand does not make it choosable without a callback.
    field->setEnabled(true);
    field->openList();
    QCOMPARE(field->openDialog(), nullptr);

    // Setting a callback enables the field and taking it away disables it again, whatever
    // setEnabled() was told before.
    field->setChangeCallback([this](const QVariant& value) { m_calls.append(value); });
    QVERIFY(field->isEnabled());
    clickField(field);
    QVERIFY(field->openDialog());
    field->openDialog()->reject();
    field->setChangeCallback({});
    QVERIFY(!field->isEnabled());
}

void TestNvValueList::notSearchableHasNoFilter() {
    NvValueList* field = makeField(QVariant());
    // Set before the click, because the dialog is built when the list opens.
    field->setSearchable(false);
    clickField(field);
    ValueListDialog* dialog = field->openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->filterEdit(), nullptr);
    // Looks for any line edit at all, so a filter that was merely hidden would be noticed.
    QVERIFY(dialog->findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(dialog->shownLabels().size(), places().size());
    clickLabel(dialog, QStringLiteral("Señor"));
    QCOMPARE(field->value(), QVariant(QStringLiteral("P8")));
}

void TestNvValueList::validatorRunsOnlyOnValidate() {
    NvValueList* field = makeField(QVariant());
    QList<QVariant> seen;
    // An empty text means that the value is accepted; any other text is the error to show. Each
    // call is recorded to prove when the validator runs.
    field->setValidator([&seen](const QVariant& value) {
        seen.append(value);
        return value.isValid() ? QString() : QStringLiteral("Escolha um armazém");
    });

    clickField(field);
    QVERIFY(field->openDialog());
    clickLabel(field->openDialog(), QStringLiteral("Joana"));
    QCOMPARE(field->value(), QVariant(QStringLiteral("P7")));
    // Choosing an entry set the value without running the validator, so no error can appear before
    // validate() is called.
    QVERIFY(seen.isEmpty());
    QCOMPARE(field->errorText(), QString());

    QVERIFY(field->validate());
    QCOMPARE(seen, QList<QVariant>{QVariant(QStringLiteral("P7"))});

    field->setValue(QVariant());
    QVERIFY(!field->validate());
    QCOMPARE(field->errorText(), QStringLiteral("Escolha um armazém"));
    // The height is read while the error is showing, to prove that its line takes room in the size
    // hint and gives it back once the text is cleared.
    const int withError = field->sizeHint().height();
    field->setErrorText(QString());
    QVERIFY(field->sizeHint().height() < withError);
    // Two calls for two validate() calls: neither setValue() nor setErrorText() ran the validator.
    QCOMPARE(seen.size(), 2);
}

void TestNvValueList::valueOutsideTheItemsShowsAnEmptyField() {
    NvValueList* field = makeField(QStringLiteral("ZZ"));
    QString seen;
    field->setValidator([&seen](const QVariant& value) {
        seen = value.toString();
        return QString();
    });
    // An unknown value is kept as it is and still reaches the validator; only the display is
    // empty. A stored code that has left the list is therefore not lost just by being shown.
    QCOMPARE(field->shownIndex(), -1);
    QCOMPARE(field->shownLabel(), QString());
    QCOMPARE(field->value(), QVariant(QStringLiteral("ZZ")));
    QVERIFY(field->validate());
    QCOMPARE(seen, QStringLiteral("ZZ"));

    // An absent value matches nothing either, not even an entry without a value.
    field->setEntries({{QVariant(), QStringLiteral("Nenhum")}});
    // An invalid QVariant means that no value is set. It is not compared with the entries, so the
    // entry that itself has no value stays unselected.
    field->setValue(QVariant());
    QCOMPARE(field->shownIndex(), -1);

    // The first entry with the value is the one shown.
    field->setEntries({{QStringLiteral("A"), QStringLiteral("primeiro")},
                       {QStringLiteral("A"), QStringLiteral("segundo")}});
    field->setValue(QStringLiteral("A"));
    QCOMPARE(field->shownLabel(), QStringLiteral("primeiro"));
}

void TestNvValueList::newInitialValue_data() {
    QTest::addColumn<QVariant>("rebuiltWith");
    QTest::addColumn<QVariant>("value");
    // In each row the field starts with "P1" and the user picks "P6". Passing "P1" again is no
    // change and keeps "P6"; passing "P2" or nothing differs from the first initial value and
    // replaces the choice.
    QTest::newRow("the same initial value keeps the user's choice")
        << QVariant(QStringLiteral("P1")) << QVariant(QStringLiteral("P6"));
    QTest::newRow("a new initial value overrides it")
        << QVariant(QStringLiteral("P2")) << QVariant(QStringLiteral("P2"));
    QTest::newRow("an absent initial value clears it") << QVariant() << QVariant();
}

void TestNvValueList::newInitialValue() {
    QFETCH(QVariant, rebuiltWith);
    QFETCH(QVariant, value);
    NvValueList* field = makeField(QStringLiteral("P1"));
    clickField(field);
    QVERIFY(field->openDialog());
    clickLabel(field->openDialog(), QStringLiteral("Ana Maria"));
    QCOMPARE(field->value(), QVariant(QStringLiteral("P6")));

    field->setInitialValue(rebuiltWith);
    QCOMPARE(field->value(), value);
    // The single call came from the click; a new initial value changes the field without calling
    // back.
    QCOMPARE(m_calls.size(), 1);
}

void TestNvValueList::resetReturnsToTheInitialValue() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    // Rejects every value, so an error left after reset() would show that the old text was kept or
    // the validator was run again.
    field->setValidator([](const QVariant&) { return QStringLiteral("erro"); });
    field->setValue(QStringLiteral("P4"));
    QVERIFY(!field->validate());
    field->reset();
    QCOMPARE(field->value(), QVariant(QStringLiteral("P1")));
    QCOMPARE(field->errorText(), QString());
}

void TestNvValueList::fieldDeletedWhileTheDialogIsOpen() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    clickField(field);
    QPointer<ValueListDialog> dialog = field->openDialog();
    QVERIFY(dialog);
    // The dialog must go together with the field, at once and without an event loop, as the
    // QPointer is read on the next line. A dialog that outlived its field would have nowhere to
    // deliver a choice.
    delete field;
    QVERIFY(!dialog);
    QVERIFY(m_calls.isEmpty());
}

void TestNvValueList::callbackMayDeleteTheField() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    QPointer<NvValueList> guard(field);
    // Deletes the field while the field's own code is still calling this function, so that code
    // may not touch the field afterwards. The value is recorded first because the delete can also
    // destroy the stored function and what it captured.
    field->setChangeCallback([this, field](const QVariant& value) {
        m_calls.append(value);
        delete field;
    });
    clickField(field);
    QVERIFY(field->openDialog());
    clickLabel(field->openDialog(), QStringLiteral("Joana"));
    QVERIFY(!guard);
    QCOMPARE(m_calls, QList<QVariant>{QVariant(QStringLiteral("P7"))});
    TestSupport::settleEvents();  // the dialog, deleted later, goes without the field
}

void TestNvValueList::trailingWidgetKeepsItsOwnClicks() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    auto* refresh = new QToolButton();
    refresh->setText(QStringLiteral("↻"));
    QSignalSpy refreshed(refresh, &QToolButton::clicked);
    field->setTrailingWidget(refresh);
    // The button was made without a parent; handing it over makes the field its parent and
    // therefore its owner.
    QCOMPARE(refresh->parentWidget(), field);
    QVERIFY(refresh->isVisible());
    QVERIFY(field->rect().contains(refresh->geometry()));

    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(refreshed.size(), 1);
    // A click on the button stays with the button: it must not reach the field behind it and open
    // the list.
    QCOMPARE(field->openDialog(), nullptr);

    // The rest of the field still opens the list.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
    QVERIFY(field->openDialog());
    field->openDialog()->reject();

    QPointer<QToolButton> gone(refresh);
    field->setTrailingWidget(nullptr);
    // Removing the trailing widget deletes it on the spot, so a caller may not keep using its
    // pointer after passing null.
    QVERIFY(!gone);
    QCOMPARE(field->trailingWidget(), nullptr);

    // A trailing widget that its caller deletes is simply gone from the field.
    auto* spinner = new QLabel(QStringLiteral("…"));
    field->setTrailingWidget(spinner);
    delete spinner;
    QCOMPARE(field->trailingWidget(), nullptr);
    // Put in after the previous one was deleted from outside, to show that the slot can be used
    // again; grab() then makes the field lay out and paint with it.
    field->setTrailingWidget(new QLabel(QStringLiteral("…")));
    QVERIFY(field->trailingWidget());
    QVERIFY(!field->grab().isNull());
}

void TestNvValueList::announcedAsAButton() {
    NvValueList* field = makeField(QStringLiteral("P1"));
    // The interface belongs to Qt's accessibility cache, so it is not deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Armazém"));

    // Space opens it as a click would.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    QVERIFY(field->openDialog());
}

void TestNvValueList::fitWidth_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("reserve");
    QTest::addColumn<int>("fitted");
    // The rows follow one rule: the wish, at most the window's width less the reserve, and never
    // under 120. 700 - 170 gives 530, which is less than 600; 250 - 170 gives 80, which is raised
    // to 120.
    QTest::newRow("600 on a 700 px window gives 530") << 700 << 600 << 170 << 530;
    QTest::newRow("600 on a 250 px window gives 120") << 250 << 600 << 170 << 120;
    QTest::newRow("a narrow wish on a wide window stays") << 1200 << 300 << 170 << 300;
    QTest::newRow("never below 120, even when asked") << 1200 << 80 << 170 << 120;
    QTest::newRow("another reserve") << 700 << 600 << 300 << 400;
}

void TestNvValueList::fitWidth() {
    QFETCH(int, windowWidth);
    QFETCH(int, width);
    QFETCH(int, reserve);
    QFETCH(int, fitted);
    m_window->resize(windowWidth, 300);
    // The inner widget gets no size of its own, so the result has to come from the width of the
    // window around it.
    auto* inner = new QWidget(m_window.get());
    // 170 is the reserve used when none is given, so only those rows can also check the call with
    // two arguments.
    if (reserve == 170) {
        QCOMPARE(nvFitWidth(inner, width), fitted);
    }
    QCOMPARE(nvFitWidth(inner, width, reserve), fitted);
}

void TestNvValueList::standardDecoration() {
    const NvFieldDecoration d = decoration(QStringLiteral("Série"));
    QCOMPARE(d.label, QStringLiteral("Série"));
    QVERIFY(d.dense);
    QVERIFY(d.outlined);
    QVERIFY(d.prefixIcon.isNull());
    QVERIFY(d.trailingIcon.isNull());
}

// The kinds of field one under the other, each at least as tall as it asks and with what
// it shows, the trailing button inside its field, and the dialog with its filter. (With
// NORVANE_SCREENSHOT_DIR set, each view is also saved as a picture.)
void TestNvValueList::fieldsAndDialogAsShown() {
    m_window->resize(420, 330);
    NvValueList* chosen = makeField(QStringLiteral("P1"));
    // A callback that does nothing still counts as one, which keeps this field enabled; the one
    // below with an empty callback is shown disabled.
    auto* empty = new NvValueList(
        decoration(QStringLiteral("Série")), QVariant(), places(), [](const QVariant&) {}, m_window.get());
    auto* invalid = new NvValueList(
        decoration(QStringLiteral("Moeda")), QVariant(), places(), [](const QVariant&) {}, m_window.get());
    invalid->setValidator([](const QVariant&) { return QStringLiteral("Campo obrigatório"); });
    // Run before the layout settles, so the error line is already part of the height that the
    // field asks for.
    invalid->validate();
    auto* disabled = new NvValueList(decoration(QStringLiteral("Vendedor (só leitura)")),
                                     QStringLiteral("P6"), places(), {}, m_window.get());
    auto* withButton = new NvValueList(
        decoration(QStringLiteral("Tabela de preços com um nome muito comprido")), QStringLiteral("P4"),
        places(), [](const QVariant&) {}, m_window.get());
    auto* refresh = new QToolButton();
    refresh->setText(QStringLiteral("↻"));
    refresh->setAutoRaise(true);
    withButton->setTrailingWidget(refresh);
    for (QWidget* w : {static_cast<QWidget*>(empty), static_cast<QWidget*>(invalid),
                       static_cast<QWidget*>(disabled), static_cast<QWidget*>(withButton)}) {
        m_window->layout()->addWidget(w);
    }
    // The stretch takes the height left over, so the fields are not pulled apart. The cast holds
    // because init() installs a QVBoxLayout.
    static_cast<QVBoxLayout*>(m_window->layout())->addStretch(1);
    // The window was already visible when the later fields were added, so their places are final
    // only after the pending layout events have run.
    TestSupport::settleEvents();
    const QList<NvValueList*> fields{chosen, empty, invalid, disabled, withButton};
    for (int i = 0; i < fields.size(); ++i) {
        QVERIFY(fields[i]->isVisible());
        QVERIFY(fields[i]->height() >= fields[i]->sizeHint().height());
        QVERIFY(m_window->rect().contains(fields[i]->geometry()));
        // Compares neighbours from top to bottom; the strict comparison means that they share no
        // row of pixels.
        if (i > 0)
            QVERIFY(fields[i - 1]->geometry().bottom() < fields[i]->geometry().top());
    }
    QCOMPARE(chosen->shownLabel(), QStringLiteral("São Paulo"));
    QCOMPARE(empty->shownLabel(), QString());
    QCOMPARE(invalid->errorText(), QStringLiteral("Campo obrigatório"));
    QVERIFY(!disabled->isEnabled());
    QVERIFY(refresh->isVisible());
    QVERIFY(withButton->rect().contains(refresh->geometry()));
    saveScreenshot(m_window.get(), QStringLiteral("nv-value-list-fields.png"));

    clickField(chosen);
    ValueListDialog* dialog = chosen->openDialog();
    QVERIFY(dialog);
    // A picture taken before the dialog is exposed could miss its final size, so this wait is
    // checked, unlike the one in makeField().
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTRY_COMPARE(QApplication::focusWidget(), dialog->filterEdit());
    saveScreenshot(dialog, QStringLiteral("nv-value-list-dialog.png"));
    QCOMPARE(dialog->shownLabels().size(), places().size());
    typeText(dialog->filterEdit(), QStringLiteral("sã"));
    TestSupport::settleEvents();
    QCOMPARE(dialog->shownLabels(), (QStringList{QStringLiteral("São Paulo"), QStringLiteral("SÃO BENTO")}));
    saveScreenshot(dialog, QStringLiteral("nv-value-list-dialog-filtered.png"));
    // Typing adds to what is there, so without this the filter would hold "sãxyz" rather than
    // "xyz".
    dialog->filterEdit()->clear();
    typeText(dialog->filterEdit(), QStringLiteral("xyz"));
    TestSupport::settleEvents();
    QVERIFY(dialog->shownLabels().isEmpty());
    saveScreenshot(dialog, QStringLiteral("nv-value-list-dialog-empty.png"));
}

// The main() made here runs initTestCase() once, and init() and cleanup() around every data row,
// not just around every test function.
QTEST_MAIN(TestNvValueList)
#include "tst_nv_value_list.moc"
