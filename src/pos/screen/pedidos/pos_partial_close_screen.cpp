/*
 * Lets the user pick how much of each line of an open document goes into a partial issue. The
 * quantities live in m_selection; the plus and minus buttons change it, and rebuild then writes
 * the amounts, the cards and the continue button from it. Callers go through choose, which shows
 * the page, waits for it to close and returns the chosen lines. Leaving by the back arrow stores
 * no selection.
 */
#include "pos/screen/pedidos/pos_partial_close_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// At most two lines of `text` at `width`, the rest cut with an ellipsis.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    // Text that fits is returned unchanged, as a single line.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    qsizetype cut = text.size();
    // Shortens the first line one character at a time until it fits. The cut can reach 0 if not
    // even one character does.
    while (cut > 0 && metrics.horizontalAdvance(text.left(cut)) > width)
        --cut;
    // Moves the break back to the last space. With room for ten characters, "Bacalhau com natas"
    // is first cut to "Bacalhau c", then at the space in position 8, giving "Bacalhau" and "com
    // natas". A space at position 0 is not used, as the first line would be empty; a long word
    // without spaces is split where it stops fitting.
    if (const qsizetype space = text.left(cut).lastIndexOf(u' '); space > 0)
        cut = space;
    // Trimming removes the space at the break, so the second line does not start indented.
    return text.left(cut) + u'\n' + metrics.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, width);
}

// A round icon button of 38 by 38 points with an icon of 20.
QToolButton* qtyButton(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(38, 38);
    button->setIconSize(QSize(20, 20));
    button->setText(text);
    button->setToolTip(text);
    // The radius of 19 is half of the 38 point side, which makes the square button a circle.
    button->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #B0B4C0; border-radius: 19px;"
                                         " font-size: 18px; font-weight: bold; background: white; }"));
    return button;
}

// Builds a caption with a value below it and hands the value label back through the pointer. The
// value starts empty and is written by rebuild.
QWidget* summaryValue(const QString& caption, QLabel** value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* label = plainLabel(caption, box);
    label->setStyleSheet(QStringLiteral("color: #5A5F6E;"));
    layout->addWidget(label);
    *value = plainLabel(QString(), box);
    (*value)->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    layout->addWidget(*value);
    return box;
}

}  // namespace

// Builds one card for each line and keeps the cards for the life of the page; later changes only
// alter their texts and styles. The lines are copied into m_selection, so the caller's list is not
// touched.
PosPartialCloseScreen::PosPartialCloseScreen(QString reference, QList<LinhaPos> lines, QWidget* parent)
    : QWidget(parent), m_text(PosText::of()), m_reference(std::move(reference)), m_selection(lines) {
    setObjectName(QStringLiteral("posPartialClose"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* back = nullptr;
    layout->addWidget(PageTopBar::build(m_text.ui(QStringLiteral("back")),
                                        m_text.ui(QStringLiteral("partialIssue"), {{QStringLiteral("reference"), m_reference}}),
                                        &back, this));
    back->setObjectName(QStringLiteral("partialBack"));
    connect(back, &QToolButton::clicked, this, [this] { finish(false); });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    layout->addLayout(body, 1);

    auto* summary = new QFrame(this);
    summary->setObjectName(QStringLiteral("partialSummary"));
    summary->setStyleSheet(QStringLiteral("#partialSummary { background: #F3F4F8; border-radius: 10px; }"));
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->addWidget(plainLabel(m_text.ui(QStringLiteral("selectPartialItems")), summary));
    auto* values = new QHBoxLayout;
    values->addWidget(summaryValue(m_text.ui(QStringLiteral("selected")), &m_chosenAmount, summary));
    values->addWidget(summaryValue(m_text.ui(QStringLiteral("remainsOpen")), &m_leftOpen, summary));
    values->addWidget(summaryValue(m_text.ui(QStringLiteral("lines")), &m_chosenLines, summary));
    summaryLayout->addLayout(values);
    // These labels exist only once the summaryValue calls above have filled the pointers.
    m_chosenAmount->setObjectName(QStringLiteral("partialChosenAmount"));
    m_leftOpen->setObjectName(QStringLiteral("partialLeftOpen"));
    m_chosenLines->setObjectName(QStringLiteral("partialChosenLines"));
    body->addWidget(summary);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 14, 0);  // clear of the scroll bar
    listLayout->setSpacing(10);
    // The rows are taken from the selection itself, so the row number of a card is the index that
    // m_selection expects in chosen and change.
    const QList<LinhaPos>& shown = m_selection.lines();
    for (int row = 0; row < shown.size(); ++row) {
        const LinhaPos& line = shown.at(row);
        auto* card = new QFrame(list);
        card->setObjectName(QStringLiteral("partialLine%1").arg(row));
        auto* cardLayout = new QHBoxLayout(card);
        QToolButton* minus = qtyButton(QStringLiteral("−"), card);
        minus->setObjectName(QStringLiteral("partialMinus%1").arg(row));
        cardLayout->addWidget(minus);
        auto* qtyBox = new QVBoxLayout;
        QLabel* chosen = plainLabel(QString(), card);
        chosen->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
        chosen->setAlignment(Qt::AlignCenter);
        qtyBox->addWidget(chosen);
        // The full quantity of the line does not change while the page is open, so this label is
        // written once and rebuild leaves it alone.
        QLabel* ofQty = plainLabel(m_text.ui(QStringLiteral("of")) + u' ' +
                                       PosPartialCloseSelection::quantityText(m_selection.lineQuantity(row)),
                                   card);
        ofQty->setAlignment(Qt::AlignCenter);
        qtyBox->addWidget(ofQty);
        auto* qtyWidget = new QWidget(card);
        qtyWidget->setLayout(qtyBox);
        // The fixed width keeps the plain texts of all cards aligned, however many digits the
        // chosen quantity has.
        qtyWidget->setFixedWidth(80);
        cardLayout->addWidget(qtyWidget);
        auto* texts = new QVBoxLayout;
        QLabel* description = plainLabel(twoLines(line.description, fontMetrics(), 520), card);
        description->setStyleSheet(QStringLiteral("font-weight: bold;"));
        texts->addWidget(description);
        texts->addWidget(plainLabel(line.reference + QStringLiteral(" • ") + line.lineTotal, card));
        // A line without flavours, or with only spaces in them, gets no third text row.
        if (!line.flavours.trimmed().isEmpty())
            texts->addWidget(plainLabel(twoLines(line.flavours, fontMetrics(), 520), card));
        cardLayout->addLayout(texts, 1);
        QToolButton* plus = qtyButton(QStringLiteral("+"), card);
        plus->setObjectName(QStringLiteral("partialPlus%1").arg(row));
        cardLayout->addWidget(plus);
        // The row is captured by value, as the loop counter no longer exists when the button is
        // clicked.
        connect(minus, &QToolButton::clicked, this, [this, row] { change(row, -1); });
        connect(plus, &QToolButton::clicked, this, [this, row] { change(row, +1); });
        listLayout->addWidget(card);
        // The four lists grow together, one entry per card, so the same row index works in each of
        // them. stepButton and rebuild rely on that.
        m_cards.append(card);
        m_chosenLabels.append(chosen);
        m_minus.append(minus);
        m_plus.append(plus);
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    body->addWidget(scroll, 1);

    m_continue = new QPushButton(m_text.ui(QStringLiteral("continuePayment")), this);
    m_continue->setObjectName(QStringLiteral("partialContinue"));
    m_continue->setFixedHeight(50);
    connect(m_continue, &QPushButton::clicked, this, [this] { finish(true); });
    body->addWidget(m_continue);
    // Fills the labels created empty above and sets the card borders and the continue button for
    // the starting selection.
    rebuild();
}

PosPartialCloseScreen::~PosPartialCloseScreen() = default;

// Shows the page and gives back the selection, or an empty optional if the user went back or the
// page went away without finishing.
QCoro::Task<std::optional<QList<PosPartialCloseLine>>> PosPartialCloseScreen::choose(QPointer<QWidget> owner,
                                                                                      QString reference,
                                                                                      QList<LinhaPos> lines) {
    auto* page = new PosPartialCloseScreen(std::move(reference), std::move(lines));
    // The result is shared between this coroutine and the slot, because the page may already be
    // destroyed when the wait ends and could not be asked any more.
    auto chosen = std::make_shared<std::optional<QList<PosPartialCloseLine>>>();
    // The slot copies the result while the page is still alive, which works because finish emits
    // the signal before closing.
    connect(page, &PosPartialCloseScreen::finished, page, [page, chosen] { *chosen = page->result(); });
    QCoro::Task<void> shown = PageStack::show(std::move(owner), page);
    co_await shown;
    co_return *chosen;
}

// A negative step gives the minus button and any other step the plus button. A row outside the
// list gives null, so the caller has to check.
QToolButton* PosPartialCloseScreen::stepButton(int row, int step) const {
    const QList<QToolButton*>& buttons = step < 0 ? m_minus : m_plus;
    return row >= 0 && row < buttons.size() ? buttons.at(row) : nullptr;
}

// The selection decides what the step does to the quantity; this only passes it on and redraws, so
// the screen shows what was really accepted.
void PosPartialCloseScreen::change(int row, int step) {
    m_selection.change(row, step);
    rebuild();
}

// Writes every changing part of the page from m_selection and keeps no figures of its own. Calling
// it again without a change is harmless.
void PosPartialCloseScreen::rebuild() {
    m_chosenAmount->setText(PosPartialCloseSelection::moneyText(m_selection.chosenAmount()));
    m_leftOpen->setText(PosPartialCloseSelection::moneyText(m_selection.leftOpen()));
    // Counts the lines with a selection, not the quantities chosen in them.
    m_chosenLines->setText(QString::number(m_selection.selectedLines().size()));
    for (int row = 0; row < m_cards.size(); ++row) {
        const Quantity chosen = m_selection.chosen(row);
        m_chosenLabels.at(row)->setText(PosPartialCloseSelection::quantityText(chosen));
        // The selector names the card, for example "QFrame#partialLine3". QLabel derives from
        // QFrame, so a rule for QFrame alone would draw the border around each text in the card as
        // well.
        m_cards.at(row)->setStyleSheet(
            chosen.isPositive() ? QStringLiteral("QFrame#%1 { border: 3px solid #2F6FED; border-radius: 10px;"
                                        " background: #EAF1FE; }")
                             .arg(m_cards.at(row)->objectName())
                       : QStringLiteral("QFrame#%1 { border: 1px solid #D5D8E0; border-radius: 10px;"
                                        " background: white; }")
                             .arg(m_cards.at(row)->objectName()));
    }
    m_continue->setEnabled(m_selection.mayContinue());
}

// Only the first call has an effect, so a second click during closing cannot alter the result or
// emit finished twice.
void PosPartialCloseScreen::finish(bool accepted) {
    if (m_finished)
        return;
    m_finished = true;
    // The result must be stored before the signal, because choose reads it in the connected slot.
    // Without acceptance it is left as it was.
    if (accepted)
        m_result = m_selection.selectedLines();
    emit finished();
    PageStack::closePage(this);
}
