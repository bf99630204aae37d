/*
 * Runs a delayed catalogue search as the user types and returns the row that is clicked. A change
 * of text goes through search() to the timer, then to runSearch(), which awaits the answer and
 * fills both m_rows and the list model. m_requestCounter ties these together: each change of text
 * and the closing of the dialog raise it, and an answer that comes back under an older number is
 * dropped. showCatalogArticlePicker() wraps the dialog in a coroutine that ends with the chosen
 * row or none.
 */
#include "widgets/catalog_article_picker.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <chrono>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/clock_timer.h"
#include "services/erp/catalog/catalog_article_choice.h"
#include "widgets/dialog_frame.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/record_search.h"
#include "widgets/widget_await.h"

namespace {

// Shared by the model, which fills it, and the delegate, which draws it at the end of the line.
constexpr int kReferenceRole = Qt::UserRole;

// A line of the picker: the title, and the reference in a muted colour at its end, so
// articles of the same description can be told apart.
class CatalogArticleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // The height depends on the font alone, which the view's uniform item sizes rely on.
        return {200, QFontMetrics(option.font).height() + 16};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect area = option.rect.adjusted(2, 1, -2, -1);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(QStringLiteral("#E6F0F2")));
            p->drawRoundedRect(area, 4, 4);
        }
        const QFontMetrics metrics(option.font);
        const QRect text = area.adjusted(10, 0, -10, 0);
        // The reference gets at most a third of the line and the title what is left. With 390
        // pixels of text width, a long reference is cut to 130 and the title has 390 - (130 + 12)
        // = 248.
        const QString reference =
            metrics.elidedText(index.data(kReferenceRole).toString(), Qt::ElideRight, text.width() / 3);
        // The 12 pixels are the gap between title and reference; without a reference the title
        // takes the whole width.
        const int referenceWidth = reference.isEmpty() ? 0 : metrics.horizontalAdvance(reference) + 12;
        p->setFont(option.font);
        p->setPen(NorvaneTheme::onSurface());
        p->drawText(text.adjusted(0, 0, -referenceWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                       text.width() - referenceWidth));
        p->setPen(option.palette.color(QPalette::PlaceholderText));
        p->drawText(text, Qt::AlignRight | Qt::AlignVCenter, reference);
        p->restore();
    }
};

using RecordSearch::oneLine;

}  // namespace

// The picker's rows, one line each.
class CatalogArticleModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) {
            return {};
        }
        const Row& row = m_rows.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return oneLine(CatalogArticlePicker::title(row));
            case kReferenceRole:
                return oneLine(CatalogArticlePicker::reference(row).trimmed());
            case Qt::AccessibleTextRole:
                return CatalogArticlePicker::title(row);
            case Qt::ToolTipRole:
                // The tags make Qt show the tip as rich text, so title and reference must be
                // escaped or a "<" in them would be read as markup.
                return QStringLiteral("<span>%1<br>%2</span>")
                    .arg(CatalogArticlePicker::title(row).toHtmlEscaped(),
                         CatalogArticlePicker::reference(row).toHtmlEscaped());
            default:
                return {};
        }
    }

    void setRows(const QList<Row>& rows) {
        // The whole model is reset, so the view also loses its current row and selection with each
        // new set of rows.
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    QList<Row> m_rows;
};

CatalogArticlePicker::CatalogArticlePicker(SearchFunction search, std::optional<QString> excludeReference,
                                           QWidget* parent)
    : QDialog(parent), m_search(std::move(search)), m_excludeReference(std::move(excludeReference)) {
    setWindowTitle(QStringLiteral("Escolher artigo"));
    setModal(true);

    m_timer = new ClockTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(std::chrono::milliseconds(debounceMs));
    // The number and the text are read when the timer fires, so the search carries those of the
    // latest change. The returned task is dropped; the coroutine runs on without it.
    connect(m_timer, &ClockTimer::timeout, this, [this] { runSearch(m_requestCounter, m_pendingText); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(8);
    layout->addWidget(NorvaneTheme::heading(QStringLiteral("Escolher artigo"), 1.25, this));

    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Referência ou descrição"));
    m_searchEdit->setAccessibleName(QStringLiteral("Referência ou descrição"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchEdit->addAction(NorvaneIcons::search(NorvaneTheme::outline()), QLineEdit::LeadingPosition);
    layout->addWidget(m_searchEdit);

    auto* help = new QLabel(QStringLiteral("Escreva pelo menos 3 caracteres"), this);
    help->setObjectName(QStringLiteral("helpLabel"));
    help->setTextFormat(Qt::PlainText);
    QFont small = help->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    help->setFont(small);
    help->setStyleSheet(QStringLiteral("color: %1; padding-left: 4px;").arg(NorvaneTheme::outline().name()));
    m_searchEdit->setAccessibleDescription(help->text());
    layout->addWidget(help);

    m_progress = NorvaneTheme::thinProgressBar(3, NorvaneTheme::surfaceVariant(), this);
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    QSizePolicy keep = m_progress->sizePolicy();
    // The bar keeps its place while hidden, so the list below does not jump when a search starts
    // or ends.
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    layout->addWidget(m_progress);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    layout->addWidget(m_errorLabel);

    m_model = new CatalogArticleModel(this);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("articleList"));
    m_listView->setModel(m_model);
    m_listView->setUniformItemSizes(true);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setItemDelegate(new CatalogArticleDelegate(m_listView));
    m_listView->setMouseTracking(true);
    m_listView->setStyleSheet(
        QStringLiteral(
            "QListView { background: #FFFFFF; border: 1px solid %1; border-radius: 4px; padding: 4px; }")
            .arg(NorvaneTheme::surfaceVariant().name()));
    connect(m_listView, &QListView::clicked, this,
            [this](const QModelIndex& index) { clickRow(index.row()); });
    // Enter activates a row without a click. Where the platform activates on a single click both
    // signals arrive, and clickRow ignores the second one.
    connect(m_listView, &QListView::activated, this,
            [this](const QModelIndex& index) { clickRow(index.row()); });
    layout->addWidget(m_listView, 1);

    QHBoxLayout* buttons = DialogFrame::buttonRow();
    buttons->addWidget(DialogFrame::rejectButton(this, QStringLiteral("Fechar"), QStringLiteral("closeButton")));
    layout->addLayout(buttons);

    DialogFrame::fixSize(this, QSize(460, 480), parent);

    connect(m_searchEdit, &QLineEdit::textChanged, this, &CatalogArticlePicker::search);
    m_searchEdit->setFocus();
    // Nothing is searching and there is no error yet, so this hides the bar and the error label.
    refresh();
}

CatalogArticlePicker::~CatalogArticlePicker() = default;

QString CatalogArticlePicker::reference(const Row& row) { return CatalogArticleChoice::reference(row); }

bool CatalogArticlePicker::isActive(const Row& row) { return CatalogArticleChoice::isActive(row); }

QString CatalogArticlePicker::title(const Row& row) { return CatalogArticleChoice::title(row); }

void CatalogArticlePicker::clickRow(int index) {
    // The first choice stands: once an answer is set, further clicks are ignored, as is an index
    // outside the rows.
    if (index < 0 || index >= m_rows.size() || m_answer) {
        return;
    }
    // Stored before accept(), because whoever waits for the dialog to finish reads answer()
    // afterwards.
    m_answer = m_rows.at(index);
    accept();
}

void CatalogArticlePicker::done(int result) {
    // Accepting, rejecting and closing the window all pass through here, so a search still waiting
    // for its delay is not started after any of them.
    m_timer->stop();
    // Answers still on their way are void.
    ++m_requestCounter;
    QDialog::done(result);
}

void CatalogArticlePicker::search(const QString& text) {
    m_timer->stop();
    // Raised at once and not when the timer fires, so an answer that arrives during the delay is
    // already void.
    ++m_requestCounter;
    const QString trimmed = text.trimmed();
    // Spaces at the ends do not count: " ab " has two characters and clears the list.
    if (trimmed.size() < minimumCharacters) {
        m_rows.clear();
        m_model->setRows(m_rows);
        // The search made void above returns without touching this flag, so it has to be cleared
        // here or the bar would stay on.
        m_searching = false;
        m_errorText.clear();
        refresh();
        return;
    }
    m_pendingText = trimmed;
    // Each change starts the delay afresh: with changes at 0 and 200 ms, the search runs at about
    // 500 ms.
    m_timer->start();
}

// `text` is taken by value because the coroutine outlives the call, and m_pendingText may change
// while it is suspended.
QCoro::Task<void> CatalogArticlePicker::runSearch(quint64 request, QString text) {
    // The dialog can be destroyed during the await, after which `this` must not be used.
    QPointer<CatalogArticlePicker> self(this);
    try {
        m_searching = true;
        m_errorText.clear();
        refresh();

        QCoro::Task<RecordSearch::Outcome> pending =
            RecordSearch::run(m_search, text, QStringLiteral("Não foi possível pesquisar artigos."));
        const RecordSearch::Outcome outcome = co_await pending;
        // `self` is tested first, since the counter is a member of the dialog. If search 4 is
        // waiting and the user types, the counter becomes 5 and answer 4 ends here, leaving the
        // flag and the rows to the newer change.
        if (!self || m_requestCounter != request) {
            co_return;
        }
        if (outcome.failure) {
            // The earlier rows stay under the error.
            m_errorText = *outcome.failure;
        } else {
            // m_rows and the model are replaced together, because clickRow uses the view's row
            // number as an index into m_rows.
            m_rows = CatalogArticleChoice::offered(outcome.rows, m_excludeReference, rowLimit);
            m_model->setRows(m_rows);
        }
        m_searching = false;
        refresh();
        // Emitted last, when the rows, the error and the flag already show the result.
        emit searchFinished();
    } catch (...) {
        // The timer's handler keeps no task, so an exception leaving here would reach nobody; it
        // is logged instead, and the bar is turned off if this search is still the current one.
        qCWarning(lcErp).noquote() << "article search ended by a failure:" << NorvaneLog::currentFailure();
        if (self && m_requestCounter == request) {
            m_searching = false;
            refresh();
        }
    }
}

// Brings the bar and the error label in line with m_searching and m_errorText; the rows go to the
// model separately.
void CatalogArticlePicker::refresh() {
    m_progress->setVisible(m_searching);
    m_errorLabel->setText(m_errorText);
    m_errorLabel->setVisible(!m_errorText.isEmpty());
}

QCoro::Task<std::optional<Row>> showCatalogArticlePicker(QWidget* context,
                                                         CatalogArticlePicker::SearchFunction search,
                                                         std::optional<QString> excludeReference) {
    // The dialog is a child of `context` and may be deleted with it during the await, hence the
    // guarded pointer.
    QPointer<CatalogArticlePicker> dialog =
        new CatalogArticlePicker(std::move(search), std::move(excludeReference), context);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!dialog) {
        co_return std::nullopt;
    }
    // "Fechar" also gives a result, but only clickRow sets an answer, so it yields none. The row
    // is copied out before the dialog's deletion is queued.
    const std::optional<Row> answer = result ? dialog->answer() : std::nullopt;
    dialog->deleteLater();
    co_return answer;
}
