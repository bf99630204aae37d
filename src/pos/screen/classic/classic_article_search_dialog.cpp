/*
 * Builds the article search dialog and runs its searches and scans as coroutines. The static
 * choose() opens the dialog, waits for its end and hands back the article. The return key, the
 * search button and a scan all go through runSearch() to search(), which stores the hits in
 * m_results. fillList() makes one row for each hit in the same order, so a tapped row's number is
 * also its index in m_results. Code that resumes after a wait first checks that the dialog still
 * exists.
 */
#include "pos/screen/classic/classic_article_search_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "pos/screen/shared/pos_barcode_scanner_screen.h"
#include "pos/services/parsers/pos_produto_parsers.h"
#include "pos/services/till/classic_article_search.h"
#include "pos/services/till/classic_failure_text.h"
#include "widgets/widget_await.h"

namespace {

constexpr int kContentWidth = 620;
constexpr int kContentHeight = 430;

QWidget* resultRow(const ProdutoPos& product, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 4, 10, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(product.description, row);
    title->setObjectName(QStringLiteral("resultDescription"));
    // Plain text shows characters such as "<" in a description as they are, instead of reading
    // them as markup.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* reference = new QLabel(shownProdutoText(product.reference), row);
    reference->setObjectName(QStringLiteral("resultReference"));
    reference->setTextFormat(Qt::PlainText);
    reference->setStyleSheet(QStringLiteral("color: #5A5F6E;"));
    texts->addWidget(title);
    texts->addWidget(reference);
    layout->addLayout(texts, 1);
    auto* priceLabel = new QLabel(shownSalePrice(product.salePrice), row);
    priceLabel->setObjectName(QStringLiteral("resultPrice"));
    priceLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(priceLabel);
    // Taps go to the list's item under the row.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

}  // namespace

ClassicArticleSearchDialog::ClassicArticleSearchDialog(GlobalData data, QString entity, QWidget* parent)
    : QDialog(parent), m_data(std::move(data)), m_entity(std::move(entity)), m_text(PosText::of()) {
    setObjectName(QStringLiteral("articleSearchDialog"));
    setWindowTitle(m_text.ui(QStringLiteral("searchProduct")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    auto* heading = new QLabel(windowTitle(), this);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(heading);

    auto* content = new QWidget(this);
    // The size is fixed, so the dialog does not jump when the progress bar or the message comes
    // and goes; the list, the only stretching part, gives or takes the room.
    content->setFixedSize(kContentWidth, kContentHeight);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(6);
    auto* fieldRow = new QHBoxLayout;
    m_field = new QLineEdit(content);
    m_field->setObjectName(QStringLiteral("articleSearchField"));
    m_field->setPlaceholderText(m_text.ui(QStringLiteral("productSearchHint")));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setClearButtonEnabled(true);
    m_scan = new QToolButton(content);
    m_scan->setObjectName(QStringLiteral("articleSearchScan"));
    m_scan->setText(QStringLiteral("▥"));
    m_scan->setToolTip(m_text.ui(QStringLiteral("scanBarcode")));
    m_scan->setAccessibleName(m_scan->toolTip());
    m_search = new QToolButton(content);
    m_search->setObjectName(QStringLiteral("articleSearchRun"));
    m_search->setText(m_text.ui(QStringLiteral("search")));
    m_search->setToolTip(m_text.ui(QStringLiteral("search")));
    m_search->setAccessibleName(m_search->toolTip());
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_scan);
    fieldRow->addWidget(m_search);
    contentLayout->addLayout(fieldRow);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("articleSearchProgress"));
    // A range from 0 to 0 makes Qt show a moving busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->hide();
    contentLayout->addWidget(m_progress);
    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("articleSearchMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_message->hide();
    contentLayout->addWidget(m_message);
    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("articleSearchResults"));
    m_list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #D5D8E0; }"));
    contentLayout->addWidget(m_list, 1);
    layout->addWidget(content);

    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(m_text.ui(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("articleSearchCancel"));
    // Otherwise the return key pressed in the search field could also press this button and close
    // the dialog.
    m_cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_field, &QLineEdit::returnPressed, this, &ClassicArticleSearchDialog::runSearch);
    connect(m_search, &QToolButton::clicked, this, &ClassicArticleSearchDialog::runSearch);
    connect(m_scan, &QToolButton::clicked, this, &ClassicArticleSearchDialog::scan);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
}

ClassicArticleSearchDialog::~ClassicArticleSearchDialog() = default;

// The data and the entity are taken by value because the coroutine may still run after the
// caller's own objects are gone.
QCoro::Task<std::optional<ProdutoPos>> ClassicArticleSearchDialog::choose(QWidget* context, GlobalData data,
                                                                          QString entity) {
    auto* dialog = new ClassicArticleSearchDialog(std::move(data), std::move(entity), context);
    // The dialog is a child of `context` and is deleted with it, possibly during the wait; the
    // guard then turns null.
    QPointer<ClassicArticleSearchDialog> guard(dialog);
    QCoro::Task<std::optional<int>> closed = WidgetAwait::finished(dialog);
    const std::optional<int> code = co_await closed;
    std::optional<ProdutoPos> chosen;
    // An empty code does not equal Accepted, so a wait that ended without a result counts as a
    // cancel. The article is copied out before the dialog is deleted.
    if (guard && code == QDialog::Accepted)
        chosen = guard->chosen();
    // Does nothing when the guard is null, so a dialog already deleted by its parent is not
    // deleted twice.
    delete guard.data();
    co_return chosen;
}

// isVisible() is also false while the dialog itself is hidden, so the message is empty during a
// scan that hides it.
QString ClassicArticleSearchDialog::message() const { return m_message->isVisible() ? m_message->text() : QString(); }

void ClassicArticleSearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first showing moves the focus; coming back from a scan leaves it alone.
    if (m_focused)
        return;
    m_focused = true;
    // Once the dialog is drawn the field takes the focus, so that the user can type at once.
    QTimer::singleShot(0, this, [this] { m_field->setFocus(Qt::OtherFocusReason); });
}

void ClassicArticleSearchDialog::runSearch() {
    const QString text = m_field->text().trimmed();
    if (text.isEmpty()) {
        m_results.clear();
        fillList();
        setMessage(m_text.ui(QStringLiteral("articleSearchRequired")));
        return;
    }
    search(text);
}

QCoro::Task<void> ClassicArticleSearchDialog::search(QString text) {
    QPointer<ClassicArticleSearchDialog> self(this);
    // The return key still works during a search, so two can overlap. If search 1 is waiting when
    // search 2 starts, the member is 2, and the reply to 1 is dropped because its serial differs.
    const int serial = ++m_requestSerial;
    setBusy(true);
    setMessage(QString());
    QList<ProdutoPos> found;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<ProdutoPos>> searching = ClassicArticleSearch::search(m_data, m_entity, text, m_text);
        found = co_await searching;
    } catch (const std::exception& error) {
        // Kept for after the check below, so that the failure of an outdated search does not show
        // either.
        failure = classicFailureText(error);
    }
    // The pointer is tested first, because the serial can be read only from a living dialog. An
    // outdated search leaves the busy state on, as it now belongs to the newer search.
    if (!self || serial != m_requestSerial)
        co_return;
    if (failure) {
        // Hits of an earlier search must not stay in the list under the error of this one.
        m_results.clear();
        setMessage(m_text.ui(QStringLiteral("productSearchError"), {{QStringLiteral("error"), *failure}}));
    } else {
        m_results = found;
        setMessage(found.isEmpty() ? m_text.ui(QStringLiteral("noProductsFound")) : QString());
    }
    fillList();
    setBusy(false);
    // Sent last, so that receivers find the list, the message and the busy state already up to
    // date.
    emit searchFinished();
}

void ClassicArticleSearchDialog::scan() {
    // The scan button is disabled while busy, but this method is public and can be called without
    // it.
    if (!m_busy)
        scanIntoField();
}

QCoro::Task<void> ClassicArticleSearchDialog::scanIntoField() {
    QPointer<ClassicArticleSearchDialog> self(this);
    // The camera page takes the window while the dialog steps aside.
    QPointer<QWidget> owner = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
    // A dialog without a parent is itself the owner of the scanner page, so it stays shown.
    if (owner != this)
        hide();
    QCoro::Task<std::optional<QString>> scanning = PosBarcodeScannerScreen::scan(owner);
    const std::optional<QString> code = co_await scanning;
    if (!self)
        co_return;
    // Comes before the test of the code, so that the dialog returns after a cancelled scan too,
    // with its earlier text and hits.
    if (isHidden())
        show();
    const QString trimmed = code.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return;
    m_field->setText(trimmed);
    runSearch();
}

// Locks only the two buttons: the field, and the list with the earlier hits, stay usable during a
// search.
void ClassicArticleSearchDialog::setBusy(bool busy) {
    m_busy = busy;
    m_scan->setEnabled(!busy);
    m_search->setEnabled(!busy);
    m_progress->setVisible(busy);
}

void ClassicArticleSearchDialog::setMessage(const QString& text) {
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void ClassicArticleSearchDialog::fillList() {
    // Deletes the old items together with their row widgets.
    m_list->clear();
    for (const ProdutoPos& product : m_results) {
        auto* item = new QListWidgetItem(m_list);
        QWidget* row = resultRow(product, m_list);
        // The item has no text of its own, so it needs the row's size to be high enough for the
        // two lines.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
}

void ClassicArticleSearchDialog::choose(int row) {
    // QListWidget gives row -1 for an item it does not hold.
    if (row < 0 || row >= m_results.size())
        return;
    // Set before accept(), which ends the wait in the static choose(), where this value is read.
    m_chosen = m_results.at(row);
    accept();
}
