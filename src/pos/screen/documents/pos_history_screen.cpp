/*
 * Loads the list of past documents, filters it by the search text and opens the second copy of the
 * one tapped. The constructor builds all views once and starts the first load; from then on `show`
 * switches between loading, error, empty and list. `loadHistory` fills `m_documents`, and both the
 * cards and the click handler derive their rows from it through `filteredDocuments`, so the two
 * agree on the order. Loading and opening are coroutines that check after each wait whether the
 * screen still exists, and each reports its end with a signal, after a failure too.
 */
#include "pos/screen/documents/pos_history_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "pos/screen/documents/pos_document_screen_parts.h"
#include "pos/screen/documents/pos_invoice_preview_screen.h"
#include "pos/services/config/config_service.h"
#include "pos/services/output/pos_history_service.h"
#include "pos/services/texts/pos_text.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/workspace_icons.h"

namespace {

// Texts from the back office go through this label, so that markup in them is shown as it stands.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PosHistoryScreen::PosHistoryScreen(GlobalData data, QWidget* parent) : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("historyScreen"));
    setAutoFillBackground(true);
    // The views must exist before `reload`, which switches to the loading view before it first
    // waits.
    build();
    reload();
}

PosHistoryScreen::~PosHistoryScreen() = default;

void PosHistoryScreen::build() {
    const PosText texts = PosText::of();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar ao POS"), texts.ui(QStringLiteral("history")), &m_back, this);
    m_back->setObjectName(QStringLiteral("historyBack"));
    connect(m_back, &QToolButton::clicked, this, [this] { PageStack::closePage(this); });
    m_refresh = PosDocumentScreenParts::barButton(bar, WorkspaceIcon::Refresh, texts.ui(QStringLiteral("refresh")),
                                                  QStringLiteral("historyRefresh"), false);
    connect(m_refresh, &QToolButton::clicked, this, &PosHistoryScreen::reload);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_loadingView = PosDocumentScreenParts::loadingView(m_body);
    m_body->addWidget(m_loadingView);
    m_errorView = PosDocumentScreenParts::errorView(QStringLiteral("history"), &m_errorText, &m_retry, m_body);
    connect(m_retry, &QPushButton::clicked, this, &PosHistoryScreen::reload);
    m_body->addWidget(m_errorView);

    m_emptyView = plainLabel(texts.ui(QStringLiteral("noDocuments")), m_body);
    m_emptyView->setObjectName(QStringLiteral("historyEmpty"));
    m_emptyView->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_emptyView);

    m_listView = new QWidget(m_body);
    auto* list = new QVBoxLayout(m_listView);
    list->setContentsMargins(16, 12, 16, 12);
    m_search = new QLineEdit(m_listView);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(texts.ui(QStringLiteral("searchHistory")));
    QAction* clear = m_search->addAction(WorkspaceIcons::icon(WorkspaceIcon::Clear), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("historyClear"));
    clear->setToolTip(texts.ui(QStringLiteral("clear")));
    clear->setVisible(false);
    connect(clear, &QAction::triggered, m_search, &QLineEdit::clear);
    // Every change of the text filters again, including the one made by the clear action. A search
    // of spaces alone does not bring up that action.
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.trimmed().isEmpty());
        fillList();
    });
    list->addWidget(m_search);
    // An inner stack swaps just the list and the "none found" text, so the search field above
    // stays in reach when nothing matches.
    m_results = new QStackedWidget(m_listView);
    m_list = new QListWidget(m_results);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setSpacing(5);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The row number leads to the document because `fillList` adds one item per filtered document
    // in the same order, and runs again whenever the search or the documents change. Sorting the
    // list widget itself would break this.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QList<PosHistoryDocument> shown = filteredDocuments();
        const int row = m_list->row(item);
        if (row >= 0 && row < shown.size())
            openDocument(shown.at(row));
    });
    m_results->addWidget(m_list);
    m_noneFound = plainLabel(texts.ui(QStringLiteral("noDocumentsFound")), m_results);
    m_noneFound->setObjectName(QStringLiteral("historyNoneFound"));
    m_noneFound->setAlignment(Qt::AlignCenter);
    m_results->addWidget(m_noneFound);
    list->addWidget(m_results, 1);
    m_body->addWidget(m_listView);

    m_message = PosDocumentScreenParts::messageLine(QStringLiteral("historyMessage"), this);
    layout->addWidget(m_message);
}

QString PosHistoryScreen::message() const { return m_message->text(); }

QList<PosHistoryDocument> PosHistoryScreen::filteredDocuments() const {
    return PosHistoryService::filter(m_documents, m_search->text());
}

// Reads `m_loading` for the refresh button and, when failed, the stored error, so callers set both
// before they call it.
void PosHistoryScreen::show(View view) {
    m_view = view;
    m_refresh->setEnabled(!m_loading);
    switch (view) {
    case View::loading:
        m_body->setCurrentWidget(m_loadingView);
        break;
    case View::failed:
        m_errorText->setText(error());
        m_body->setCurrentWidget(m_errorView);
        break;
    case View::empty:
        m_body->setCurrentWidget(m_emptyView);
        break;
    case View::list:
        m_body->setCurrentWidget(m_listView);
        break;
    }
}

// `m_loading` is true from the start, so the generation is tested too: at 0 no load has begun and
// the constructor's call goes through. Later calls are ignored while a load runs.
void PosHistoryScreen::reload() {
    if (m_loading && m_generation > 0)
        return;
    loadHistory();
}

// Nobody awaits the returned task; the coroutine runs on by itself. Failures must therefore be
// caught here and turned into the error view.
QCoro::Task<void> PosHistoryScreen::loadHistory() {
    QPointer<PosHistoryScreen> self(this);
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    show(View::loading);
    try {
        QCoro::Task<QList<PosHistoryDocument>> loading = PosHistoryService::loadHistory(m_data);
        QList<PosHistoryDocument> documents = co_await loading;
        // The screen may have been closed during the wait, so `self` is tested before any member
        // is touched. The generation then drops a result that does not belong to the latest load.
        if (!self || generation != m_generation)
            co_return;
        m_documents = std::move(documents);
        m_loading = false;
        // The signal is held back so that clearing the search does not fill the list an extra
        // time. Its handler is skipped with it, which is why the clear action is hidden by hand
        // below.
        m_search->blockSignals(true);
        m_search->clear();
        m_search->blockSignals(false);
        if (QAction* clear = m_search->findChild<QAction*>(QStringLiteral("historyClear")))
            clear->setVisible(false);
        // Comes after the search was cleared, so the new documents are not narrowed by an old
        // text.
        fillList();
        show(m_documents.isEmpty() ? View::empty : View::list);
    } catch (const std::exception& error) {
        // The same test as after a successful wait: a failed load can also end after the screen is
        // gone.
        if (!self || generation != m_generation)
            co_return;
        m_error = QString::fromUtf8(error.what());
        m_loading = false;
        show(View::failed);
    }
    // Reached after a list and after an error, but not for a load that was dropped.
    emit loaded();
}

// Clearing also deletes the old cards, since the list owns the widgets set on its items.
void PosHistoryScreen::fillList() {
    m_list->clear();
    const QList<PosHistoryDocument> shown = filteredDocuments();
    for (const PosHistoryDocument& document : shown) {
        auto* item = new QListWidgetItem(m_list);
        QWidget* widget = card(document);
        // An item does not take its size from its widget; without this hint the rows would not be
        // high enough for the cards.
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
    }
    m_results->setCurrentWidget(shown.isEmpty() ? static_cast<QWidget*>(m_noneFound) : m_list);
}

// The card is made without a parent; `setItemWidget` hands it to the list.
QWidget* PosHistoryScreen::card(const PosHistoryDocument& document) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("historyCard"));
    // The selector by name keeps the border on the card itself; without it the labels inside would
    // inherit the frame.
    card->setStyleSheet(QStringLiteral("#historyCard { background: white; border: 1px solid #dde3e8; border-radius: 10px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel(card);
    icon->setFixedSize(42, 42);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(WorkspaceIcons::icon(WorkspaceIcon::Receipt).pixmap(26, 26));
    icon->setStyleSheet(QStringLiteral("background: #e0f2f1; border-radius: 8px;"));
    row->addWidget(icon);
    auto* lines = new QVBoxLayout;
    QString heading = document.displayNumber();
    if (!document.date.trimmed().isEmpty())
        heading += u' ' + document.date;
    auto* number = plainLabel(heading, card);
    number->setObjectName(QStringLiteral("historyCardNumber"));
    number->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lines->addWidget(number);
    auto* customer = plainLabel(document.displayCustomer(), card);
    customer->setObjectName(QStringLiteral("historyCardCustomer"));
    lines->addWidget(customer);
    row->addLayout(lines, 1);
    // A blank total becomes a plain "-"; otherwise the arrow is added, so "12,50" reads "12,50
    // ›".
    auto* total = plainLabel(document.total.trimmed().isEmpty() ? QStringLiteral("-") : document.total + QStringLiteral("  ›"), card);
    total->setObjectName(QStringLiteral("historyCardTotal"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(total);
    return card;
}

// The second copy is fetched by the ticket, so a document without one gets a message instead. The
// signal is sent here as well, because it marks the end of the attempt and not its success.
void PosHistoryScreen::openDocument(const PosHistoryDocument& document) {
    if (document.ticket.trimmed().isEmpty()) {
        PosDocumentScreenParts::showMessage(m_message, QStringLiteral("O historico nao retornou o numero do talao."));
        emit documentOpened();
        return;
    }
    openSecondCopy(document);
}

// Takes the document by value: the caller's list is a local that is gone before the first wait
// ends.
QCoro::Task<void> PosHistoryScreen::openSecondCopy(PosHistoryDocument document) {
    QPointer<PosHistoryScreen> self(this);
    // A range of 0 to 0 shows a busy bar without a percentage. The dialog is window-modal, so no
    // other document can be tapped while this one is prepared.
    m_progress = new QProgressDialog(QStringLiteral("A preparar a segunda via…"), QString(), 0, 0, this);
    m_progress->setObjectName(QStringLiteral("historyProgress"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setCancelButton(nullptr);
    m_progress->setMinimumDuration(0);
    m_progress->show();
    // Tells after the waits whether the dialog still exists; the raw member would not show that it
    // was deleted.
    QPointer<QProgressDialog> progress(m_progress);
    QString failure;
    std::optional<PosInvoice> invoice;
    try {
        // The default number stands when the load returns no stored configuration. If the load
        // throws, the attempt fails and the default is not used.
        QString certificate = AppConfig::defaultSoftwareCertificateNumber();
        QCoro::Task<std::optional<AppConfig>> config = ConfigService::load();
        if (const std::optional<AppConfig> stored = co_await config)
            certificate = stored->softwareCertificateNumber;
        // The next call reads `m_data`, so the screen must still be there. Leaving early needs no
        // clean-up, as the progress dialog is a child of the screen and went with it.
        if (!self)
            co_return;
        QCoro::Task<PosInvoice> copy = PosHistoryService::secondCopy(m_data, document, certificate);
        invoice = co_await copy;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (progress)
        progress->deleteLater();
    m_progress = nullptr;
    // The invoice is missing only when one of the calls threw, so `failure` has been set by then.
    if (!invoice) {
        PosDocumentScreenParts::showMessage(m_message, QStringLiteral("Falha ao abrir segunda via: ") + failure);
        emit documentOpened();
        co_return;
    }
    auto* preview = new PosInvoicePreviewScreen(*invoice, m_data);
    PageStack::show(QPointer<QWidget>(this), preview);
    emit documentOpened();
}
