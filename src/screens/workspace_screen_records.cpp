// The open records of the workspace: reading a tapped row from the back office, the form
// that stands in place of the list (keyed, so that a new key gives a fresh form), the
// callbacks the forms read and write through, and closing back to the list.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/workspace_module_page.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_paper.h"
#include "screens/workspace_screen.h"
#include "services/erp/erp_records.h"
#include "widgets/norvane_theme.h"

namespace {

constexpr int snackBarMs = 4000;

}  // namespace

std::optional<Row> WorkspaceScreen::openRecord() const {
    const std::optional<ErpRecord> record = selectedPage()->record(m_moduleIndex);
    return record ? std::optional<Row>(record->row) : std::nullopt;
}

bool WorkspaceScreen::openRecordIsNew() const {
    const std::optional<ErpRecord> record = selectedPage()->record(m_moduleIndex);
    return record && record->isNew;
}

QString WorkspaceScreen::recordFormKey() const {
    const std::optional<ErpRecordKind> kind = selectedPage()->recordKind(m_moduleIndex);
    const std::optional<ErpRecord> record = selectedPage()->record(m_moduleIndex);
    if (!kind || !record)
        return {};
    return ErpRecords::formKey(*kind, *record);
}

void WorkspaceScreen::setFormFactory(WorkspaceRecordKind kind, WorkspaceRecordFormFactory factory) {
    if (factory)
        m_formFactories.insert(int(kind), std::move(factory));
    else
        m_formFactories.remove(int(kind));
    // A form already open keeps its key and its state; the next key gets the new form.
}

// A tapped row of the list opens through the module's page.
void WorkspaceScreen::details(const Row& row) { selectedPage()->open(m_moduleIndex, row); }

// --- the form in place of the list -----------------------------------------------------

QScrollArea* WorkspaceScreen::recordPanel() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("recordScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(workspaceScrollBarSheet());
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("recordHolder"));
    holder->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);

    m_snackBar = new QLabel(this);
    m_snackBar->setObjectName(QStringLiteral("snackBar"));
    m_snackBar->setTextFormat(Qt::PlainText);
    m_snackBar->setStyleSheet(
        QStringLiteral("QLabel { background: #323232; color: #FFFFFF;"
                       " border-radius: 4px; padding: 12px 16px; }"));
    m_snackBar->hide();
    m_snackTimer.setSingleShot(true);
    m_snackTimer.setInterval(snackBarMs);
    connect(&m_snackTimer, &QTimer::timeout, m_snackBar, &QWidget::hide);
    return scroll;
}

std::optional<WorkspaceRecordRequest> WorkspaceScreen::recordRequest() {
    // Only the selected module's record has a form here.
    WorkspaceModulePage* page = selectedPage();
    const std::optional<ErpRecord> record = page->record(m_moduleIndex);
    const std::optional<ErpRecordKind> kind = page->recordKind(m_moduleIndex);
    if (!record || !kind)
        return std::nullopt;
    WorkspaceRecordRequest request;
    request.kind = *kind;
    request.key = ErpRecords::formKey(*kind, *record);
    request.record = record->row;
    request.isNew = record->isNew;
    request.title = ErpRecords::title(*kind, *record);
    request.callbacks = page->callbacks(*kind);
    return request;
}

void WorkspaceScreen::refreshRecordPanel() {
    auto* holder = m_recordPage->widget();
    const std::optional<std::pair<QString, Row>> readOnly = selectedPage()->readOnlyRecord(m_moduleIndex);
    if (readOnly) {
        // The read-only view has no state of its own: it is rebuilt when its record changes.
        auto* view = qobject_cast<WorkspaceRecordView*>(m_recordForm.data());
        if (view && m_recordFormKey.isEmpty() && view->record() == readOnly->second)
            return;
        dropRecordForm();
        const QPointer<WorkspaceScreen> self(this);
        m_recordForm = new WorkspaceRecordView(readOnly->first, readOnly->second, [self] {
            if (!self)
                return;
            self->selectedPage()->closeRecords();
            self->refresh();
        });
        m_recordForm->setObjectName(QStringLiteral("readOnlyView"));
        holder->layout()->addWidget(m_recordForm);
        return;
    }
    const QString key = recordFormKey();
    if (m_recordForm && !key.isEmpty() && key == m_recordFormKey)
        return;  // the same key keeps the form and its state
    dropRecordForm();
    std::optional<WorkspaceRecordRequest> request = recordRequest();
    if (!request)
        return;
    const WorkspaceRecordFormFactory factory = m_formFactories.value(int(request->kind));
    // A factory set on the shell wins over the module page's own form.
    QWidget* form = factory ? factory(*request) : selectedPage()->recordForm(*request);
    if (!form)
        form = workspaceGenericRecordForm(*request);
    form->setObjectName(key);
    m_recordForm = form;
    m_recordFormKey = key;
    holder->layout()->addWidget(form);
}

void WorkspaceScreen::dropRecordForm() {
    m_recordFormKey.clear();
    if (!m_recordForm)
        return;
    // The form may be the one whose button is closing it: it goes once the event is over.
    QWidget* form = m_recordForm.data();
    m_recordForm.clear();
    form->hide();
    form->setObjectName(QString());
    form->setParent(nullptr);
    form->deleteLater();
}

void WorkspaceScreen::showSnackBar(const QString& text) {
    m_snackBar->setText(text);
    m_snackBar->adjustSize();
    m_snackBar->move((width() - m_snackBar->width()) / 2, height() - m_snackBar->height() - 24);
    m_snackBar->raise();
    m_snackBar->show();
    m_snackTimer.start();
}
