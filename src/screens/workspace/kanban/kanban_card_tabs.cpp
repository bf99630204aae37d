// The tabs "Users", "Notas", "Ficheiros", "Histórico", "Maps" and "Link" of the card dialog.

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/plain_tool_tip.h"
#include "screens/workspace/kanban/kanban_card_dialog.h"
#include "screens/workspace/kanban/kanban_permissions_dialog.h"
#include "services/document_print.h"
#include "services/document_print_native.h"
#include "services/kanban/kanban_card_rows.h"
#include "services/kanban/kanban_text.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/entity_google_map.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"

namespace {

// Lays out the frame of a tab page: a scroll area around a content widget with an 18 pixel margin.
// Content and layout come back through the two out parameters, which must not be null, and the tab
// builders fill them after the call. The scroll area has no parent yet, so the caller has to put
// it in a widget tree.
QScrollArea* tabScroll(QWidget** content, QVBoxLayout** layout) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With the bar shown at all times the viewport keeps its width when a table grows, so flow
    // rows and wrapped text do not shift.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    *content = new QWidget(scroll);
    *layout = new QVBoxLayout(*content);
    (*layout)->setContentsMargins(18, 18, 18, 18);
    // The layout is set on the content before this call because QScrollArea needs it in place to
    // size and show the widget. The scroll area owns the content from here on.
    scroll->setWidget(*content);
    return scroll;
}

// The glyph is the button's whole face, so the tooltip is where the user reads what it does. The
// object name repeats from row to row; a lookup by name has to start from one cell.
QToolButton* iconButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// Creates a tab's table and registers it, its columns and its action flag under the tab number.
// After that fillTable() can rebuild it from the tab number alone. In each column pair the first
// part is the row key and the second the header caption.
QTableWidget* KanbanCardDialog::table(int tab, const QList<std::pair<QString, QString>>& columns, bool actions) {
    auto* view = new QTableWidget;
    view->setObjectName(QStringLiteral("tabTable%1").arg(tab));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setWordWrap(true);
    view->verticalHeader()->hide();
    // These bounds hold when resizeRowsToContents() runs in fillTable(): a one-line row is still
    // 48 pixels high, and a long note stops at 96 and is cut there.
    view->verticalHeader()->setMinimumSectionSize(48);
    view->verticalHeader()->setMaximumSectionSize(96);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setMinimumHeight(220);
    m_tables.insert(tab, view);
    m_tableColumns.insert(tab, columns);
    m_tableActions.insert(tab, actions);
    // Has to follow the three inserts, since fillTable() finds the view, columns and flag in those
    // maps.
    fillTable(tab);
    return view;
}

// Rebuilds the tab's table from m_tabRows, dropping the old cells and their buttons. It can be
// called for a tab that has no table and then stops after the map step.
void KanbanCardDialog::fillTable(int tab) {
    // m_map is null until mapsTab() has run. The map gets the address last shown, not the text now
    // being typed.
    if (tab == Maps && m_map)
        m_map->setAddress(m_shownMapAddress);
    QTableWidget* view = m_tables.value(tab);
    if (!view)
        return;
    const QList<std::pair<QString, QString>> columns = m_tableColumns.value(tab);
    const bool actions = m_tableActions.value(tab);
    const QList<Row> rows = m_tabRows.value(tab);
    // clear() removes items and headers but keeps the row and column counts, so both paths below
    // set the counts themselves.
    view->clear();
    // No rows gives a single stretched cell with a message. The table then has one row although
    // m_tabRows has none, which click handlers must allow for.
    if (rows.isEmpty()) {
        view->setColumnCount(1);
        view->setRowCount(1);
        view->horizontalHeader()->hide();
        auto* item = new QTableWidgetItem(QStringLiteral("Sem registos para apresentar."));
        view->setItem(0, 0, item);
        view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        return;
    }
    // Undoes the hide() of an earlier fill that had no rows.
    view->horizontalHeader()->show();
    // The action column comes after the data columns: with 4 columns and actions the count is 5,
    // and the buttons sit at index 4, which is columns.size().
    view->setColumnCount(int(columns.size()) + (actions ? 1 : 0));
    QStringList headers;
    for (const auto& column : columns)
        headers.append(column.second);
    // The blank caption keeps the number of headers equal to the number of columns.
    if (actions)
        headers.append(QString());
    view->setHorizontalHeaderLabels(headers);
    view->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = kanbanText(rows.at(r).value(columns.at(c).first));
            auto* item = new QTableWidgetItem(text);
            // Width and height are both capped, so a long text may be cut in the cell; the tooltip
            // carries it too.
            item->setToolTip(plainToolTip(text));
            view->setItem(r, c, item);
        }
        if (actions)
            view->setCellWidget(r, int(columns.size()), rowActions(tab, rows.at(r)));
    }
    // The order matters. Columns first take their natural width, then each data column is held
    // between 110 and 240 pixels (60 becomes 110, 400 becomes 240). Row heights come last because
    // wrapping depends on the final widths. The action column keeps its natural width.
    view->resizeColumnsToContents();
    for (int c = 0; c < columns.size(); ++c)
        view->setColumnWidth(c, std::min(240, std::max(110, view->columnWidth(c))));
    view->resizeRowsToContents();
}

// Builds the button cell of one row. The click handlers copy the keys they need out of the row,
// because the reference belongs to the fill in progress and the rows may be replaced before a
// click.
QWidget* KanbanCardDialog::rowActions(int tab, const Row& row) {
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(2, 0, 2, 0);
    QPointer<KanbanCardDialog> self(this);
    // For buttons that write. The state is set at once because a table can be filled while a write
    // is running, and the list lets it follow later changes of m_busy. The list holds QPointers,
    // so entries of deleted buttons become null.
    const auto writeButton = [&](QToolButton* button) {
        button->setEnabled(!m_busy);
        m_writeControls.append(button);
        layout->addWidget(button);
    };
    if (tab == Users) {
        const QString user = KanbanCardRows::user(row);
        // Other users get an empty cell. The click handler in usersTab() uses the same test before
        // it opens the permissions.
        if (KanbanCardRows::isRemovableUser(row)) {
            QToolButton* remove = iconButton(QStringLiteral("✕"), QStringLiteral("Remover utilizador"),
                                             QStringLiteral("removeUser"), cell);
            connect(remove, &QToolButton::clicked, this, [this, user] {
                removeRow(QStringLiteral("Remover este utilizador do cartão?"),
                          [user](const KanbanService& service, QString card) {
                              return service.removeUser(std::move(card), user);
                          },
                          Users);
            });
            writeButton(remove);
        }
    } else if (tab == Notes) {
        const QString id = KanbanCardRows::noteId(row);
        const QString date = KanbanCardRows::date(row);
        for (const bool like : {true, false}) {
            QToolButton* react = iconButton(like ? QStringLiteral("▲") : QStringLiteral("▼"),
                                            like ? QStringLiteral("Gosto") : QStringLiteral("Não gosto"),
                                            like ? QStringLiteral("noteLike") : QStringLiteral("noteDislike"), cell);
            // Marks the reaction the row already carries, checked separately for like and dislike.
            if (KanbanCardRows::reacted(row, like))
                react->setStyleSheet(QStringLiteral("background:#B2DFDB;border-radius:4px;"));
            connect(react, &QToolButton::clicked, this, [this, id, date, like] {
                perform(
                    [id, like, date](const KanbanService& service, QString card) {
                        return service.reactToNote(std::move(card), id, like, date);
                    },
                    Notes);
            });
            // A note without an id cannot be addressed by a write. Its buttons stay out of
            // m_writeControls, otherwise the end of a write could enable them again.
            if (id.isEmpty())
                react->setEnabled(false);
            else
                writeButton(react);
        }
    } else if (tab == Files || tab == Links) {
        const bool files = tab == Files;
        // The cast needs KanbanCardList to give files and links the same numbers as Tab, 3 and 6.
        // Renumbering one enum means renumbering the other.
        const QString address = KanbanCardRows::address(row, KanbanCardList(tab));
        QToolButton* openButton = iconButton(QStringLiteral("↗"), files ? QStringLiteral("Abrir ficheiro") : QStringLiteral("Abrir link"),
                                             files ? QStringLiteral("openFile") : QStringLiteral("openLink"), cell);
        // Opening changes nothing on the card, so this button is not registered as a write control
        // and works during a write.
        connect(openButton, &QToolButton::clicked, this, [this, address] { openUrl(address); });
        layout->addWidget(openButton);
        const QString key = KanbanCardRows::entryKey(row, KanbanCardList(tab));
        QToolButton* remove = iconButton(QStringLiteral("✕"), files ? QStringLiteral("Eliminar ficheiro") : QStringLiteral("Eliminar link"),
                                         files ? QStringLiteral("deleteFile") : QStringLiteral("deleteLink"), cell);
        const QString date = KanbanCardRows::date(row);
        // One write serves both tabs, chosen by the flag copied into it. The date goes along for
        // files only; a link is removed by its key alone.
        const Write write = [files, key, date](const KanbanService& service, QString card) {
            return files ? service.removeFile(std::move(card), key, date) : service.removeLink(std::move(card), key);
        };
        const QString question = files ? QStringLiteral("Eliminar o ficheiro do cartão?") : QStringLiteral("Eliminar este link do cartão?");
        connect(remove, &QToolButton::clicked, this, [this, question, write, tab] { removeRow(question, write, tab); });
        // As with notes, an entry without a key stays disabled and unregistered.
        if (key.isEmpty())
            remove->setEnabled(false);
        else
            writeButton(remove);
    }
    layout->addStretch(1);
    return cell;
}

// Asks first, then writes. The parameters are taken by value so that they live in the coroutine
// frame: the button that started it may be gone by the time the write ends.
QCoro::Task<void> KanbanCardDialog::removeRow(QString message, Write write, int tab) {
    QPointer<KanbanCardDialog> self(this);
    QCoro::Task<bool> asking = confirm(message);
    const bool go = co_await asking;
    // The dialog may have been destroyed while the question was open, so self is tested before any
    // member is used. A refusal ends here with nothing written.
    if (!self || !go)
        co_return;
    QCoro::Task<bool> writing = perform(std::move(write), tab);
    co_await writing;
}

// The permissions window is a child of this dialog and deletes itself on closing. Its result is
// dropped and no tab is reloaded afterwards.
QCoro::Task<void> KanbanCardDialog::showPermissions(QString user) {
    auto* dialog = new KanbanPermissionsDialog(m_service, m_card.id(), user, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    co_await finished;
}

QWidget* KanbanCardDialog::usersTab() {
    QWidget* content = nullptr;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = tabScroll(&content, &layout);
    scroll->setObjectName(QStringLiteral("usersTab"));
    auto* top = new QWidget(content);
    auto* row = new WorkspaceFlowLayout(top, 10);
    QPointer<KanbanCardDialog> self(this);
    // The choice is kept in m_selectedUser, where the add button reads it on a click. refresh()
    // then brings the dialog's controls in line with it.
    m_userList = userSelect(QStringLiteral("Utilizador"), m_selectedUser, [self](const QString& code) {
        if (!self)
            return;
        self->m_selectedUser = code;
        self->refresh();
    });
    m_userList->setObjectName(QStringLiteral("userList"));
    m_writeControls.append(m_userList);
    row->addWidget(m_userList);
    auto* coOwner = new QWidget(top);
    auto* coOwnerLayout = new QHBoxLayout(coOwner);
    coOwnerLayout->setContentsMargins(0, 0, 0, 0);
    coOwnerLayout->addWidget(new QLabel(QStringLiteral("Coproprietário?"), coOwner));
    m_coOwnerBox = new QCheckBox(coOwner);
    m_coOwnerBox->setObjectName(QStringLiteral("coOwner"));
    connect(m_coOwnerBox, &QCheckBox::toggled, this, [this](bool on) { m_coOwner = on; });
    m_writeControls.append(m_coOwnerBox);
    coOwnerLayout->addWidget(m_coOwnerBox);
    row->addWidget(coOwner);
    // User and flag are copied at the click, so a later change of the selection cannot alter a
    // write already started.
    m_addUser = actionButton(QStringLiteral("Adicionar"), [this] {
        perform(
            [user = m_selectedUser, coOwner = m_coOwner](const KanbanService& service, QString card) {
                return service.addUser(std::move(card), user, coOwner);
            },
            Users);
    });
    m_addUser->setObjectName(QStringLiteral("addUser"));
    row->addWidget(m_addUser);
    layout->addWidget(top);
    QTableWidget* view = table(Users, KanbanCardRows::columns(KanbanCardList::Users), true);
    // The row is looked up again in m_tabRows at each click. The range test also catches the
    // message row of an empty table: r is 0 while the list has 0 rows. Clicks during a write are
    // ignored.
    connect(view, &QTableWidget::cellClicked, this, [this](int r, int) {
        const QList<Row> rows = m_tabRows.value(Users);
        if (m_busy || r < 0 || r >= rows.size())
            return;
        if (KanbanCardRows::isRemovableUser(rows.at(r)))
            showPermissions(KanbanCardRows::user(rows.at(r)));
    });
    layout->addWidget(view);
    layout->addStretch(1);
    return scroll;
}

QWidget* KanbanCardDialog::notesTab() {
    QWidget* content = nullptr;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = tabScroll(&content, &layout);
    scroll->setObjectName(QStringLiteral("notesTab"));
    QPointer<KanbanCardDialog> self(this);
    m_recipientList = userSelect(QStringLiteral("Destinatário"), m_noteRecipient, [self](const QString& code) {
        if (self)
            self->m_noteRecipient = code;
    });
    m_recipientList->setObjectName(QStringLiteral("noteRecipient"));
    m_writeControls.append(m_recipientList);
    layout->addWidget(m_recipientList);
    // Room for three lines plus 12 pixels: a line spacing of 16 gives a height of 60. The editor
    // must exist before this tab is built; here it is only placed.
    m_noteText->setFixedHeight(m_noteText->fontMetrics().lineSpacing() * 3 + 12);
    layout->addWidget(input(QStringLiteral("Nota"), m_noteText));
    QPushButton* add = actionButton(QStringLiteral("Adicionar nota"), [this] {
        // A note of blanks alone is dropped silently. The trimming serves this test only, and
        // addNote() sends the text as typed.
        if (m_noteText->toPlainText().trimmed().isEmpty())
            return;
        addNote();
    });
    add->setObjectName(QStringLiteral("addNote"));
    m_writeControls.append(add);
    layout->addWidget(add, 0, Qt::AlignRight);
    layout->addWidget(table(Notes, KanbanCardRows::columns(KanbanCardList::Notes), true));
    layout->addStretch(1);
    return scroll;
}

// Recipient and text are copied before the write starts.
QCoro::Task<void> KanbanCardDialog::addNote() {
    QPointer<KanbanCardDialog> self(this);
    QCoro::Task<bool> writing = perform(
        [recipient = m_noteRecipient, message = m_noteText->toPlainText()](const KanbanService& service, QString card) {
            return service.addNote(std::move(card), recipient, message);
        },
        Notes);
    const bool done = co_await writing;
    // After a failure the text stays for another try. The recipient is kept in either case, ready
    // for the next note.
    if (self && done)
        m_noteText->clear();
}

// Adding a file takes two steps: chooseFile() reads it into m_chosenFile, and addFile() later
// writes it with the description as it stands then.
QWidget* KanbanCardDialog::filesTab() {
    QWidget* content = nullptr;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = tabScroll(&content, &layout);
    scroll->setObjectName(QStringLiteral("filesTab"));
    auto* top = new QWidget(content);
    auto* row = new WorkspaceFlowLayout(top, 10);
    m_fileButton = new QPushButton(QStringLiteral("Escolher ficheiro"), top);
    m_fileButton->setObjectName(QStringLiteral("chooseFile"));
    connect(m_fileButton, &QPushButton::clicked, this, [this] { chooseFile(); });
    m_writeControls.append(m_fileButton);
    row->addWidget(m_fileButton);
    row->addWidget(input(QStringLiteral("Descrição"), m_fileDescription, 300));
    m_addFile = actionButton(QStringLiteral("Adicionar"), [this] { addFile(); });
    m_addFile->setObjectName(QStringLiteral("addFile"));
    row->addWidget(m_addFile);
    layout->addWidget(top);
    layout->addWidget(table(Files, KanbanCardRows::columns(KanbanCardList::Files), true));
    layout->addStretch(1);
    return scroll;
}

QCoro::Task<void> KanbanCardDialog::addFile() {
    if (!m_chosenFile)
        co_return;
    QPointer<KanbanCardDialog> self(this);
    // A copy, so the write does not depend on m_chosenFile. QByteArray shares its data, so the
    // content itself is not duplicated.
    const PickedFile file = *m_chosenFile;
    QCoro::Task<bool> writing = perform(
        [file, description = m_fileDescription->text()](const KanbanService& service, QString card) {
            return service.addFile(std::move(card), file.name, description, file.content);
        },
        Files);
    const bool done = co_await writing;
    // On failure the chosen file and description stay, and the user can press the button again
    // without picking anew.
    if (!self || !done)
        co_return;
    m_chosenFile.reset();
    m_fileDescription->clear();
    // The file was cleared only after perform() had finished, so the controls need another pass to
    // show that none is chosen.
    refresh();
}

// Lets the user pick a file and loads it without writing to the card. An earlier choice is
// replaced only after a full, successful read; cancelling or an error leaves it in place.
QCoro::Task<void> KanbanCardDialog::chooseFile() {
    QPointer<KanbanCardDialog> self(this);
    auto* picker = new QFileDialog(this, QStringLiteral("Escolher ficheiro"));
    picker->setObjectName(QStringLiteral("kanbanFilePicker"));
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setOption(QFileDialog::DontUseNativeDialog, true);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QString chosen;
    // The path arrives while the coroutine is suspended; the variable lives in its frame and is
    // read after the picker has finished.
    connect(picker, &QFileDialog::fileSelected, this, [&chosen](const QString& path) { chosen = path; });
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(picker);
    const std::optional<int> result = co_await finished;
    if (!self || !result || *result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    try {
        QFile file(chosen);
        // A path that no longer exists reports size 0 and is refused here with the same message as
        // an empty file.
        const qint64 size = QFileInfo(chosen).size();
        // The size is checked before anything is read: a large file never reaches memory.
        if (size <= 0 || size > KanbanService::maxFileSize)
            throw NorvaneException(QStringLiteral("Escolha um ficheiro não vazio até 4 MB."));
        if (!file.open(QIODevice::ReadOnly))
            throw NorvaneException(QStringLiteral("Não foi possível ler o ficheiro escolhido."));
        // Asks for one byte more than allowed. If the file grew after the size check, the result
        // is longer than the limit and is refused instead of being silently cut.
        QByteArray content = file.read(KanbanService::maxFileSize + 1);
        if (content.isEmpty() || content.size() > KanbanService::maxFileSize)
            throw NorvaneException(QStringLiteral("Escolha um ficheiro não vazio até 4 MB."));
        m_chosenFile = PickedFile{QFileInfo(chosen).fileName(), std::move(content)};
        // A good choice also removes the error of an earlier attempt.
        m_error.reset();
    } catch (...) {
        m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }
    refresh();
}

// Opens the address of a file or link outside the dialog. An https address goes through
// DocumentPrint, any other that openableAddress() accepts goes to openExternal(), and failures of
// either end in the catch below as the dialog's error text.
QCoro::Task<void> KanbanCardDialog::openUrl(QString text) {
    QPointer<KanbanCardDialog> self(this);
    try {
        const std::optional<QUrl> address = KanbanService::openableAddress(text);
        if (!address)
            throw NorvaneException(QStringLiteral("Endereço de ficheiro/link inválido."));
        if (address->scheme().toLower() == u"https") {
            QCoro::Task<void> opening = DocumentPrint::openPrintUri(*address);
            co_await opening;
        } else if (!DocumentPrintNative::openExternal(*address)) {
            throw NorvaneException(DocumentPrint::browserFailureText());
        }
    } catch (...) {
        // Only the failure path touches members after the wait, so this is the one place where the
        // dialog's survival has to be checked.
        if (!self)
            co_return;
        m_error = NorvaneErrorText::forDisplay(std::current_exception());
        refresh();
    }
}

// Saving and showing are separate here: one writes the three texts to the card, the other only
// moves the map and works during a write too.
QWidget* KanbanCardDialog::mapsTab() {
    QWidget* content = nullptr;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = tabScroll(&content, &layout);
    scroll->setObjectName(QStringLiteral("mapsTab"));
    layout->addWidget(input(QStringLiteral("Morada"), m_mapAddress));
    auto* row = new QWidget(content);
    auto* flow = new WorkspaceFlowLayout(row, 10);
    flow->addWidget(input(QStringLiteral("Latitude"), m_mapLatitude, 180));
    flow->addWidget(input(QStringLiteral("Longitude"), m_mapLongitude, 180));
    QPushButton* saveMap = actionButton(QStringLiteral("Guardar"), [this] {
        // The coordinates are passed on as the text typed, with no parsing here.
        perform(
            [address = m_mapAddress->text(), latitude = m_mapLatitude->text(),
             longitude = m_mapLongitude->text()](const KanbanService& service, QString card) {
                return service.saveMap(std::move(card), address, latitude, longitude);
            },
            Maps);
    });
    saveMap->setObjectName(QStringLiteral("saveMap"));
    m_writeControls.append(saveMap);
    flow->addWidget(saveMap);
    auto* show = new QPushButton(QStringLiteral("Ver no mapa"), row);
    show->setObjectName(QStringLiteral("showMap"));
    connect(show, &QPushButton::clicked, this, [this] {
        // Remembered as well as shown, so that a later fillTable() sets this same address again.
        // Typing alone does not move the map.
        m_shownMapAddress = m_mapAddress->text();
        if (m_map)
            m_map->setAddress(m_shownMapAddress);
    });
    flow->addWidget(show);
    layout->addWidget(row);
    // Starts at the address shown last, which may be empty.
    m_map = new EntityGoogleMap(m_shownMapAddress, content);
    m_map->setObjectName(QStringLiteral("cardMap"));
    m_map->setFixedHeight(320);
    layout->addWidget(m_map);
    layout->addStretch(1);
    return scroll;
}

QWidget* KanbanCardDialog::linksTab() {
    QWidget* content = nullptr;
    QVBoxLayout* layout = nullptr;
    QScrollArea* scroll = tabScroll(&content, &layout);
    scroll->setObjectName(QStringLiteral("linksTab"));
    layout->addWidget(input(QStringLiteral("URL"), m_linkUrl));
    layout->addWidget(input(QStringLiteral("Observação"), m_linkNote));
    QPushButton* add = actionButton(QStringLiteral("Adicionar"), [this] { addLink(); });
    add->setObjectName(QStringLiteral("addLink"));
    m_writeControls.append(add);
    layout->addWidget(add, 0, Qt::AlignRight);
    layout->addWidget(table(Links, KanbanCardRows::columns(KanbanCardList::Links), true));
    layout->addStretch(1);
    return scroll;
}

// Works like addNote(): the texts are copied up front, and both inputs are cleared only once the
// write has succeeded, so a rejected link can be corrected in place.
QCoro::Task<void> KanbanCardDialog::addLink() {
    QPointer<KanbanCardDialog> self(this);
    QCoro::Task<bool> writing = perform(
        [url = m_linkUrl->text(), note = m_linkNote->text()](const KanbanService& service, QString card) {
            return service.addLink(std::move(card), url, note);
        },
        Links);
    const bool done = co_await writing;
    if (!self || !done)
        co_return;
    m_linkUrl->clear();
    m_linkNote->clear();
}
