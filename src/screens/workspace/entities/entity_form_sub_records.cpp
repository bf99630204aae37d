// The sub-record tabs of the entity form: the tables with their cache, the dialogs of
// their records, the contact methods of a contact, the file upload and the map.
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

#include "screens/workspace/entities/entity_form.h"
#include "screens/workspace/entities/entity_sub_record_dialog.h"
#include "screens/workspace/entities/entity_table_model.h"
#include "screens/workspace/entities/entity_text_field.h"
#include "services/document_print.h"
#include "services/erp/entities/entity_record.h"
#include "services/erp/entities/entity_record_tab.h"
#include "services/erp/entities/entity_sub_records.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"
#include "widgets/busy_indicator.h"
#include "widgets/entity_google_map.h"
#include "widgets/entity_map_utils.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

namespace {

// A table here only reacts to clicks: nothing is selected or edited in place. Its vertical scroll
// bar is off because fillTable makes the table as tall as its rows, leaving the scrolling to
// whatever surrounds it.
QTableView* makeTable(QWidget* parent, const QString& name) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->verticalHeader()->hide();
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->horizontalHeader()->setMinimumSectionSize(52);
    return view;
}

// The white panel of a tab with its teal border; its column of contents 16 inside.
QFrame* tabFrame(const QString& name) {
    auto* panel = new QFrame;
    panel->setObjectName(name);
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1.5px solid #247C8E;"
                                        " border-radius: 8px; }")
                             .arg(name));
    // Both panel builders cast layout() back to QVBoxLayout without a check, so this has to remain
    // one.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    return panel;
}

}  // namespace

// Builds one panel that serves all sub-record tabs. The widgets are created once;
// refreshSubRecordPanel then shows, hides and labels them for the selected tab, so texts that vary
// by tab are left out here.
QWidget* EntityForm::buildSubRecordPanel() {
    auto* panel = tabFrame(QStringLiteral("entityTabPanel"));
    auto* column = static_cast<QVBoxLayout*>(panel->layout());

    auto* top = new QHBoxLayout;
    m_newButton = new QPushButton(panel);
    m_newButton->setObjectName(QStringLiteral("entityTabNew"));
    // An empty row asks for a new record: openTabDialog derives create or update from it. The tab
    // is read at the click, as the same button serves one tab after another.
    connect(m_newButton, &QPushButton::clicked, this, [this] { openTabDialog(m_selectedTab, Row()); });
    top->addWidget(m_newButton);
    m_fileHeader = new QWidget(panel);
    auto* files = new QHBoxLayout(m_fileHeader);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(12);
    m_fileDescription = new EntityTextField(QStringLiteral("Descrição"), QString(), 1, m_fileHeader);
    m_fileDescription->setObjectName(QStringLiteral("entityFileDescription"));
    m_fileDescription->setMaxLength(EntitySubRecords::maxFileDescription);
    m_fileDescription->setFixedWidth(nvFitWidth(this, 300));
    files->addWidget(m_fileDescription);
    m_chooseFileButton = new QPushButton(QStringLiteral("Escolher ficheiro"), m_fileHeader);
    m_chooseFileButton->setObjectName(QStringLiteral("entityChooseFile"));
    m_chooseFileButton->setProperty("variant", QStringLiteral("outlined"));
    connect(m_chooseFileButton, &QPushButton::clicked, this, [this] { chooseEntityFile(); });
    files->addWidget(m_chooseFileButton, 0, Qt::AlignVCenter);
    m_chosenFileLabel = new QLabel(m_fileHeader);
    m_chosenFileLabel->setObjectName(QStringLiteral("entityChosenFile"));
    // Plain text, so that characters such as < in a file name are shown and not read as markup.
    m_chosenFileLabel->setTextFormat(Qt::PlainText);
    files->addWidget(m_chosenFileLabel, 0, Qt::AlignVCenter);
    m_uploadButton = new QPushButton(m_fileHeader);
    m_uploadButton->setObjectName(QStringLiteral("entityUpload"));
    connect(m_uploadButton, &QPushButton::clicked, this, [this] { uploadEntityFile(); });
    files->addWidget(m_uploadButton, 0, Qt::AlignVCenter);
    files->addStretch(1);
    top->addWidget(m_fileHeader, 1);
    top->addStretch(1);
    m_tabProgress = new BusyIndicator(panel, 22);
    m_tabProgress->setObjectName(QStringLiteral("entityTabProgress"));
    top->addWidget(m_tabProgress);
    column->addLayout(top);
    column->addSpacing(14);

    m_table = makeTable(panel, QStringLiteral("entityTable"));
    // The model is fetched at each click because fillTable replaces it when the tab changes; a
    // captured pointer would outlive it.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        auto* model = qobject_cast<EntityTableModel*>(m_table->model());
        // Clicks in the action column are left to its buttons. Without the column test, a click
        // beside a button in that cell would also act on the row.
        if (model && index.row() < model->rows().size() && index.column() < model->actionColumn())
            rowClicked(m_selectedTab, model->rows().at(index.row()));
    });
    column->addWidget(m_table);
    m_emptyText = new QLabel(panel);
    m_emptyText->setObjectName(QStringLiteral("entityTabEmpty"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setContentsMargins(0, 16, 0, 16);
    QFont italic = m_emptyText->font();
    italic.setItalic(true);
    m_emptyText->setFont(italic);
    column->addWidget(m_emptyText);
    m_errorText = new QLabel(panel);
    m_errorText->setObjectName(QStringLiteral("entityTabError"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    column->addWidget(m_errorText);

    m_contactSection = new QWidget(panel);
    auto* contacts = new QVBoxLayout(m_contactSection);
    contacts->setContentsMargins(0, 20, 0, 0);
    auto* heading = new QHBoxLayout;
    m_contactHeading = new QLabel(m_contactSection);
    m_contactHeading->setObjectName(QStringLiteral("contactMethodsHeading"));
    m_contactHeading->setTextFormat(Qt::PlainText);
    QFont bold = m_contactHeading->font();
    bold.setBold(true);
    m_contactHeading->setFont(bold);
    heading->addWidget(m_contactHeading, 1);
    m_newMethodButton = new QPushButton(QStringLiteral("Nova forma"), m_contactSection);
    m_newMethodButton->setObjectName(QStringLiteral("contactMethodNew"));
    connect(m_newMethodButton, &QPushButton::clicked, this, [this] { openContactMethod(Row()); });
    heading->addWidget(m_newMethodButton);
    contacts->addLayout(heading);
    auto* progress = new QProgressBar(m_contactSection);
    // A range of 0 to 0 makes the bar run without an end, as the length of the read is unknown.
    progress->setRange(0, 0);
    progress->setFixedHeight(4);
    progress->setTextVisible(false);
    m_methodsProgress = progress;
    contacts->addWidget(progress);
    m_methodsTable = makeTable(m_contactSection, QStringLiteral("contactMethodsTable"));
    connect(m_methodsTable, &QTableView::clicked, this, [this](const QModelIndex& index) {
        auto* model = qobject_cast<EntityTableModel*>(m_methodsTable->model());
        if (model && index.row() < model->rows().size() && index.column() < model->actionColumn())
            openContactMethod(model->rows().at(index.row()));
    });
    contacts->addWidget(m_methodsTable);
    column->addWidget(m_contactSection);
    column->addStretch(1);
    // The column widths follow from the width of the table, so its resize events are watched;
    // eventFilter recognises the tables by these two members.
    m_table->installEventFilter(this);
    m_methodsTable->installEventFilter(this);
    return panel;
}

// The map starts without an address; refreshMapPanel supplies it and has to be called whenever the
// address fields change.
QWidget* EntityForm::buildMapPanel() {
    auto* panel = tabFrame(QStringLiteral("entityMapPanel"));
    auto* column = static_cast<QVBoxLayout*>(panel->layout());
    column->addWidget(NorvaneTheme::heading(QStringLiteral("Google Maps"), 1.3, panel));
    column->addSpacing(4);
    m_mapAddress = new QLabel(panel);
    m_mapAddress->setObjectName(QStringLiteral("entityMapAddress"));
    m_mapAddress->setTextFormat(Qt::PlainText);
    m_mapAddress->setWordWrap(true);
    m_mapAddress->setStyleSheet(QStringLiteral("color: #5F7479;"));
    column->addWidget(m_mapAddress);
    column->addSpacing(12);
    m_map = new EntityGoogleMap(QString(), panel);
    m_map->setObjectName(QStringLiteral("entityMap"));
    m_map->setFixedHeight(420);
    column->addWidget(m_map);
    return panel;
}

// Works on the texts in the form, saved or not, together with the lists of cities, states and
// countries. A list that has not been read yet counts as empty, so the address may change once it
// arrives.
QString EntityForm::mapAddress() const {
    return EntityMapUtils::buildEntityMapAddress(EntityRecord::mapAddressParts(
        texts(), m_lookups.value(EntityRecord::citiesLookup().name), m_lookups.value(EntityRecord::statesLookup().name),
        m_lookups.value(EntityRecordTab::names().countriesList)));
}

// The notice for a missing address goes to the label only. The map receives the empty text itself;
// otherwise it would be given the notice as a place.
void EntityForm::refreshMapPanel() {
    const QString address = mapAddress();
    m_mapAddress->setText(address.isEmpty() ? QStringLiteral("Morada não preenchida") : address);
    m_map->setAddress(address);
}

QTableView* EntityForm::table(int tab) const { return tab == EntityTab::ContactMethods ? m_methodsTable : m_table; }

// Shows rows of one tab in a view: model, columns, action buttons, then height. The view notes in
// its "tab" property which tab its columns belong to. For the same tab the model is kept and only
// its rows change; for another tab it is replaced.
void EntityForm::fillTable(QTableView* view, int tab, const QList<Row>& rows) {
    auto* model = qobject_cast<EntityTableModel*>(view->model());
    if (!model || view->property("tab").toInt() != tab) {
        // A view does not delete the model it gives up, and as a child of the view the old one
        // would stay until the view goes. It is deleted only after the new model is set, so the
        // view never points to a dead one. On the first fill it is null, which delete accepts.
        QAbstractItemModel* old = view->model();
        model = new EntityTableModel(EntitySubRecords::columns(tab), view);
        view->setModel(model);
        view->setProperty("tab", tab);
        delete old;
    }
    // The rows go in before the buttons, because model->index gives a valid place only for a row
    // that exists.
    model->setRows(rows);
    QHeaderView* header = view->horizontalHeader();
    fitColumns(view);
    for (int r = 0; r < rows.size(); ++r) {
        // Each button captures its own copy of the row, so it still has its record after the
        // cached list has been replaced.
        const Row row = rows.at(r);
        auto* cell = new QWidget;
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(2, 0, 2, 0);
        const auto button = [cell, layout](const QString& tip, WorkspaceIcon icon, const QString& name) {
            auto* made = new QToolButton(cell);
            made->setAutoRaise(true);
            made->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
            made->setObjectName(name);
            made->setIcon(WorkspaceIcons::icon(icon, QColor(0x24, 0x7C, 0x8E)));
            made->setToolTip(tip);
            // The button shows only an icon, so the tip is also its name for screen readers.
            made->setAccessibleName(tip);
            layout->addWidget(made);
            return made;
        };
        if (tab == EntityTab::Files) {
            connect(button(QStringLiteral("Abrir ficheiro"), WorkspaceIcon::Search, QStringLiteral("rowOpen")),
                    &QPushButton::clicked, this, [this, row] { openEntityFile(row); });
            // This does not delete at once: it opens the dialog of the record, where the deletion
            // is an action of its own.
            connect(button(QStringLiteral("Eliminar ficheiro"), WorkspaceIcon::Clear, QStringLiteral("rowDelete")),
                    &QPushButton::clicked, this, [this, row] { openTabDialog(EntityTab::Files, row); });
        } else if (tab == EntityTab::ContactMethods) {
            connect(button(QStringLiteral("Alterar registo"), WorkspaceIcon::Document, QStringLiteral("rowEdit")),
                    &QPushButton::clicked, this, [this, row] { openContactMethod(row); });
        } else {
            connect(button(QStringLiteral("Alterar registo"), WorkspaceIcon::Document, QStringLiteral("rowEdit")),
                    &QPushButton::clicked, this, [this, tab, row] { openTabDialog(tab, row); });
        }
        // The view takes ownership of the cell, which is why it was made without a parent.
        view->setIndexWidget(model->index(r, model->actionColumn()), cell);
    }
    view->verticalHeader()->setDefaultSectionSize(32);
    // The table is given exactly the height it needs. With a header of 30, a frame width of 1 and
    // three rows of 32 this is 30 + 2 + 2 + 96 = 130. The row height is set just before, since
    // rowHeight depends on it.
    int height = header->height() + 2 * view->frameWidth() + 2;
    for (int r = 0; r < rows.size(); ++r)
        height += view->rowHeight(r);
    // Columns wider than the view bring up the horizontal scroll bar. Its height is added, or it
    // would cover the last row, which could not be scrolled into view.
    if (header->length() > view->viewport()->width())
        height += view->horizontalScrollBar()->sizeHint().height();
    // The lower bound keeps the captions visible when there are no rows or the header has not been
    // laid out yet.
    view->setFixedHeight(std::max(height, header->sizeHint().height() + 4));
}

// Shares the width left by the action column equally among the data columns, with at least 125 for
// each. A view of 900 with an action column of 52 and 6 columns gives 848 / 6 = 141. A view of 600
// with files and 5 columns gives 500 / 5 = 100, raised to 125, so the table scrolls sideways.
void EntityForm::fitColumns(QTableView* view) {
    auto* model = qobject_cast<EntityTableModel*>(view->model());
    if (!model)
        return;
    // Files have two buttons in a row, the other tabs one.
    const int actionWidth = view->property("tab").toInt() == EntityTab::Files ? 100 : 52;
    // The action column follows the data columns, so its index is also their number. The test on 0
    // below keeps the division defined.
    const int columns = model->actionColumn();
    QHeaderView* header = view->horizontalHeader();
    header->setMinimumSectionSize(20);
    const int share = columns > 0 ? std::max(125, (view->viewport()->width() - actionWidth) / columns) : 125;
    for (int c = 0; c < columns; ++c) {
        // Never narrower than its caption ("Correspondência" whole); the table scrolls
        // sideways when the captions need more than there is.
        const QString caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int needed = header->fontMetrics().horizontalAdvance(caption) + 24;
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, std::max(share, needed));
    }
    header->setSectionResizeMode(columns, QHeaderView::Fixed);
    header->resizeSection(columns, actionWidth);
}

// Only the columns are refitted on a resize. The event is passed on and not consumed, so the table
// still handles it itself.
bool EntityForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == m_table || watched == m_methodsTable))
        fitColumns(static_cast<QTableView*>(watched));
    return QWidget::eventFilter(watched, event);
}

// Derives the whole panel from the members and loads nothing, so it can be run after any change of
// state. Code that changes the tab, the rows, the messages or the loading flags has to refresh for
// the change to be seen.
void EntityForm::refreshSubRecordPanel() {
    const int tab = m_selectedTab;
    const bool files = tab == EntityTab::Files;
    m_newButton->setVisible(!files);
    m_newButton->setText(EntitySubRecords::newButtonText(tab));
    // A sub-record is stored under the code of its entity, so a new entity has to be saved first.
    m_newButton->setEnabled(!m_request.isNew);
    m_fileHeader->setVisible(files);
    m_tabProgress->setVisible(m_tabLoading);
    m_fileDescription->setReadOnly(m_uploading);
    m_chooseFileButton->setEnabled(!m_uploading);
    m_chosenFileLabel->setText(m_chosenFile ? m_chosenFile->name : QStringLiteral("Nenhum ficheiro selecionado"));
    m_uploadButton->setText(m_uploading ? QStringLiteral("A guardar…") : QStringLiteral("Adicionar"));
    m_uploadButton->setEnabled(m_chosenFile.has_value() && !m_uploading);

    // A tab that has not been read yields an empty list here, just like a tab without records.
    // That is why the empty text further down also waits for the loading to end.
    const QList<Row> rows = m_tabRows.value(tab);
    // Error and notice share one label, and the error wins. An error hides the table; a notice
    // leaves it visible, which suits an uncertain write whose list has been read again.
    const bool error = !m_tabError.isEmpty();
    m_table->setVisible(!error);
    m_errorText->setVisible(error || !m_tabNotice.isEmpty());
    m_errorText->setText(error ? NorvaneErrorText::localize(m_tabError) : m_tabNotice);
    m_emptyText->setVisible(!error && rows.isEmpty() && !m_tabLoading);
    m_emptyText->setText(EntitySubRecords::emptyText(tab));
    if (!error)
        fillTable(m_table, tab, rows);

    const bool contacts = tab == EntityTab::Contacts;
    m_contactSection->setVisible(contacts);
    if (contacts) {
        m_contactHeading->setText(
            m_selectedContact
                ? QStringLiteral("Formas de contacto — ") + EntitySubRecords::contactName(*m_selectedContact)
                : QStringLiteral("Formas de contacto — selecione um contacto"));
        // A contact method needs a contact to belong to, and while the methods are being read the
        // button waits for them.
        m_newMethodButton->setEnabled(m_selectedContact.has_value() && !m_contactMethodsLoading);
        m_methodsProgress->setVisible(m_contactMethodsLoading);
        fillTable(m_methodsTable, EntityTab::ContactMethods, m_contactMethods);
    }
}

// A click on a contact selects it and loads its contact methods, so a contact is edited only
// through the button of its row. A file opens; every other record opens its dialog.
void EntityForm::rowClicked(int tab, const Row& row) {
    if (tab == EntityTab::Contacts)
        selectContact(row);
    else if (tab == EntityTab::Files)
        openEntityFile(row);
    else
        openTabDialog(tab, row);
}

// Reads a tab once and keeps the rows in m_tabRows, empty lists included. A tab already there is
// not read again, so a caller that wants fresh rows removes the entry first. A failed read stores
// nothing, and the next call tries again.
QCoro::Task<void> EntityForm::loadTab(int tab) {
    const QString code = entityCode();
    if (m_request.isNew || code.isEmpty() || m_tabRows.contains(tab) || !EntitySubRecords::isSubRecordTab(tab))
        co_return;
    QPointer<EntityForm> self(this);
    m_tabLoading = true;
    m_tabError.clear();
    m_tabNotice.clear();
    refresh();
    try {
        QCoro::Task<QList<Row>> reading = EntitySubRecords::readTab(m_service, m_session, tab, code);
        const QList<Row> rows = co_await reading;
        if (!self)
            co_return;
        // Stored under its own tab even if the user has moved on, so the rows are there on return.
        m_tabRows.insert(tab, rows);
    } catch (const NorvaneException& error) {
        if (!self)
            co_return;
        // An error is shown only on the tab it came from; once another tab is selected, it would
        // appear to be that tab's error.
        if (tab == m_selectedTab)
            m_tabError = NorvaneErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (const std::exception& error) {
        // A failure that is not the back office's is shown too: the tab would wait forever.
        if (!self)
            co_return;
        if (tab == m_selectedTab)
            m_tabError = NorvaneErrorText::forDisplay(error);
    }
    // The flag speaks for the selected tab. A late answer for a tab the user has left must not end
    // the indicator while the new tab is still being read.
    if (tab == m_selectedTab)
        m_tabLoading = false;
    refresh();
}

// Runs the whole life of a record dialog: reads its look-ups, fills the settings, waits for the
// user and reads the tab again after a write. An empty row creates a record, any other updates it.
// The row is taken by value because the coroutine outlives the call.
QCoro::Task<void> EntityForm::openTabDialog(int tab, Row row) {
    QPointer<EntityForm> self(this);
    const QString code = entityCode();
    const Row fields = EntitySubRecords::dialogFields(tab, row, code);
    // The functions given to the dialog capture these copies instead of the form, so they need
    // none of its members when they run.
    const QPointer<NorvaneService> service = m_service;
    const NorvaneSession session = m_session;
    EntityLookups lookups;
    try {
        QCoro::Task<EntityLookups> reading = EntitySubRecords::dialogLookups(
            service, session, tab, fields, row, code, m_lookups.value(EntityRecordTab::names().countriesList));
        lookups = co_await reading;
    } catch (const std::exception&) {
        // Without its look-ups the dialog is not opened; the form shows the failure instead.
        if (self) {
            m_tabError = EntitySubRecords::lookupsFailedText();
            refresh();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_tabError.clear();
    m_tabNotice.clear();
    refresh();

    EntitySubRecordDialogSettings settings;
    settings.title = EntitySubRecords::dialogTitle(tab);
    settings.values = fields;
    settings.lookups = lookups;
    settings.hiddenKeys = EntitySubRecords::hiddenKeys(tab);
    // Each tab gets only the loaders its own dialog needs. The lists in the chain, such as cities
    // after states, depend on what is chosen in the dialog and so cannot be read beforehand.
    if (tab == EntityTab::Addresses) {
        settings.loadStates = [service, session](QString country) {
            return EntitySubRecords::addressStates(service, session, std::move(country));
        };
        settings.loadCities = [service, session](QString country, QString state) {
            return EntitySubRecords::addressCities(service, session, std::move(country), std::move(state));
        };
    } else if (tab == EntityTab::BrandModels) {
        settings.loadModels = [service, session](QString brand) {
            return EntitySubRecords::brandModels(service, session, std::move(brand));
        };
    } else if (tab == EntityTab::Variables) {
        settings.loadVariableValues = [service, session](QString variable) {
            return EntitySubRecords::variableValues(service, session, std::move(variable));
        };
    } else if (tab == EntityTab::Related) {
        settings.searchRelated = [service, session](QString text) {
            return EntitySubRecords::searchRelated(service, session, std::move(text));
        };
    } else if (tab == EntityTab::Prices) {
        settings.searchReference = [service, session](QString text) {
            return EntitySubRecords::searchReference(service, session, std::move(text));
        };
    }
    settings.canDelete = EntitySubRecords::canDelete(row);
    settings.readOnly = EntitySubRecords::readOnly(tab, row);
    const EntityWrite operation = row.isEmpty() ? EntityWrite::Create : EntityWrite::Update;
    // Saving sends the record handed over by the dialog, with the operation fixed when it opened.
    settings.onSave = [service, session, tab, operation, code](Row record) {
        return EntitySubRecords::write(service, session, tab, operation, code, std::move(record));
    };
    // Deleting sends the fields the dialog was opened with, so edits typed before pressing delete
    // play no part.
    settings.onDelete = [service, session, tab, code, fields]() {
        return EntitySubRecords::write(service, session, tab, EntityWrite::Delete, code, fields);
    };
    auto* dialog = new EntitySubRecordDialog(std::move(settings), this);
    // The dialog destroys itself on closing, so after the wait only the result may be used, not
    // the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Held by the coroutine as well as by the connection, so the text can still be read once the
    // dialog is gone.
    auto unknown = std::make_shared<QString>();
    connect(dialog, &EntitySubRecordDialog::writeOutcomeUnknown, this, [unknown](const QString& text) { *unknown = text; });
    QCoro::Task<std::optional<int>> showing = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await showing;
    // A cancelled dialog changes nothing and ends here. So does one that went away without a
    // result, since an empty optional differs from both codes. An unknown outcome goes on, because
    // the record may have been stored.
    if (!self || (result != QDialog::Accepted && result != EntitySubRecordDialog::outcomeUnknown))
        co_return;
    // Without removing the cached rows, loadTab would return at once and the old list would stay.
    m_tabRows.remove(tab);
    QCoro::Task<void> reading = loadTab(tab);
    co_await reading;
    // The selected contact is a copy of a row from the old list and may have been changed or
    // deleted, so the selection is given up.
    if (self && tab == EntityTab::Contacts) {
        m_selectedContact.reset();
        m_contactMethods.clear();
    }
    // Set only after the tab has been read, because loadTab clears the notice when it starts.
    if (self && result == EntitySubRecordDialog::outcomeUnknown)
        m_tabNotice = *unknown;  // the list as it is now stands below it
    if (self)
        refresh();
}

// Shows the contact at once and its methods when they arrive. Nothing is cached, so calling it
// again with the same contact reads the methods afresh; openContactMethod relies on that after a
// write.
QCoro::Task<void> EntityForm::selectContact(Row contact) {
    QPointer<EntityForm> self(this);
    // Numbers the selections. If contact A gets 1 and B gets 2 before A has answered, the answer
    // for A finds 1 against 2 and is ignored; the loading flag stays on until B has answered.
    const int selection = ++m_contactSelection;
    m_selectedContact = contact;
    m_contactMethods.clear();
    m_contactMethodsLoading = true;
    refresh();
    try {
        QCoro::Task<QList<Row>> reading =
            EntitySubRecords::readContactMethods(m_service, m_session, entityCode(), contact);
        const QList<Row> rows = co_await reading;
        if (self && selection == m_contactSelection)
            m_contactMethods = rows;
    } catch (const std::exception& error) {
        if (self)
            m_tabError = NorvaneErrorText::forDisplay(error);
    }
    if (self && selection == m_contactSelection)
        m_contactMethodsLoading = false;
    if (self)
        refresh();
}

// Works like openTabDialog, but for a method of the selected contact. Without a selection it
// returns at once, as a method could not be assigned to anyone.
QCoro::Task<void> EntityForm::openContactMethod(Row row) {
    if (!m_selectedContact)
        co_return;
    QPointer<EntityForm> self(this);
    // The contact is copied and its selection number noted, because the selection can change
    // during the waits below.
    const Row contact = *m_selectedContact;
    const int selection = m_contactSelection;
    const QString code = entityCode();
    const QPointer<NorvaneService> service = m_service;
    const NorvaneSession session = m_session;
    QList<LookupValue> types;
    try {
        QCoro::Task<QList<LookupValue>> reading = EntitySubRecords::contactTypes(service, session);
        // The contact types are read at every opening. If that fails, the error is shown and no
        // dialog appears.
        types = co_await reading;
    } catch (const std::exception& error) {
        if (self) {
            m_tabError = NorvaneErrorText::forDisplay(error);
            refresh();
        }
        co_return;
    }
    if (!self)
        co_return;
    const Row values = EntitySubRecords::contactMethodFields(code, contact, row);
    EntitySubRecordDialogSettings settings;
    settings.title = EntitySubRecords::contactMethodTitle();
    settings.values = values;
    settings.lookups = EntitySubRecords::contactMethodLookups(types, values, row);
    settings.hiddenKeys = EntitySubRecords::contactMethodHiddenKeys();
    settings.canDelete = EntitySubRecords::canDelete(row);
    const EntityWrite kind = row.isEmpty() ? EntityWrite::Create : EntityWrite::Update;
    settings.onSave = [service, session, kind, code](Row record) {
        return EntitySubRecords::writeContactMethod(service, session, kind, code, std::move(record));
    };
    // Like the deletion in openTabDialog, this sends the values from the opening of the dialog and
    // ignores later edits.
    settings.onDelete = [service, session, code, values]() {
        return EntitySubRecords::writeContactMethod(service, session, EntityWrite::Delete, code, values);
    };
    auto* dialog = new EntitySubRecordDialog(std::move(settings), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto unknown = std::make_shared<QString>();
    connect(dialog, &EntitySubRecordDialog::writeOutcomeUnknown, this, [unknown](const QString& text) { *unknown = text; });
    QCoro::Task<std::optional<int>> showing = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await showing;
    // If another contact has been selected meanwhile, the methods are not read again:
    // selectContact would bring the earlier contact back over the user's choice.
    if (!self || (result != QDialog::Accepted && result != EntitySubRecordDialog::outcomeUnknown) ||
        selection != m_contactSelection)
        co_return;
    QCoro::Task<void> reading = selectContact(contact);
    co_await reading;
    // selectContact has already refreshed the form before the notice is set, so a second refresh
    // is needed to show it.
    if (self && result == EntitySubRecordDialog::outcomeUnknown) {
        m_tabNotice = *unknown;  // the methods as they are now stand below it
        refresh();
    }
}

// Closing the file chooser without a choice keeps the earlier file and its messages. The new file
// takes its place only after passing the size test, so a rejected one leaves the earlier choice
// intact as well.
void EntityForm::chooseEntityFile() {
    try {
        std::optional<EntityChosenFile> file = EntityFileChooser::choose(this);
        if (!file)
            return;
        // A wrong size is thrown into the catch below, so it is reported in the same way as a
        // failure while choosing.
        if (!EntitySubRecords::acceptsFileSize(file->content.size()))
            throw NorvaneException(EntitySubRecords::fileSizeText(), QStringLiteral("SERVICE_ERROR"), false);
        m_chosenFile = std::move(file);
        m_tabError.clear();
        m_tabNotice.clear();
    } catch (const std::exception& error) {
        m_tabError = NorvaneErrorText::forDisplay(error);
    }
    refresh();
}

// Uploads the chosen file and reads the list of files again. It does nothing without a file, with
// a file of no content or while an upload is running.
QCoro::Task<void> EntityForm::uploadEntityFile() {
    if (!m_chosenFile || m_chosenFile->content.isEmpty() || m_uploading)
        co_return;
    QPointer<EntityForm> self(this);
    // Set before the first wait, so a second click finds it and returns. The refresh also locks
    // the choice of file and the description while they are being sent.
    m_uploading = true;
    m_tabError.clear();
    m_tabNotice.clear();
    refresh();
    // C++ does not allow co_await inside a catch block. The exception is therefore carried out of
    // it, and the list can be read again below.
    std::exception_ptr failure;
    try {
        const QString code = entityCode();
        QCoro::Task<void> uploading = EntitySubRecords::uploadFile(
            m_service, m_session, code,
            EntitySubRecords::uploadFields(code, m_chosenFile->name, m_fileDescription->text(), m_chosenFile->content));
        co_await uploading;
        if (!self)
            co_return;
        // After a success the file and description are cleared and the cached list is dropped, so
        // the next loadTab really reads and shows the new file.
        m_chosenFile.reset();
        m_fileDescription->setText(QString());
        m_tabRows.remove(EntityTab::Files);
        QCoro::Task<void> reading = loadTab(EntityTab::Files);
        co_await reading;
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && WriteOutcome::unknown(failure)) {
        // The file may be stored already: the list is read again and the file is chosen
        // anew before another upload.
        m_chosenFile.reset();
        m_fileDescription->setText(QString());
        m_tabRows.remove(EntityTab::Files);
        QCoro::Task<void> reading = loadTab(EntityTab::Files);
        co_await reading;
        if (!self)
            co_return;
        // Placed after loadTab, which clears the notice. As a notice and not an error it leaves
        // the table visible, so the user can check whether the file has arrived.
        m_tabNotice = WriteOutcome::failureText(failure, WriteOutcome::readBackAdvice());
    } else if (failure) {
        // Here the file and its description are kept, so the user can try again without choosing
        // anew.
        m_tabError = NorvaneErrorText::forDisplay(failure);
    }
    // Lowered only after the list has been read again, so no second upload can begin against an
    // outdated list.
    m_uploading = false;
    refresh();
}

// Opens the link of a file row. A row that yields no link is reported at once without opening
// anything. After a success no member is touched, so self is needed only in the error path.
QCoro::Task<void> EntityForm::openEntityFile(Row file) {
    const std::optional<QUrl> link = EntitySubRecords::fileLink(file);
    if (!link) {
        m_tabError = EntitySubRecords::fileLinkText();
        refresh();
        co_return;
    }
    QPointer<EntityForm> self(this);
    try {
        QCoro::Task<void> opening = DocumentPrint::openPrintUri(*link);
        co_await opening;
    } catch (const std::exception& error) {
        if (self) {
            m_tabError = NorvaneErrorText::forDisplay(error);
            refresh();
        }
    }
}
