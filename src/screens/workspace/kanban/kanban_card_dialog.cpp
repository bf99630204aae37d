/*
 * Runs the modal dialog of one kanban card, with a tab for its fields and others for its lists.
 * Every tab goes through load(), which reads from the service, and refresh(), which builds missing
 * contents and sets the state of all controls from the members. Field values live in shared Editor
 * objects keyed by field id, so saving does not depend on the kind of widget shown. Writes go
 * through perform(), which allows one at a time, reads the tab again afterwards and holds the
 * dialog open meanwhile. Each coroutine checks that the dialog still exists after it resumes.
 */
#include "screens/workspace/kanban/kanban_card_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "screens/workspace/kanban/kanban_date_picker.h"
#include "services/decimal_text.h"
#include "services/kanban/kanban_card_rows.h"
#include "services/kanban/kanban_text.h"
#include "services/norvane_error_text.h"
#include "services/write_outcome.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

// The value of one field, whichever widget edits it. A live line or area is the source of truth,
// and typing there does not update `text`; set() writes both. Lists, colours and sliders have no
// widget here and keep their value in `text` alone. The pointers clear themselves when the tab's
// widgets are deleted, and get() then falls back to `text`.
struct KanbanCardDialog::Editor {
    QString text;
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> area;
    QPointer<QLabel> error;

    QString get() const {
        if (line)
            return line->text();
        if (area)
            return area->toPlainText();
        return text;
    }
    void set(const QString& value) {
        text = value;
        if (line)
            line->setText(value);
        if (area)
            area->setPlainText(value);
    }
};

namespace {

// The order is fixed: a caption's position is the tab number passed to showTab() and load(), and
// for the tabs after the first it is also converted to the KanbanCardList to read.
const QStringList kTabCaptions = {QStringLiteral("Data"),      QStringLiteral("Users"),     QStringLiteral("Notas"),
                                  QStringLiteral("Ficheiros"), QStringLiteral("Histórico"), QStringLiteral("Maps"),
                                  QStringLiteral("Link")};

// A tab's old contents leave the dialog at once (a handler inside them may still be
// running) and go on a later turn of the event loop.
void dropContent(QWidget* content) {
    content->hide();
    content->setParent(nullptr);
    content->deleteLater();
}

// A number field's text: a comma is a decimal point (DecimalText::Convention::Till).
std::optional<DecimalText::Literal> fieldNumber(const QString& text) {
    return DecimalText::read(text, DecimalText::Convention::Till);
}

// A number the board can hold: one beyond the range of a double does not read.
bool readsAsNumber(const QString& text) {
    const std::optional<DecimalText::Literal> number = fieldNumber(text);
    return number && DecimalText::toDouble(*number).has_value();
}

}  // namespace

// Builds the frame, the shared inputs and an empty set of pages, then starts reading the first
// tab. The contents of a tab are not made here but by refreshTab(), once its rows have arrived.
KanbanCardDialog::KanbanCardDialog(std::shared_ptr<KanbanService> service, KanbanCard card, QList<Row> lookups,
                                   QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_card(std::move(card)), m_lookups(std::move(lookups)) {
    setObjectName(QStringLiteral("kanbanCardDialog"));
    setWindowTitle(m_card.label());
    setModal(true);
    const QString user = m_service->session().user();
    // The current user is preselected only when the lookups list them; otherwise the selection
    // stays empty, and refresh() keeps the add-user button disabled.
    if (KanbanCardRows::hasUser(m_lookups, user))
        m_selectedUser = user;
    m_noteRecipient = user;
    m_wait = m_card.waiting();

    // The inputs wait out of sight until their tab places them.
    auto* holder = new QWidget(this);
    holder->hide();
    m_noteText = new QPlainTextEdit(holder);
    m_fileDescription = new QLineEdit(holder);
    m_linkUrl = new QLineEdit(holder);
    m_linkNote = new QLineEdit(holder);
    m_mapAddress = new QLineEdit(holder);
    m_mapLatitude = new QLineEdit(holder);
    m_mapLongitude = new QLineEdit(holder);
    m_noteText->setObjectName(QStringLiteral("noteText"));
    m_fileDescription->setObjectName(QStringLiteral("fileDescription"));
    m_linkUrl->setObjectName(QStringLiteral("linkUrl"));
    m_linkNote->setObjectName(QStringLiteral("linkNote"));
    m_mapAddress->setObjectName(QStringLiteral("mapAddress"));
    m_mapLatitude->setObjectName(QStringLiteral("mapLatitude"));
    m_mapLongitude->setObjectName(QStringLiteral("mapLongitude"));
    // These inputs turn read-only during a write instead of being disabled. The list needs its
    // explicit type because the inputs are of different widget classes.
    for (QWidget* input : std::initializer_list<QWidget*>{m_noteText, m_fileDescription, m_linkUrl, m_linkNote,
                                                          m_mapAddress, m_mapLatitude, m_mapLongitude})
        m_busyReadOnly.append(input);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 12);
    auto* top = new QHBoxLayout;
    top->addStretch(1);
    auto* name = new QLabel(user, this);
    name->setTextFormat(Qt::PlainText);
    QFont big = name->font();
    big.setBold(true);
    big.setPixelSize(19);
    name->setFont(big);
    top->addWidget(name);
    m_headerCancel = new QPushButton(QStringLiteral("CANCELAR"), this);
    m_headerCancel->setObjectName(QStringLiteral("headerCancel"));
    connect(m_headerCancel, &QPushButton::clicked, this, &KanbanCardDialog::closeWithFlag);
    top->addWidget(m_headerCancel);
    m_headerSave = new QPushButton(QStringLiteral("GRAVAR"), this);
    m_headerSave->setObjectName(QStringLiteral("headerSave"));
    connect(m_headerSave, &QPushButton::clicked, this, [this] { save(); });
    top->addWidget(m_headerSave);
    top->addStretch(1);
    m_close = new QPushButton(QStringLiteral("✕"), this);
    m_close->setObjectName(QStringLiteral("dialogClose"));
    m_close->setToolTip(QStringLiteral("Fechar"));
    m_close->setFlat(true);
    connect(m_close, &QPushButton::clicked, this, &KanbanCardDialog::closeWithFlag);
    top->addWidget(m_close);
    layout->addLayout(top);

    m_busyBar = NorvaneTheme::thinProgressBar(4, NorvaneTheme::surfaceVariant(), this);
    m_busyBar->setObjectName(QStringLiteral("dialogBusy"));
    layout->addWidget(m_busyBar);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("dialogError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color:%1;").arg(NorvaneTheme::error().name()));
    layout->addWidget(m_errorLabel);

    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("cardTabs"));
    for (const QString& caption : kTabCaptions)
        m_tabBar->addTab(caption);
    layout->addWidget(m_tabBar);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    for (int tab = 0; tab < TabCount; ++tab) {
        // Each tab has its own stack: page 0 is the spinner, page 1 the failure with its retry
        // button, and the contents come after them. refreshTab() relies on these positions, so the
        // two pages must be added in this order.
        auto* states = new QStackedWidget(m_pages);
        states->setObjectName(QStringLiteral("cardTab%1").arg(tab));
        auto* loading = new QWidget(states);
        auto* loadingLayout = new QVBoxLayout(loading);
        auto* spinner = new QProgressBar(loading);
        spinner->setRange(0, 0);
        spinner->setMaximumWidth(200);
        loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
        states->addWidget(loading);
        auto* failed = new QWidget(states);
        auto* failedLayout = new QVBoxLayout(failed);
        failedLayout->addStretch(1);
        auto* failure = new QLabel(failed);
        failure->setObjectName(QStringLiteral("tabError"));
        failure->setTextFormat(Qt::PlainText);
        failure->setWordWrap(true);
        failure->setAlignment(Qt::AlignCenter);
        failedLayout->addWidget(failure);
        auto* retry = new QPushButton(QStringLiteral("Tentar novamente"), failed);
        retry->setObjectName(QStringLiteral("tabRetry"));
        // The retry forces the read: after a failed reload the earlier rows are still stored, and
        // an unforced load would return without reading.
        connect(retry, &QPushButton::clicked, this, [this, tab] { load(tab, true); });
        failedLayout->addWidget(retry, 0, Qt::AlignCenter);
        failedLayout->addStretch(1);
        states->addWidget(failed);
        m_tabStates.append(states);
        m_tabContents.append(nullptr);
        m_pages->addWidget(states);
    }
    // Connected only now because a QTabBar reports a change of current tab when its first tab is
    // added, and showTab() needs the pages and their state stacks to exist.
    connect(m_tabBar, &QTabBar::currentChanged, this, &KanbanCardDialog::showTab);

    // The dialog takes nearly the full height of the parent's screen: 1040 available pixels give
    // 1012. Without a parent it is 720, and it is never made lower than 480, so 500 available
    // pixels still give 480.
    const QScreen* screen = parent ? parent->screen() : nullptr;
    const int height = screen ? screen->availableGeometry().height() - 28 : 720;
    resize(760, std::max(480, height));
    refresh();
    // A QCoro task starts when it is called and goes on after its handle is dropped, so the
    // constructor returns while the read is still running.
    load(Data);
}

KanbanCardDialog::~KanbanCardDialog() = default;

QString KanbanCardDialog::editorText(const QString& bind) const {
    const auto editor = m_editors.value(bind);
    return editor ? editor->get() : QString();
}

// Closes with 1 when something was, or may have been, written, so that the opener can tell from
// the result whether the card changed. Does nothing during a write.
void KanbanCardDialog::closeWithFlag() {
    if (m_busy)
        return;
    done(m_changed ? 1 : 0);
}

void KanbanCardDialog::reject() {
    // The back action is refused while a write is in flight.
    if (m_busy)
        return;
    QDialog::reject();
}

// The window's own close button comes through here and is held back during a write, as in reject()
// and closeWithFlag().
void KanbanCardDialog::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The refresh comes first so that the save button follows the new tab at once; the load then reads
// only a tab that has no rows yet.
void KanbanCardDialog::showTab(int tab) {
    m_currentTab = tab;
    m_pages->setCurrentIndex(tab);
    refresh();
    load(tab);
}

// A waiting or cancelled card locks all its fields, whatever each field says of itself.
bool KanbanCardDialog::fieldLocked(const KanbanField& field) const {
    return field.readOnly() || m_wait || m_card.canceled();
}

// One field that is neither read-only nor an object is enough to allow saving. A card with only
// read-only fields, one that waits or is cancelled, and one with a write in flight cannot be
// saved.
bool KanbanCardDialog::saveEnabled() const {
    bool editable = false;
    for (const KanbanField& field : m_fields)
        editable = editable || (!field.readOnly() && !field.object());
    return editable && !m_wait && !m_card.canceled() && !m_busy;
}

// Brings every widget in line with the members, and is called after each change of state. It may
// be called at any time, since it starts no read or write itself.
void KanbanCardDialog::refresh() {
    // Tab contents first: a tab built now takes the states set below.
    for (int tab = 0; tab < TabCount; ++tab)
        refreshTab(tab);
    // Rebuilding the first tab deletes its old controls, which leaves null pointers in these
    // lists. They are removed here so that the lists do not grow with each reload.
    m_writeControls.removeAll(nullptr);
    m_busyReadOnly.removeAll(nullptr);
    m_busyBar->setVisible(m_busy);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error ? NorvaneErrorText::localize(*m_error) : QString());
    m_headerCancel->setEnabled(!m_busy);
    m_close->setEnabled(!m_busy);
    // The header button stays visible on all tabs but saves only the card's fields, so it works
    // only on the first tab and not while those fields are being read again.
    m_headerSave->setEnabled(m_currentTab == Data && saveEnabled() && !m_loadingTabs.contains(Data));
    if (m_dataSave)
        m_dataSave->setEnabled(saveEnabled());
    // Everything in this list is enabled whenever no write runs. A control locked for another
    // reason must therefore stay out of it, or the next refresh would unlock it.
    for (const QPointer<QWidget>& control : m_writeControls) {
        if (control)
            control->setEnabled(!m_busy);
    }
    for (const QPointer<QWidget>& input : m_busyReadOnly) {
        if (auto* line = qobject_cast<QLineEdit*>(input.data()))
            line->setReadOnly(m_busy);
        else if (auto* area = qobject_cast<QPlainTextEdit*>(input.data()))
            area->setReadOnly(m_busy);
    }
    for (const QPointer<QCheckBox>& box : m_waitBoxes) {
        if (box) {
            // The signal is blocked because a toggle calls setWait(): without this, showing the
            // stored flag would start a new write.
            const QSignalBlocker blocker(box.data());
            box->setChecked(m_wait);
        }
    }
    if (m_addUser)
        m_addUser->setEnabled(!m_busy && !m_selectedUser.isEmpty());
    if (m_addFile)
        m_addFile->setEnabled(!m_busy && m_chosenFile.has_value());
    if (m_fileButton)
        m_fileButton->setText(m_chosenFile ? m_chosenFile->name : QStringLiteral("Escolher ficheiro"));
    emit changed();
}

// Chooses the page of a tab in order of precedence: loading, then failed, then contents. Contents
// are made on the first refresh that finds rows, and kept until something clears their entry in
// m_tabContents.
void KanbanCardDialog::refreshTab(int tab) {
    QStackedWidget* states = m_tabStates.at(tab);
    if (m_loadingTabs.contains(tab)) {
        states->setCurrentIndex(0);
        return;
    }
    if (m_tabErrors.contains(tab)) {
        states->widget(1)->findChild<QLabel*>(QStringLiteral("tabError"))
            ->setText(NorvaneErrorText::localize(m_tabErrors.value(tab)));
        states->setCurrentIndex(1);
        return;
    }
    if (!m_tabContents.at(tab)) {
        // A tab that was never read has nothing to build from and stays on its spinner page. A
        // read that returned no rows does count, since its entry exists.
        if (tab != Data && !m_tabRows.contains(tab))
            return;
        if (tab == Data && m_fields.isEmpty() && !m_tabRows.contains(Data))
            return;
        QWidget* content = tabContent(tab);
        m_tabContents[tab] = content;
        states->addWidget(content);
    }
    states->setCurrentWidget(m_tabContents.at(tab));
}

// Reads one tab and stores the answer. A second call while the same tab loads returns at once, and
// without `force` a tab already read is left alone. Different tabs may load at the same time.
// Errors do not leave this method; they become the tab's failure page.
QCoro::Task<void> KanbanCardDialog::load(int tab, bool force) {
    if (m_loadingTabs.contains(tab))
        co_return;
    if (!force) {
        if (tab == Data && !m_fields.isEmpty())
            co_return;
        if (tab != Data && m_tabRows.contains(tab))
            co_return;
    }
    QPointer<KanbanCardDialog> self(this);
    // Set before the refresh so that the spinner shows, and any earlier failure disappears, while
    // the read runs.
    m_loadingTabs.insert(tab);
    m_tabErrors.remove(tab);
    refresh();
    // The local copy keeps the service alive until the read ends, even if the dialog is destroyed
    // in the meantime.
    const std::shared_ptr<KanbanService> service = m_service;
    try {
        if (tab == Data) {
            QCoro::Task<QList<KanbanField>> reading = service->fields(m_card.id());
            QList<KanbanField> fields = co_await reading;
            if (!self)
                co_return;
            // The editors are replaced together with the fields, and only after the read
            // succeeded. A failed read leaves what was typed in place, while a successful one
            // discards it.
            m_editors.clear();
            m_fields = std::move(fields);
            for (const KanbanField& field : m_fields) {
                // Object fields get no editor, so the later loops over the fields have to allow
                // for a missing one.
                if (field.object())
                    continue;
                auto editor = std::make_shared<Editor>();
                editor->text = field.value();
                m_editors.insert(field.id(), editor);
            }
            // Marks the tab as read even when the card has no fields.
            m_tabRows.insert(Data, {});
        } else {
            QCoro::Task<QList<Row>> reading = service->cardRows(m_card.id(), KanbanCardList(tab));
            QList<Row> rows = co_await reading;
            if (!self)
                co_return;
            m_tabRows.insert(tab, rows);
            if (tab == Maps) {
                // The place is written into the shared inputs on each read, replacing what was
                // typed there. A lone "-" stays in the input but is remembered as an empty
                // address.
                const KanbanCardRows::MapPlace place = KanbanCardRows::mapPlace(rows);
                m_mapAddress->setText(place.address);
                m_mapLatitude->setText(place.latitude);
                m_mapLongitude->setText(place.longitude);
                m_shownMapAddress = m_mapAddress->text() == u"-" ? QString() : m_mapAddress->text();
            }
        }
        // The tab's contents follow the new rows.
        if (QWidget* old = m_tabContents.at(tab); old && tab == Data) {
            // The entry is cleared so that the refresh at the end builds the form again: its
            // widgets belong to the previous editors and fields.
            m_tabContents[tab] = nullptr;
            dropContent(old);
        }
        // The other tabs keep their widgets and only have their table filled again. Contents not
        // made yet are skipped, since refreshTab() makes them from the new rows.
        if (tab != Data && m_tabContents.at(tab))
            fillTable(tab);
    } catch (...) {
        if (!self)
            co_return;
        // The rows of an earlier read are not removed; the failure page covers them until a read
        // succeeds.
        m_tabErrors.insert(tab, NorvaneErrorText::forDisplay(std::current_exception()));
    }
    // Must come before the refresh, because refreshTab() shows the spinner for as long as the tab
    // is in this set.
    m_loadingTabs.remove(tab);
    refresh();
}

// Runs one write and then reads `tab` again. Returns true when the write itself succeeded, even if
// the read after it failed, and false without writing when another write is in flight. m_busy
// stays set through both steps, so controls and closing remain blocked until the new rows are in.
QCoro::Task<bool> KanbanCardDialog::perform(Write write, int tab) {
    if (m_busy)
        co_return false;
    QPointer<KanbanCardDialog> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    const std::shared_ptr<KanbanService> service = m_service;
    // The exception is kept and handled after the block because C++ does not allow co_await inside
    // a catch handler, and the failure path has to await a reload.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> writing = write(*service, m_card.id());
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self)
            co_return false;
        if (WriteOutcome::unknown(failure) && tab != Data) {
            // No reply: it may have been written. The tab is read again to show what is
            // there (the card's own fields stay as typed).
            m_changed = true;
            QCoro::Task<void> reloading = load(tab, true);
            co_await reloading;
            if (!self)
                co_return false;
            m_error = WriteOutcome::failureText(failure, WriteOutcome::readBackAdvice());
        } else {
            // Reached for a definite refusal, and for any failure of the card's own fields.
            // Nothing is read again here, so the typed values remain for another attempt.
            m_error = WriteOutcome::failureText(failure, QStringLiteral("Consulte o cartão antes de repetir."));
        }
        m_busy = false;
        refresh();
        co_return false;
    }
    if (!self)
        co_return false;
    m_changed = true;
    QCoro::Task<void> reloading = load(tab, true);
    co_await reloading;
    // The write did succeed, so the answer is true although the dialog is gone. Callers must check
    // that it still exists before they touch it.
    if (!self)
        co_return true;
    m_busy = false;
    refresh();
    co_return true;
}

// Asks a yes or no question without blocking the event loop. The box is a child of the dialog and
// goes with it, so callers check the dialog again after awaiting the answer.
QCoro::Task<bool> KanbanCardDialog::confirm(QString message) {
    auto* box = new QDialog(this);
    box->setObjectName(QStringLiteral("kanbanConfirm"));
    box->setWindowTitle(QStringLiteral("Confirmar"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(box);
    auto* text = new QLabel(message, box);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), box);
    cancel->setObjectName(QStringLiteral("confirmCancel"));
    cancel->setFlat(true);
    auto* ok = new QPushButton(QStringLiteral("Confirmar"), box);
    ok->setObjectName(QStringLiteral("confirmOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, box, &QDialog::reject);
    connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(box);
    const std::optional<int> result = co_await finished;
    // Only the confirm button counts as consent: cancelling, closing the box or getting no result
    // at all gives false.
    co_return result && *result == QDialog::Accepted;
}

// Collects the current value of each editor by field id, taken from the live widget where there is
// one. The result is compared with m_fields to find what changed.
QMap<QString, QString> KanbanCardDialog::editorValues() const {
    QMap<QString, QString> values;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it)
        values.insert(it.key(), it.value()->get());
    return values;
}

// Marks every faulty text input at once instead of stopping at the first. Only fields with an
// error label are checked; lists, colours, dates and the slider have none, and save() checks the
// required ones among them.
bool KanbanCardDialog::validateForm() {
    bool valid = true;
    for (const KanbanField& field : m_fields) {
        const auto editor = m_editors.value(field.id());
        if (field.object() || !editor || !editor->error)
            continue;
        const QString text = editor->get();
        // The message is also set when empty, which clears the mark of an earlier attempt. A
        // numeric field may stay empty unless it is required: "1,5" passes, "abc" does not.
        QString message;
        if (field.required() && text.trimmed().isEmpty())
            message = QStringLiteral("Campo obrigatório");
        else if (field.numeric() && !text.isEmpty() && !readsAsNumber(text))
            message = QStringLiteral("Número inválido");
        editor->error->setText(message);
        editor->error->setVisible(!message.isEmpty());
        valid = valid && message.isEmpty();
    }
    return valid;
}

// Checks the form, brings numbers into the form that is sent, and writes only the differences. The
// write reads the fields again, so the form afterwards shows the stored values.
QCoro::Task<void> KanbanCardDialog::save() {
    if (!validateForm())
        co_return;
    for (const KanbanField& field : m_fields) {
        if (field.readOnly() || field.object())
            continue;
        const auto editor = m_editors.value(field.id());
        if (!editor)
            continue;
        const QString text = editor->get().trimmed();
        // Covers the kinds of field that validateForm() passes over. A single "." counts as not
        // filled in, so it is refused for a required field.
        if (field.required() && (text.isEmpty() || text == u".")) {
            m_error = NorvaneErrorText::localize(QStringLiteral("Preencha o campo ") + field.label() + u'.',
                                                 QStringLiteral("INVALID_REQUEST"));
            refresh();
            co_return;
        }
        if (field.numeric()) {
            // Sent with a decimal point and the decimals typed ("1,5" goes as "1.5").
            const std::optional<DecimalText::Literal> number = fieldNumber(text);
            // The input itself is rewritten, so the user sees what is sent. The decimals are kept
            // as typed: "2,50" becomes "2.50", not "2.5". Text that does not read as a number
            // stays as it is.
            editor->set(number ? DecimalText::write(*number, number->writtenDecimals, u'.') : text);
        }
    }
    // Worked out after the numbers were rewritten, so that the comparison sees their final form.
    // An element without children means that nothing changed, and no write is sent.
    const QString changes = KanbanService::changedFields(m_fields, editorValues());
    if (changes == u"<fields></fields>")
        co_return;
    QPointer<KanbanCardDialog> self(this);
    QCoro::Task<bool> saving = perform(
        [changes](const KanbanService& service, QString card) { return service.saveFields(std::move(card), changes); },
        Data);
    const bool done = co_await saving;
    if (!self || !done)
        co_return;
    // The write went through: said briefly, over the card.
    auto* snack = findChild<EntitySnackBar*>(QStringLiteral("kanbanCardSnack"));
    if (!snack) {
        snack = new EntitySnackBar(this);
        snack->setObjectName(QStringLiteral("kanbanCardSnack"));
    }
    snack->showFloating(QStringLiteral("Cartão gravado."));
}

// Writes the waiting flag as soon as a box is toggled, apart from the save button. m_wait changes
// only after the write succeeded, so until then it holds the stored state.
QCoro::Task<void> KanbanCardDialog::setWait(bool on) {
    QPointer<KanbanCardDialog> self(this);
    // The reload after the write replaces the editors by the stored values: edits not yet
    // saved are only dropped when the user says so.
    if (KanbanService::changedFields(m_fields, editorValues()) != u"<fields></fields>") {
        QCoro::Task<bool> asking =
            confirm(QStringLiteral("Há alterações por gravar nos campos do cartão, que se perdem. Continuar?"));
        const bool go = co_await asking;
        if (!self)
            co_return;
        if (!go) {
            // The box already shows the new state after the click; the refresh puts it back to
            // m_wait. The same happens at the end when the write was refused.
            refresh();
            co_return;
        }
    }
    QCoro::Task<bool> writing = perform(
        [on](const KanbanService& service, QString card) { return service.setWait(std::move(card), on); }, Data);
    const bool done = co_await writing;
    if (!self)
        co_return;
    if (done)
        m_wait = on;
    // The editors were built while the old flag held: build them again for the new one.
    if (done && m_tabContents.at(Data)) {
        dropContent(m_tabContents.at(Data));
        m_tabContents[Data] = nullptr;
    }
    refresh();
}

// Builds the form from m_fields and m_editors, both of which must be filled before. The pointers
// to the previous form's wait boxes and save button are dropped first, since refresh() works on
// those of the current form.
QWidget* KanbanCardDialog::dataTab() {
    m_waitBoxes.clear();
    m_dataSave = nullptr;
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dataTab"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* band = new QWidget(content);
    band->setFixedHeight(60);
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("background:#E6F0F2;"));
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->addStretch(1);
    for (const WorkspaceIcon kind : {WorkspaceIcon::People, WorkspaceIcon::Document}) {
        auto* icon = new QLabel(band);
        icon->setPixmap(WorkspaceIcons::icon(kind, NorvaneTheme::primary()).pixmap(32, 32));
        bandLayout->addWidget(icon);
    }
    bandLayout->addStretch(1);
    layout->addWidget(band);

    bool anyField = false;
    bool progressField = false;
    for (const KanbanField& field : m_fields) {
        progressField = progressField || field.editor() == KanbanField::Editor::Progress;
        if (field.object())
            continue;
        anyField = true;
    }
    if (!anyField) {
        auto* none = new QLabel(QStringLiteral("Não há campos disponíveis para este cartão/estado."), content);
        none->setObjectName(QStringLiteral("noFields"));
        layout->addWidget(none);
    }
    for (const KanbanField& field : m_fields) {
        if (!field.object())
            layout->addWidget(fieldWidget(field, 736));
    }
    // A progress field brings its own wait box beside the slider, so the separate one is added
    // only when there is none. Both call setWait() and are kept in step by refresh().
    if (!m_fields.isEmpty() && !progressField) {
        auto* wait = new QCheckBox(QStringLiteral("Wait — Em espera"), content);
        wait->setObjectName(QStringLiteral("waitBox"));
        // Set before the connection is made, so that building the form does not count as a toggle.
        wait->setChecked(m_wait);
        connect(wait, &QCheckBox::toggled, this, [this](bool on) { setWait(on); });
        // The box is added whether or not the fields are locked: a waiting card locks its fields,
        // and this box is how the wait is ended.
        m_writeControls.append(wait);
        m_waitBoxes.append(wait);
        layout->addWidget(wait);
    }
    if (!m_fields.isEmpty()) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("CANCELAR"), content);
        cancel->setObjectName(QStringLiteral("dataCancel"));
        connect(cancel, &QPushButton::clicked, this, &KanbanCardDialog::closeWithFlag);
        buttons->addWidget(cancel);
        auto* saveButton = new QPushButton(QStringLiteral("GRAVAR"), content);
        saveButton->setObjectName(QStringLiteral("dataSave"));
        connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
        m_dataSave = saveButton;
        buttons->addWidget(saveButton);
        buttons->addStretch(1);
        layout->addLayout(buttons);
    }
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Makes the caption and the widget for one field and ties the widget to the field's Editor, which
// must already exist. Locked widgets are kept out of the lists that refresh() switches on and off,
// so they stay locked after a write.
QWidget* KanbanCardDialog::fieldWidget(const KanbanField& field, int availableWidth) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("fieldRow-") + field.id());
    // From 480 pixels the caption stands beside the editor, below that above it. dataTab() passes
    // 736, which gives the row layout.
    const bool wide = availableWidth >= 480;
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(row)) : new QVBoxLayout(row);
    layout->setContentsMargins(8, 0, 8, 8);
    auto* caption = new QLabel(field.label() + u':', row);
    caption->setTextFormat(Qt::PlainText);
    QFont semibold = caption->font();
    semibold.setWeight(QFont::DemiBold);
    caption->setFont(semibold);
    if (wide) {
        caption->setFixedWidth(116);
        // A label longer than its column goes on in a second line, never cut.
        caption->setWordWrap(true);
    }
    layout->addWidget(caption, 0, Qt::AlignTop);

    const std::shared_ptr<Editor> editor = m_editors.value(field.id());
    const bool locked = fieldLocked(field);
    const KanbanField::Editor kind = field.editor();
    const QString bind = field.id();
    auto* editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(editorBox, 1);

    if (kind == KanbanField::Editor::List || kind == KanbanField::Editor::Colour) {
        const KanbanCardRows::Choice choice = kind == KanbanField::Editor::List
                                                  ? KanbanCardRows::listChoice(field.options(), editor->get())
                                                  : KanbanCardRows::colourChoice(editor->get());
        QPointer<KanbanCardDialog> self(this);
        // The callback looks the editor up by field id each time instead of holding it, so a
        // choice goes to the editor in use even after a reload replaced them.
        NvValueList* list = select(
            QString(), choice.selected, choice.options,
            [self, bind](const QString& code) {
                if (self && self->m_editors.value(bind))
                    self->m_editors.value(bind)->set(code);
            },
            200);
        list->setObjectName(QStringLiteral("kanban-field-") + bind);
        if (locked)
            list->setEnabled(false);
        else
            m_writeControls.append(list);
        editorBox->addWidget(list, 0, Qt::AlignLeft);
    } else if (kind == KanbanField::Editor::Date) {
        editorBox->addWidget(dateEditor(*editor, locked), 0, Qt::AlignLeft);
    } else if (kind == KanbanField::Editor::Progress) {
        auto* line = new QHBoxLayout;
        auto* slider = new QSlider(Qt::Horizontal, row);
        slider->setObjectName(QStringLiteral("kanban-field-") + bind);
        slider->setRange(0, 100);
        // The slider holds whole numbers from 0 to 100, so "250" starts at 100 and "-5" at 0. When
        // no whole number comes out of the conversion, the sign decides: 100 for a number that is
        // not negative, 0 for a negative one. Text that is not a number starts at 0.
        const std::optional<DecimalText::Literal> number = fieldNumber(editor->get());
        const std::optional<qint64> start = number ? DecimalText::toScaled(*number, 0) : std::nullopt;
        slider->setValue(start ? int(std::clamp<qint64>(*start, 0, 100)) : (number && !number->negative ? 100 : 0));
        auto* percent = new QLabel(QStringLiteral("%1%").arg(slider->value()), row);
        percent->setObjectName(QStringLiteral("progressValue"));
        // Connected after the starting value is set, so that opening the form does not change the
        // editor. A stored "250" is shown as 100 but stays "250" until the slider is moved.
        connect(slider, &QSlider::valueChanged, this, [editor, percent](int value) {
            editor->set(QString::number(value));
            percent->setText(QStringLiteral("%1%").arg(value));
        });
        if (locked)
            slider->setEnabled(false);
        else
            m_writeControls.append(slider);
        line->addWidget(slider, 1);
        line->addWidget(percent);
        auto* wait = new QCheckBox(QStringLiteral("Wait"), row);
        wait->setObjectName(QStringLiteral("waitBox"));
        wait->setChecked(m_wait);
        connect(wait, &QCheckBox::toggled, this, [this](bool on) { setWait(on); });
        m_writeControls.append(wait);
        m_waitBoxes.append(wait);
        line->addWidget(wait);
        editorBox->addLayout(line);
    } else {
        QWidget* input = nullptr;
        if (kind == KanbanField::Editor::TextArea) {
            auto* area = new QPlainTextEdit(editor->text, row);
            // The area is between three and six lines high, with 12 pixels added for the frame: a
            // line spacing of 18 gives 66 to 120 pixels. Longer text scrolls inside it.
            const int line = area->fontMetrics().lineSpacing();
            area->setMinimumHeight(line * 3 + 12);
            area->setMaximumHeight(line * 6 + 12);
            area->setReadOnly(locked);
            area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor->area = area;
            input = area;
        } else {
            auto* edit = new QLineEdit(editor->text, row);
            if (kind == KanbanField::Editor::Password)
                edit->setEchoMode(QLineEdit::Password);
            if (field.numeric())
                edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            edit->setReadOnly(locked);
            editor->line = edit;
            input = edit;
        }
        input->setObjectName(QStringLiteral("kanban-field-") + bind);
        // A locked input is grey and stays read-only. An open one joins the list that turns
        // read-only during a write.
        if (locked)
            input->setStyleSheet(QStringLiteral("background:#F1F3F5;"));
        else
            m_busyReadOnly.append(input);
        editorBox->addWidget(input);
        auto* error = new QLabel(row);
        error->setObjectName(QStringLiteral("fieldError"));
        error->setStyleSheet(QStringLiteral("color:%1;").arg(NorvaneTheme::error().name()));
        error->hide();
        // Having this label is what makes validateForm() check the field. It stays hidden until
        // there is a message.
        editor->error = error;
        editorBox->addWidget(error);
    }
    return row;
}

// Makes a text input with a calendar button. The date can also be typed, and it is kept as plain
// text in the editor. Binding the line here makes get() return what the input shows.
QWidget* KanbanCardDialog::dateEditor(Editor& editor, bool locked) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(editor.text, box);
    edit->setFixedWidth(180);
    edit->setReadOnly(locked);
    editor.line = edit;
    layout->addWidget(edit);
    QString bind;
    // Only the editor is passed in, so its field id is found by comparing addresses in the map.
    // The id is needed for the object names and for the button's handler.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (it.value().get() == &editor)
            bind = it.key();
    }
    edit->setObjectName(QStringLiteral("kanban-field-") + bind);
    // A locked date gets no calendar button at all, since picking would write into the editor past
    // the read-only input.
    if (!locked) {
        m_busyReadOnly.append(edit);
        auto* pick = new QToolButton(box);
        pick->setObjectName(QStringLiteral("pickDate-") + bind);
        pick->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Calendar));
        pick->setToolTip(QStringLiteral("Escolher data"));
        connect(pick, &QToolButton::clicked, this, [this, bind] { pickFieldDate(bind); });
        m_writeControls.append(pick);
        layout->addWidget(pick);
    }
    layout->addStretch(1);
    return box;
}

// Opens the date picker for one field and puts the chosen date in its editor. The shared pointer
// keeps that editor valid while the picker is open, even if a reload replaces the map's entries. A
// cancelled picker changes nothing.
QCoro::Task<void> KanbanCardDialog::pickFieldDate(QString bind) {
    QPointer<KanbanCardDialog> self(this);
    const auto editor = m_editors.value(bind);
    if (!editor)
        co_return;
    // Text that is not an ISO date, or no text, gives an invalid QDate, which is passed on as the
    // starting date. The result is written back as "yyyy-MM-dd", which reads again the next time.
    QCoro::Task<std::optional<QDate>> picking = pickKanbanDate(this, QDate::fromString(editor->get(), Qt::ISODate));
    const std::optional<QDate> date = co_await picking;
    if (self && date)
        editor->set(date->toString(QStringLiteral("yyyy-MM-dd")));
}

// Makes the contents of a tab for refreshTab(), which stores them and adds them to the tab's
// stack. The history has no builder of its own: it is a single table in a scroll area, made in the
// default case.
QWidget* KanbanCardDialog::tabContent(int tab) {
    switch (tab) {
        case Data:
            return dataTab();
        case Users:
            return usersTab();
        case Notes:
            return notesTab();
        case Files:
            return filesTab();
        case Maps:
            return mapsTab();
        case Links:
            return linksTab();
        default: {
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto* content = new QWidget(scroll);
            auto* layout = new QVBoxLayout(content);
            layout->setContentsMargins(18, 18, 18, 18);
            layout->addWidget(table(History, KanbanCardRows::columns(KanbanCardList::History), false));
            scroll->setWidget(content);
            return scroll;
        }
    }
}

// Makes a value list from option rows and reports a choice through `chosen` as text. A value that
// is not among the options is shown as no selection: with options "A" and "B", the value "X"
// selects nothing. Making the list does not call `chosen` here, so the caller's value stays as it
// was.
NvValueList* KanbanCardDialog::select(const QString& caption, const QString& value, const QList<Row>& options,
                                      std::function<void(const QString&)> chosen, int width) {
    QList<NvValueEntry> entries;
    bool known = false;
    for (const auto& [code, label] : KanbanCardRows::optionEntries(options)) {
        entries.append({code, label});
        known = known || code == value;
    }
    auto* list = new NvValueList(decoration(caption), known ? QVariant(value) : QVariant(), entries,
                                 [chosen](const QVariant& v) { chosen(v.toString()); });
    list->setFixedWidth(width);
    return list;
}

QList<Row> KanbanCardDialog::userOptions() const { return KanbanCardRows::users(m_lookups); }

NvValueList* KanbanCardDialog::userSelect(const QString& caption, const QString& value,
                                          std::function<void(const QString&)> chosen) {
    return select(caption, value, userOptions(), std::move(chosen));
}

// Puts a small caption above an editor. Adding the editor to the layout moves it to this box,
// which is how the inputs made in the constructor leave their hidden holder. A width of zero or
// less leaves the size to the surrounding layout.
QWidget* KanbanCardDialog::input(const QString& caption, QWidget* editor, int width) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setObjectName(QStringLiteral("inputCaption"));
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    layout->addWidget(label);
    layout->addWidget(editor);
    if (width > 0)
        box->setFixedWidth(width);
    return box;
}

// Makes a button in the dark style of the tab actions. Without a handler it is disabled. It has no
// parent yet, so the caller has to place it in a layout or give it one.
QPushButton* KanbanCardDialog::actionButton(const QString& caption, std::function<void()> pressed) {
    auto* button = new QPushButton(caption);
    button->setStyleSheet(QStringLiteral("QPushButton{background:#263238;color:white;font-size:11px;padding:6px 12px;"
                                         "border-radius:4px;} QPushButton:disabled{background:#90A4AE;}"));
    if (pressed)
        connect(button, &QPushButton::clicked, this, [pressed] { pressed(); });
    else
        button->setEnabled(false);
    return button;
}
