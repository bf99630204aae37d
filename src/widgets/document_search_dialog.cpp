/*
 * Lets the user find one record by text and returns its row. Typing restarts a timer, and the
 * timer, Enter or the search button leads to search(), which awaits the service, narrows and cuts
 * the rows, and passes them to setRows. The dialog owns the rows, the selection and the answer;
 * the model reads them through a pointer and the delegate paints what the model reports. A click
 * either answers at once or, with confirmation, selects a row for OK. State changes are followed
 * by refresh(), which brings progress, message and buttons in line.
 */
#include "widgets/document_search_dialog.h"

#include <QAbstractListModel>
#include <QApplication>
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
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <utility>

#include "models/record_columns.h"
#include "services/base/norvane_log.h"
#include "services/clock_timer.h"
#include "services/norvane_error_text.h"
#include "services/pt_number_format.h"
#include "widgets/dialog_frame.h"
#include "widgets/norvane_theme.h"
#include "widgets/record_search.h"
#include "widgets/widget_await.h"

namespace {

// Extra roles through which the model hands the delegate the second line, the selection and
// whether to draw a radio mark.
constexpr int kSubtitleRole = Qt::UserRole;
constexpr int kSelectedRole = Qt::UserRole + 1;
constexpr int kRadioRole = Qt::UserRole + 2;

const QString kHighlight = QStringLiteral("#E6F0F2");

// The text the answer's values are compared in: lower case, Portuguese accents folded.
QString documentSearchText(const QString& text) { return NvLookup::searchText(text); }

// The rows holding the text in some value; all rows when none does (the back office's
// own match is trusted then).
QList<Row> filterRows(const QList<Row>& rows, const QString& text) {
    // The text is matched as one piece: "casa azul" does not match a value "azul casa", and if no
    // row matches, the whole list comes back.
    const QString needle = documentSearchText(text.trimmed());
    if (needle.isEmpty()) {
        return rows;
    }
    QList<Row> kept;
    for (const Row& row : rows) {
        for (const Row::Field& field : row) {
            if (documentSearchText(field.second).contains(needle)) {
                kept.append(row);
                // One matching value is enough; going on would add the same row again.
                break;
            }
        }
    }
    return kept.isEmpty() ? rows : kept;
}

QString rowCode(const Row& row) {
    // This code is how preferredSelectedRow recognises a record in a new list, as row positions
    // change between searches.
    return row.firstNonBlank({u"Codigo", u"Entidade", u"Referencia"}).trimmed();
}

using RecordSearch::oneLine;

// A line of the result list: an optional radio mark, the title and, under it, the
// subtitle in a muted colour.
class DocumentSearchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics metrics(option.font);
        // Room for two lines of text plus 14 pixels: a font height of 16 gives 46. The height
        // depends on the font and not on the row, as the view's uniform item sizes require.
        return {200, metrics.height() * 2 + 14};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view uses one painter for its items, so pen, brush and font are put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The selection comes from the model's role and not from option.state, because the view
        // itself has selection turned off.
        const bool selected = index.data(kSelectedRole).toBool();
        const bool radio = index.data(kRadioRole).toBool();
        const QRect area = option.rect.adjusted(2, 1, -2, -1);
        if (selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(kHighlight));
            p->drawRoundedRect(area, 4, 4);
        } else if (option.state & QStyle::State_MouseOver) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(QStringLiteral("#F2F6F7")));
            p->drawRoundedRect(area, 4, 4);
        }

        int left = area.left() + 10;
        if (radio) {
            // The ring has radius 8 and a pen 2 wide, so it covers 18 pixels from left; the text
            // starts 30 pixels on, which leaves a gap of 12.
            const QPointF centre(left + 9, area.center().y() + 0.5);
            const QColor ring = selected ? NorvaneTheme::primary() : NorvaneTheme::outline();
            p->setPen(QPen(ring, 2));
            p->setBrush(Qt::NoBrush);
            p->drawEllipse(centre, 8, 8);
            if (selected) {
                p->setPen(Qt::NoPen);
                p->setBrush(ring);
                p->drawEllipse(centre, 4, 4);
            }
            left += 30;
        }

        const QFontMetrics metrics(option.font);
        // An item 500 wide at x 0 has its area from 2 to 497, so the text gets 497 - 10 - 12 = 475
        // pixels, or 445 beside a radio mark. The lower bound of 0 covers very narrow items.
        const int width = std::max(0, area.right() - 10 - left);
        // Two lines are reserved even without a subtitle, so titles sit at the same height in each
        // item.
        const int top = area.top() + (area.height() - metrics.height() * 2) / 2;
        QFont titleFont = option.font;
        titleFont.setWeight(QFont::Medium);
        p->setFont(titleFont);
        p->setPen(NorvaneTheme::onSurface());
        const QString title = oneLine(index.data(Qt::DisplayRole).toString());
        // Shortened with the metrics of the medium weight font it is drawn in, as the plain font's
        // widths could let the title run past the edge.
        p->drawText(QRect(left, top, width, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, width));
        const QString subtitle = oneLine(index.data(kSubtitleRole).toString());
        if (!subtitle.isEmpty()) {
            p->setFont(option.font);
            p->setPen(option.palette.color(QPalette::PlaceholderText));
            p->drawText(QRect(left, top + metrics.height(), width, metrics.height()),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        metrics.elidedText(subtitle, Qt::ElideRight, width));
        }
        p->restore();
    }
};

}  // namespace

// The shown rows of a DocumentSearchDialog, one line each.
class DocumentSearchModel : public QAbstractListModel {
public:
    // The model keeps no copy of the rows, so the dialog must call reset() whenever its list
    // changes. As a child of the dialog it does not outlive the pointer.
    DocumentSearchModel(const DocumentSearchDialog* dialog, QObject* parent)
        : QAbstractListModel(parent), m_dialog(dialog) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // The list is flat: an item has no children.
        return parent.isValid() ? 0 : static_cast<int>(m_dialog->rows().size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        switch (role) {
            case Qt::DisplayRole:
                return m_dialog->lineTitle(index.row());
            case Qt::AccessibleTextRole: {
                const QString subtitle = m_dialog->lineSubtitle(index.row());
                const QString title = m_dialog->lineTitle(index.row());
                return subtitle.isEmpty() ? title : title + QStringLiteral(" · ") + subtitle;
            }
            case Qt::ToolTipRole: {
                const QString subtitle = m_dialog->lineSubtitle(index.row());
                // The tip is rich text, so "<" or "&" in a value must be escaped or it would be
                // read as markup.
                QString tip = m_dialog->lineTitle(index.row()).toHtmlEscaped();
                if (!subtitle.isEmpty()) {
                    tip += QStringLiteral("<br>") + subtitle.toHtmlEscaped();
                }
                return QStringLiteral("<span>%1</span>").arg(tip);
            }
            case kSubtitleRole:
                return m_dialog->lineSubtitle(index.row());
            case kSelectedRole:
                // Without confirmation no line is marked, since a click closes the dialog instead
                // of selecting.
                return m_radio && index.row() == m_dialog->selectedIndex();
            case kRadioRole:
                return m_radio;
            default:
                return {};
        }
    }

    void setRadio(bool radio) { m_radio = radio; }
    void reset() {
        beginResetModel();
        endResetModel();
    }
    void selectionChanged() {
        // An empty list has no first or last index to report. Otherwise the whole range is
        // announced, because the line that lost the mark must be repainted as well as the one that
        // gained it.
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1), {kSelectedRole});
        }
    }

private:
    const DocumentSearchDialog* m_dialog;
    bool m_radio = false;
};

// ---------------------------------------------------------------------------------------
// Presets

namespace DocumentSearchPresets {

namespace {

DocumentSearchSettings make(const QString& title, const QString& hint, int minimum, bool confirmation,
                            QList<NvColumn> columns) {
    // The fields not set here, such as the search itself, the initial text and rows and the
    // preferred code, keep their defaults for the caller to fill in.
    DocumentSearchSettings settings;
    settings.title = title;
    settings.hint = hint;
    settings.minimumCharacters = minimum;
    settings.requiresConfirmation = confirmation;
    settings.columns = std::move(columns);
    return settings;
}

}  // namespace

DocumentSearchSettings customerWithOpenDocuments(bool requiresConfirmation) {
    // With a minimum of 0 even an empty field is long enough, so this dialog searches as soon as
    // it is made.
    return make(QStringLiteral("Escolher cliente com documentos abertos"),
                QStringLiteral("Nome, código ou contribuinte"), 0, requiresConfirmation, RecordColumns::customer());
}

DocumentSearchSettings newDocumentEntity(bool requiresConfirmation) {
    // With a minimum of 3 and no initial text, this dialog opens with the request to type more and
    // waits.
    return make(QStringLiteral("Escolher entidade do novo documento"),
                QStringLiteral("Nome, código ou contribuinte"), 3, requiresConfirmation, RecordColumns::customer());
}

DocumentSearchSettings documentLineArticle() {
    // No confirmation: a click on a line is the answer.
    return make(QStringLiteral("Pesquisar produto/serviço"), QStringLiteral("Referência ou descrição"), 3,
                false, RecordColumns::article());
}

DocumentSearchSettings entityArticle() {
    return make(QStringLiteral("Pesquisar artigo"), QStringLiteral("Referência ou descrição"), 3, false,
                RecordColumns::article());
}

DocumentSearchSettings relatedEntity() {
    return make(QStringLiteral("Pesquisar entidade relacionada"), QStringLiteral("Código, nome ou NIF"), 3,
                false, RecordColumns::relatedEntity());
}

}  // namespace DocumentSearchPresets

// ---------------------------------------------------------------------------------------
// DocumentSearchDialog

DocumentSearchDialog::DocumentSearchDialog(DocumentSearchSettings settings, QWidget* parent)
    : QDialog(parent), m_settings(std::move(settings)) {
    if (m_settings.columns.isEmpty()) {
        // A line needs a title; the code is the best one a caller that forgot gets.
        m_settings.columns.append(
            {QString(),
             {QStringLiteral("Codigo"), QStringLiteral("Entidade"), QStringLiteral("Referencia")}});
    }
    // A negative minimum counts as 0.
    m_settings.minimumCharacters = std::max(0, m_settings.minimumCharacters);
    setWindowTitle(m_settings.title);
    setModal(true);

    m_timer = new ClockTimer(this);
    // scheduleSearch stops and restarts this timer at each edit, so it fires once after a pause of
    // debounceMs.
    m_timer->setSingleShot(true);
    m_timer->setInterval(std::chrono::milliseconds(debounceMs));
    connect(m_timer, &ClockTimer::timeout, this, &DocumentSearchDialog::startSearch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(10);
    layout->addWidget(NorvaneTheme::heading(m_settings.title, 1.25, this));

    auto* searchLine = new QHBoxLayout();
    searchLine->setSpacing(8);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setPlaceholderText(m_settings.hint);
    m_searchEdit->setAccessibleName(m_settings.hint);
    m_searchEdit->setClearButtonEnabled(true);
    // Set before textChanged is connected further down, so the initial text does not start the
    // timer; the end of the constructor decides on the first search.
    m_searchEdit->setText(m_settings.initialText);
    searchLine->addWidget(m_searchEdit, 1);
    m_searchButton = new QPushButton(QStringLiteral("Pesquisar"), this);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    // Enter in the field already searches through returnPressed; as a default button this one
    // would be pressed by the same key.
    m_searchButton->setAutoDefault(false);
    searchLine->addWidget(m_searchButton);
    layout->addLayout(searchLine);

    m_progress = NorvaneTheme::thinProgressBar(3, NorvaneTheme::surfaceVariant(), this);
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    // Keeps its place while hidden, so the list does not jump when a search starts.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    layout->addWidget(m_progress);

    m_model = new DocumentSearchModel(this, this);
    m_model->setRadio(m_settings.requiresConfirmation);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("resultList"));
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(new DocumentSearchDelegate(m_listView));
    m_listView->setUniformItemSizes(true);
    m_listView->setMouseTracking(true);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The dialog keeps the selection itself, so that it can outlast a change of rows; a second one
    // in the view would compete with it.
    m_listView->setSelectionMode(QAbstractItemView::NoSelection);
    m_listView->setStyleSheet(
        QStringLiteral(
            "QListView { background: #FFFFFF; border: 1px solid %1; border-radius: 4px; padding: 4px; }")
            .arg(NorvaneTheme::surfaceVariant().name()));
    // A mouse action can emit both clicked and activated. clickRow bears being called twice: it
    // ignores calls after the answer, and selecting the same row again changes nothing.
    connect(m_listView, &QListView::clicked, this,
            [this](const QModelIndex& index) { clickRow(index.row()); });
    connect(m_listView, &QListView::activated, this,
            [this](const QModelIndex& index) { clickRow(index.row()); });

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_messageLabel);
    layout->addWidget(m_stack, 1);

    QHBoxLayout* buttons = DialogFrame::buttonRow();
    m_backButton = DialogFrame::rejectButton(this, QStringLiteral("VOLTAR"), QStringLiteral("backButton"));
    buttons->addWidget(m_backButton);
    if (m_settings.requiresConfirmation) {
        m_okButton = new QPushButton(QStringLiteral("OK"), this);
        m_okButton->setObjectName(QStringLiteral("okButton"));
        m_okButton->setAutoDefault(false);
        connect(m_okButton, &QPushButton::clicked, this, [this] {
            // The answer must be stored before accept(), since the waiting caller reads it once
            // the dialog has finished.
            if (m_selected && !m_answer) {
                m_answer = m_selected;
                accept();
            }
        });
        buttons->addWidget(m_okButton);
    }
    layout->addLayout(buttons);

    DialogFrame::fixSize(this, QSize(560, 520), parent);

    const QList<Row> initial = rowsWithLimit(m_settings.initialRows);
    // With confirmation a row is selected from the start if there are any, so OK can be used
    // before the first search ends. Without it, -1 leaves nothing selected.
    setRows(initial, m_settings.requiresConfirmation ? preferredSelectedRow(initial) : -1);
    // Must come after the widgets are made, as it reaches the progress bar, label, stack and
    // buttons.
    refresh();

    connect(m_searchEdit, &QLineEdit::textChanged, this, &DocumentSearchDialog::scheduleSearch);
    // Enter and "Pesquisar" search at once; a pending timer still runs.
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &DocumentSearchDialog::startSearch);
    connect(m_searchButton, &QPushButton::clicked, this, &DocumentSearchDialog::startSearch);
    m_searchEdit->setFocus();

    // With a minimum of 3, an initial "abc" searches now, while " ab " counts as 2 and waits. This
    // stays last because search() runs at once up to its first wait and uses the members set
    // above.
    if (m_searchEdit->text().trimmed().size() >= m_settings.minimumCharacters) {
        startSearch();
    }
}

DocumentSearchDialog::~DocumentSearchDialog() = default;

QList<Row> DocumentSearchDialog::rowsWithLimit(const QList<Row>& rows) { return rows.mid(0, rowLimit); }

QString DocumentSearchDialog::messageText() const {
    // Rows or a running search leave the message empty, which makes refresh() show the list. After
    // that an error goes before the hint about length, and "no results" is what remains.
    if (!m_rows.isEmpty() || m_searching) {
        return QString();
    }
    if (!m_errorText.isEmpty()) {
        return m_errorText;
    }
    if (m_searchEdit->text().trimmed().size() < m_settings.minimumCharacters) {
        return QStringLiteral("Digite pelo menos %1 caracteres.").arg(m_settings.minimumCharacters);
    }
    return QStringLiteral("Sem resultados.");
}

QString DocumentSearchDialog::lineTitle(int index) const {
    if (index < 0 || index >= m_rows.size()) {
        return QString();
    }
    // first() is valid because the constructor adds a column when the settings bring none.
    return m_settings.columns.first().value(m_rows.at(index));
}

QString DocumentSearchDialog::lineSubtitle(int index) const {
    if (index < 0 || index >= m_rows.size()) {
        return QString();
    }
    QStringList parts;
    // Starts at 1 because column 0 is the title. Blank values are left out, so "C12", an empty
    // value and "Porto" give "C12 · Porto" without a doubled separator.
    for (qsizetype i = 1; i < m_settings.columns.size(); ++i) {
        const NvColumn& column = m_settings.columns.at(i);
        const QString value = column.value(m_rows.at(index));
        if (!value.isEmpty()) {
            parts.append(column.amount ? PtNumberFormat::amountText(value) : value);
        }
    }
    return parts.join(QStringLiteral(" · "));
}

void DocumentSearchDialog::clickRow(int index) {
    // Once an answer is stored, further clicks must not replace it while the dialog closes.
    if (index < 0 || index >= m_rows.size() || m_answer) {
        return;
    }
    if (m_settings.requiresConfirmation) {
        select(index);
        return;
    }
    m_answer = m_rows.at(index);
    accept();
}

void DocumentSearchDialog::done(int result) {
    // accept() and reject() both end here, so a search still waiting on the timer does not start
    // after the dialog has closed.
    m_timer->stop();
    QDialog::done(result);
}

void DocumentSearchDialog::scheduleSearch(const QString& text) {
    m_timer->stop();
    const QString trimmed = text.trimmed();
    // A lone "%" is treated like a text that is too short, by the same test as in search().
    if (trimmed.size() >= m_settings.minimumCharacters && trimmed != u"%") {
        // The current rows stay listed until the new answer arrives, which avoids an empty list
        // between keystrokes.
        m_timer->start();
        refresh();
        return;
    }
    m_errorText.clear();
    // The text can no longer be searched, so its old rows go and the message takes their place.
    setRows({}, -1);
    refresh();
}

// A plain slot for the signals. It drops the task, so no caller sees an exception from search().
void DocumentSearchDialog::startSearch() { search(); }

QCoro::Task<void> DocumentSearchDialog::search() {
    // The dialog may be deleted during the wait; this pointer tells the code after it whether the
    // members still exist.
    QPointer<DocumentSearchDialog> self(this);
    try {
        const QString text = m_searchEdit->text().trimmed();
        if (text.size() < m_settings.minimumCharacters || text == u"%") {
            // Leaves before m_searching is set, so there is nothing to undo.
            co_return;
        }
        // Set before the request so that refresh() shows the progress bar and disables the button
        // for the whole wait. Clearing the error keeps an old failure from reappearing.
        m_searching = true;
        m_errorText.clear();
        refresh();

        QCoro::Task<RecordSearch::Outcome> request = RecordSearch::run(
            m_settings.search, text,
            NorvaneErrorText::localize(QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                                       QStringLiteral("CONNECTION")));
        const RecordSearch::Outcome outcome = co_await request;
        if (!self) {
            co_return;
        }
        if (outcome.failure) {
            // The failure arrives as text in the outcome and not as an exception; with the rows
            // emptied, messageText() shows it.
            m_errorText = *outcome.failure;
            setRows({}, -1);
        } else {
            // Filter first, then cut: the other way round, a matching row beyond the limit would
            // be lost.
            const QList<Row> result = rowsWithLimit(filterRows(outcome.rows, text));
            // An answer for a text no longer in the field is dropped: the newer text
            // searches on its own.
            if (m_searchEdit->text().trimmed() == text) {
                const int preferred = m_settings.requiresConfirmation ? preferredSelectedRow(result) : -1;
                // With confirmation the selection follows the new rows: none when none came,
                // so "OK" cannot answer with a row no longer listed.
                if (m_settings.requiresConfirmation && preferred < 0)
                    m_selected.reset();
                setRows(result, preferred);
            }
        }
        // Done for a dropped answer too, or the progress bar would stay.
        m_searching = false;
        refresh();
        // Emitted last, so that a listener finds the rows, message and buttons already up to date.
        emit searchFinished();
    } catch (...) {
        // The task has no one awaiting it, so the failure is logged here, and the search state is
        // cleared so that the user can try again.
        qCWarning(lcErp).noquote() << "document search ended by a failure:" << NorvaneLog::currentFailure();
        if (self) {
            m_searching = false;
            refresh();
            emit searchFinished();
        }
    }
}

// The row of the selected row's code, else of the preferred code, else the first row.
int DocumentSearchDialog::preferredSelectedRow(const QList<Row>& rows) const {
    if (rows.isEmpty()) {
        return -1;
    }
    const QString candidates[] = {m_selected ? rowCode(*m_selected) : QString(),
                                  m_settings.preferredCode.trimmed()};
    // With "C7" selected, "C2" preferred and rows C1, C2, the first candidate is not found and the
    // second gives 1. With rows C1, C3 neither is found and the result is 0.
    for (const QString& candidate : candidates) {
        // An empty code would match the first row that has no code of its own.
        if (candidate.isEmpty()) {
            continue;
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rowCode(rows.at(i)) == candidate) {
                return static_cast<int>(i);
            }
        }
    }
    return 0;
}

// Shows `rows`; `selectedIndex` >= 0 selects that row, -1 keeps the selected row as it
// is (no line shows it).
void DocumentSearchDialog::setRows(const QList<Row>& rows, int selectedIndex) {
    m_rows = rows;
    // An index outside the new rows becomes -1, so m_selectedIndex can be used to read m_rows
    // whenever it is 0 or more.
    m_selectedIndex = selectedIndex >= 0 && selectedIndex < m_rows.size() ? selectedIndex : -1;
    if (m_selectedIndex >= 0) {
        // The row itself is kept beside its index, so the selection survives when the list is
        // replaced and can be found again by code.
        m_selected = m_rows.at(m_selectedIndex);
    }
    m_model->reset();
}

void DocumentSearchDialog::select(int index) {
    m_selectedIndex = index;
    // Does not check the index: clickRow has done so before calling.
    m_selected = m_rows.at(index);
    // Repaints the marks without a model reset, which would lose the view's scroll position.
    m_model->selectionChanged();
    refresh();
}

void DocumentSearchDialog::refresh() {
    m_progress->setVisible(m_searching);
    m_searchButton->setEnabled(!m_searching);
    const QString message = messageText();
    // Compared by text, so the hint and "no results" keep the normal colour and just the stored
    // error turns red.
    const bool isError = !message.isEmpty() && message == m_errorText;
    m_messageLabel->setText(message);
    m_messageLabel->setStyleSheet(isError ? QStringLiteral("color: %1;").arg(NorvaneTheme::error().name())
                                          : QString());
    // The cast gives both branches one type, as a list view and a label have no common pointer
    // type of their own.
    m_stack->setCurrentWidget(message.isEmpty() ? static_cast<QWidget*>(m_listView) : m_messageLabel);
    // The button exists just when confirmation is required.
    if (m_okButton) {
        m_okButton->setEnabled(m_selected.has_value());
    }
}

QCoro::Task<std::optional<Row>> showDocumentSearchDialog(QWidget* parent, DocumentSearchSettings settings) {
    QPointer<DocumentSearchDialog> dialog = new DocumentSearchDialog(std::move(settings), parent);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    // The parent may have been destroyed during the wait and the dialog with it; that counts as no
    // choice.
    if (!dialog) {
        co_return std::nullopt;
    }
    // Copied out while the dialog still exists. After a cancel it is empty, because an answer is
    // stored just before accept() and nowhere else.
    const std::optional<Row> answer = result ? dialog->answer() : std::nullopt;
    dialog->deleteLater();
    co_return answer;
}
