/*
 * Shows one category and keeps m_category as the working copy: each field writes its changes
 * there, and refresh() brings the lists, the buttons and the error text in line with it. The
 * constructor builds the widgets, refreshes once and then starts reading the possible parents,
 * which fill their list when they arrive. save() checks the two required texts, sends the values
 * through the request's save callback and shows a failure in the form. Both coroutines hold a
 * QPointer to the form, since it may be destroyed while they wait.
 */
#include "screens/workspace/catalog/category_form_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/workspace/catalog/catalog_form_footer.h"
#include "screens/workspace/workspace_paper.h"
#include "services/base/norvane_log.h"
#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog/catalog_category_record.h"
#include "services/erp/catalog_form_steps.h"
#include "services/norvane_error_text.h"
#include "services/write_outcome.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"

namespace {

// Adding the field and its error label to the box's layout makes them children of the box, so the
// flow layout moves the two as one item of fixed width.
QWidget* withError(QLineEdit* edit, QLabel* error, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(edit);
    error->setStyleSheet(QStringLiteral("color: #c62828;"));
    column->addWidget(error);
    box->setFixedWidth(width);
    return box;
}

}  // namespace

CategoryFormDialog::CategoryFormDialog(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service,
                                       NorvaneSession session, QWidget* parent)
    : QWidget(parent),
      m_request(request),
      m_service(std::move(service)),
      m_session(std::move(session)), m_category(CatalogCategoryRecord::fromRecord(request.record)) {
    setObjectName(QStringLiteral("categoryForm"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* paper = new WorkspacePaper(this);
    outer->addWidget(paper);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(paper);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(NorvaneTheme::heading(
        request.isNew ? QStringLiteral("Nova categoria") : QStringLiteral("Categoria"), 1.4, paper));

    const CatalogCategoryKeys& key = CatalogCategoryRecord::keys();
    auto* fields = new QWidget(paper);
    auto* flow = new WorkspaceFlowLayout(fields, 12);
    m_code = new QLineEdit(m_category.code, fields);
    m_code->setObjectName(key.code);
    m_code->setPlaceholderText(QStringLiteral("Código"));
    m_code->setAccessibleName(QStringLiteral("Código"));
    // The code can be typed only for a new category. An existing one stays readable and can still
    // be selected and copied.
    m_code->setReadOnly(!request.isNew);
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString& text) { m_category.code = text; });
    m_codeError = new QLabel(fields);
    m_codeError->setObjectName(key.code + QStringLiteral("Error"));
    flow->addWidget(withError(m_code, m_codeError, 150, fields));
    m_description = new QLineEdit(m_category.description, fields);
    m_description->setObjectName(key.description);
    m_description->setPlaceholderText(QStringLiteral("Descrição"));
    m_description->setAccessibleName(QStringLiteral("Descrição"));
    connect(m_description, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_category.description = text; });
    m_descriptionError = new QLabel(fields);
    m_descriptionError->setObjectName(key.description + QStringLiteral("Error"));
    flow->addWidget(withError(m_description, m_descriptionError, 420, fields));

    m_parent = new NvValueList(decoration(QStringLiteral("Pai")), QVariant(), {}, {}, fields);
    m_parent->setObjectName(key.parent);
    m_parent->setFixedWidth(320);
    flow->addWidget(m_parent);

    auto* pair = new QWidget(fields);
    auto* line = new QHBoxLayout(pair);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    QList<NvValueEntry> orders;
    // The values are texts, "0" to "99", because refresh() sets the choice as
    // QString::number(orderChoice()) and the callback stores a string.
    for (int i = 0; i < 100; ++i)
        orders.append(NvValueEntry{QString::number(i), QString::number(i)});
    m_order = new NvValueList(decoration(QStringLiteral("Ordem")), QVariant(), orders, {}, pair);
    m_order->setObjectName(key.order);
    m_order->setSearchable(false);
    m_order->setFixedWidth(110);
    line->addWidget(m_order);
    m_pos = new NvValueList(decoration(QStringLiteral("POS")), QVariant(),
                            {NvValueEntry{true, QStringLiteral("Sim")}, NvValueEntry{false, QStringLiteral("Não")}}, {},
                            pair);
    m_pos->setObjectName(key.pos);
    m_pos->setSearchable(false);
    m_pos->setFixedWidth(130);
    line->addWidget(m_pos);
    flow->addWidget(pair);

    m_active = new QCheckBox(QStringLiteral("Activo"), fields);
    m_active->setObjectName(key.active);
    m_active->setFixedWidth(120);
    m_active->setChecked(m_category.active);
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_category.active = on; });
    flow->addWidget(m_active);
    layout->addWidget(fields);

    CatalogFormFooter footer = CatalogFormFooter::add(
        layout, paper, QStringLiteral("categorySave"),
        [this] {
            if (m_request.callbacks.close)
                m_request.callbacks.close();
        },
        [this] { save(); });
    m_errorLabel = footer.error;
    m_back = footer.back;
    m_save = footer.save;

    // The first refresh makes the form usable with "Sem pai" as its one parent. The task of
    // loadParents() is not awaited: it runs on after the constructor and refreshes again when it
    // ends.
    refresh();
    loadParents();
}

void CategoryFormDialog::refresh() {
    // A parent that is not among the choices is shown as "Sem pai", but m_category.parent keeps
    // its code. With parent "12" and the choices still loading, the list shows "Sem pai"; once an
    // entry "12" arrives, it is chosen. If the read fails, the stored "12" stays until the user
    // picks something else.
    QList<NvValueEntry> entries{NvValueEntry{QString(), QStringLiteral("Sem pai")}};
    bool known = false;
    for (const LookupValue& parent : m_parents) {
        entries.append(NvValueEntry{parent.code, parent.description.isEmpty() ? NvLookup::noDescription()
                                                                              : parent.description});
        known = known || parent.code == m_category.parent;
    }
    m_parent->setEntries(entries);
    m_parent->setValue(known ? m_category.parent : QString());
    m_order->setValue(QString::number(m_category.orderChoice()));
    m_pos->setValue(m_category.pos);
    // Without a callback a choice in these lists cannot change m_category while a save is running.
    // The callbacks are set again by the refresh that follows the save.
    if (m_busy) {
        for (NvValueList* list : {m_parent, m_order, m_pos})
            list->setChangeCallback({});
    } else {
        m_parent->setChangeCallback([this](const QVariant& value) {
            m_category.parent = value.toString();
            refresh();
        });
        m_order->setChangeCallback([this](const QVariant& value) {
            m_category.order = value.toString();
            refresh();
        });
        m_pos->setChangeCallback([this](const QVariant& value) {
            m_category.pos = value.toBool();
            refresh();
        });
    }
    m_active->setEnabled(!m_busy);
    m_back->setEnabled(!m_busy);
    m_save->setEnabled(!m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

QCoro::Task<void> CategoryFormDialog::loadParents() {
    QPointer<CategoryFormDialog> self(this);
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> asking = CatalogFormSteps::categoryRows(m_service, m_session);
        rows = co_await asking;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "category parents not read, only the top level offered:"
                                   << NorvaneLog::currentFailure();
        // Without an answer only "Sem pai" is offered.
        rows.clear();
    }
    // The form may have been destroyed during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    // The code is taken from the field after the wait, so the choices fit what it holds now, also
    // when the user typed a new code meanwhile.
    m_parents = CatalogCategoryRecord::parentChoices(rows, m_code->text());
    refresh();
    emit parentsFinished();
}

QCoro::Task<void> CategoryFormDialog::save() {
    // A second call during a save returns without a signal of its own; the running save emits
    // saveFinished when it ends.
    if (m_busy)
        co_return;
    QPointer<CategoryFormDialog> self(this);
    // Both texts are checked before either result is tested, so two missing texts are reported
    // together, and an empty result clears the message of an earlier try.
    const QString codeError = CatalogArticleRecord::requiredError(m_code->text());
    const QString descriptionError = CatalogArticleRecord::requiredError(m_description->text());
    m_codeError->setText(codeError);
    m_descriptionError->setText(descriptionError);
    if (!codeError.isEmpty() || !descriptionError.isEmpty()) {
        // A refused save also counts as finished, so a listener is not left waiting.
        emit saveFinished();
        co_return;
    }
    // The busy state is set and shown before the wait, which disables the buttons and makes a
    // further save() return early.
    m_busy = true;
    m_error.clear();
    refresh();
    QString failure;
    try {
        // values() is built before the wait, so later typing does not change what is sent. The
        // returned row is not used: the form keeps its own m_category.
        QCoro::Task<Row> saving = m_request.callbacks.save(CatalogCategoryRecord::values(m_category));
        co_await saving;
    } catch (const std::exception&) {
        // A save without a reply may have been done: the text says what to check first.
        failure = WriteOutcome::failureText(std::current_exception(), QStringLiteral("Consulte a categoria na lista antes de repetir."));
    }
    // A successful save can close this form: the page clears its record and refreshes before the
    // awaited task ends. In that case nothing more is done and saveFinished is not emitted.
    if (!self)
        co_return;
    m_busy = false;
    // failure is empty after a success, so this also removes an earlier message.
    m_error = failure;
    refresh();
    emit saveFinished();
}
