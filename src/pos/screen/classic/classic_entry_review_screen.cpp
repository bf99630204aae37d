/*
 * Builds the page once, in the constructor, from the lines it is given: header, list and button
 * are placed on the canvas in canvas units, while the rows inside the list are arranged by
 * ordinary Qt layouts. The canvas does not size what lies in those layouts, so buildRows()
 * collects the row widgets and labels in lists and applyScale() goes over them at each change of
 * scale. buildRows() therefore has to run before the first applyScale(). The button emits its
 * signal and then closes the page.
 */
#include "pos/screen/classic/classic_entry_review_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "pos/screen/classic/classic_brand_header.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/services/texts/pos_text.h"
#include "pos/widgets/classic_canvas.h"
#include "widgets/page_stack.h"

namespace {

constexpr double kHeaderHeight = 80.0;
constexpr double kSideMargin = 14.0;
constexpr double kListMargin = 20.0;
constexpr double kButtonWidth = 240.0;
constexpr double kButtonHeight = 50.0;
constexpr double kButtonMargin = 16.0;
constexpr double kUserWidth = 150.0;
// Centred in the header's height: (80 - 70) / 2 puts the top at 5, so the area runs from 14 to 269
// across and from 5 to 75 down.
const QRectF kBrandArea(kSideMargin, (kHeaderHeight - 70.0) / 2.0, 255.0, 70.0);
const QColor kPageColour(0xec, 0xec, 0xf1);
const QColor kHeaderColour(0xb7, 0xba, 0xc7);
const QColor kTitleColour(0x5f, 0x62, 0x7b);
const QColor kDividerColour(0xc9, 0xcb, 0xd6);

// A plain coloured area.
class ColourArea : public QWidget {
public:
    ColourArea(QColor colour, QWidget* parent = nullptr) : QWidget(parent), m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// The dalvix brand's corner: the top-left of the till's background picture, as it lies
// under the brand area on the ordering screen.
class BackgroundCorner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        // The picture is loaded at the first paint and kept, so later paints only scale it.
        if (m_base.isNull())
            m_base = QPixmap(QString::fromLatin1(ClassicCanvas::defaultBase));
        const double scale = ClassicCanvas::scaleFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole picture is laid out at full canvas size and moved left by 14 and up by 4
        // units; the widget clips the rest, so its own top-left shows the picture's point (14, 4).
        const QRectF target(-kSideMargin * scale, -4.0 * scale, ClassicCanvas::unitsWide * scale,
                            ClassicCanvas::unitsHigh * scale);
        painter.drawPixmap(target, m_base, QRectF(m_base.rect()));
    }

private:
    QPixmap m_base;
};

}  // namespace

ClassicEntryReviewScreen::ClassicEntryReviewScreen(const QString& position, const QString& user, bool isCard,
                                                   const QList<ClassicTicketLine>& lines, ClassicBrand brand,
                                                   QWidget* parent)
    : QWidget(parent),
      m_position(position),
      m_user(user),
      m_isCard(isCard),
      m_lines(lines),
      m_brand(brand),
      m_canvas(new ClassicCanvas(QString(), this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    m_canvas->setBackground(kPageColour);
    m_canvas->setMarginColour(kPageColour);

    m_header = new ColourArea(kHeaderColour);
    m_canvas->place(m_header, QRectF(0, 0, ClassicCanvas::unitsWide, kHeaderHeight));
    // This brand shows a piece of the background picture; the others get the drawn brand header in
    // the same area.
    if (brand == ClassicBrand::dalvix)
        m_brandArea = new BackgroundCorner;
    else
        m_brandArea = new ClassicBrandHeader(brand);
    m_canvas->place(m_brandArea, kBrandArea);

    // The title takes what the brand and the user leave: it starts at 269 + 20 = 289 and ends
    // where the user's column begins, 14 + 150 = 164 units from the right edge.
    const double titleLeft = kBrandArea.right() + 20.0;
    const double userLeft = ClassicCanvas::unitsWide - kSideMargin - kUserWidth;
    m_title = new QLabel(title());
    // QLabel guesses the format by default; fixed to plain text, a position or name that looks
    // like markup is shown as it was typed.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_canvas->place(m_title, QRectF(titleLeft, 0, userLeft - titleLeft, kHeaderHeight));
    m_userLabel = new QLabel(user);
    m_userLabel->setTextFormat(Qt::PlainText);
    m_userLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_canvas->place(m_userLabel, QRectF(userLeft, 0, kUserWidth, kHeaderHeight));
    for (QLabel* label : {m_title, m_userLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kTitleColour);
        label->setPalette(palette);
    }

    // The button's top lies 66 units above the bottom edge. The list ends 16 units above it, so
    // the gap over the button equals the one below.
    const double buttonTop = ClassicCanvas::unitsHigh - kButtonMargin - kButtonHeight;
    m_list = new QScrollArea;
    m_list->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the view, which makes long descriptions wrap instead of running
    // out sideways; that is why no horizontal bar is needed.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_listBody = new QWidget;
    m_listLayout = new QVBoxLayout(m_listBody);
    m_listLayout->setSpacing(0);
    // QScrollArea wants the body to have its layout by now, or the body would not show. Rows may
    // still be added to that layout afterwards.
    m_list->setWidget(m_listBody);
    m_canvas->place(m_list, QRectF(0, kHeaderHeight, ClassicCanvas::unitsWide,
                                   buttonTop - kButtonMargin - kHeaderHeight));
    buildRows();

    m_newEntry = new ClassicButton(PosText::of().ui(QStringLiteral("newEntry")),
                                   QString::fromLatin1(ClassicButton::defaultSprite), [this] {
                                       // Emitted first, so that listeners run while the page is
                                       // still on its stack.
                                       emit newEntryRequested();
                                       PageStack::closePage(this);
                                   });
    m_canvas->place(m_newEntry, QRectF((ClassicCanvas::unitsWide - kButtonWidth) / 2.0, buttonTop, kButtonWidth,
                                       kButtonHeight));

    connect(m_canvas, &ClassicCanvas::scaleChanged, this, &ClassicEntryReviewScreen::applyScale);
    // The signal reports later changes only; this call sets the sizes for the scale the canvas has
    // now.
    applyScale(m_canvas->scale());
}

QString ClassicEntryReviewScreen::title() const {
    const PosText text = PosText::of();
    const QString label = text.ui(m_isCard ? QStringLiteral("command") : QStringLiteral("table"));
    return label + u' ' + m_position + QStringLiteral(" · ") + text.ui(QStringLiteral("entryRegistered"));
}

// Fills the list from the committed lines. m_rows, m_quantities and m_descriptions get one entry
// per line, in the same order; m_details gets one only where a line has a detail, so its indexes
// do not match the rows. An empty list of lines leaves just the stretch.
void ClassicEntryReviewScreen::buildRows() {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ClassicTicketLine& line = m_lines.at(i);
        if (i > 0) {
            auto* divider = new ColourArea(kDividerColour);
            // One pixel at any scale, since applyScale() does not touch the dividers. They are
            // left out of m_rows as well.
            divider->setFixedHeight(1);
            m_listLayout->addWidget(divider);
        }
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        auto* quantity = new QLabel(line.quantity);
        quantity->setTextFormat(Qt::PlainText);
        quantity->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        rowLayout->addWidget(quantity, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(2);
        auto* description = new QLabel(line.description);
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        texts->addWidget(description);
        m_descriptions.append(description);
        if (!line.detail.isEmpty()) {
            auto* detail = new QLabel(line.detail);
            detail->setTextFormat(Qt::PlainText);
            detail->setWordWrap(true);
            QPalette palette = detail->palette();
            palette.setColor(QPalette::WindowText, kTitleColour);
            detail->setPalette(palette);
            texts->addWidget(detail);
            m_details.append(detail);
        }
        // The texts take all the width the quantity leaves.
        rowLayout->addLayout(texts, 1);
        m_listLayout->addWidget(row);
        m_rows.append(row);
        m_quantities.append(quantity);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // view.
    m_listLayout->addStretch(1);
}

// Turns canvas units into pixels for everything inside the list. At a scale of 1.5 the margin of
// 20 becomes 30, the row padding of 8 becomes 12 and the gap of 16 becomes 24.
void ClassicEntryReviewScreen::applyScale(double scale) {
    const QFont titleFont = ClassicCanvas::font(19, scale);
    m_title->setFont(titleFont);
    m_userLabel->setFont(titleFont);
    const int margin = qRound(kListMargin * scale);
    m_listLayout->setContentsMargins(margin, margin, margin, margin);
    const int rowPadding = qRound(8 * scale);
    for (QWidget* row : std::as_const(m_rows)) {
        row->layout()->setContentsMargins(0, rowPadding, 0, rowPadding);
        row->layout()->setSpacing(qRound(16 * scale));
    }
    for (QLabel* label : std::as_const(m_quantities)) {
        label->setFont(ClassicCanvas::font(16, scale, QFont::Bold));
        // A common minimum lines up the descriptions of all rows, as long as no quantity is wider
        // than 48 units.
        label->setMinimumWidth(qRound(48 * scale));
    }
    for (QLabel* label : std::as_const(m_descriptions))
        label->setFont(ClassicCanvas::font(16, scale, QFont::Bold));
    for (QLabel* label : std::as_const(m_details))
        label->setFont(ClassicCanvas::font(13, scale));
}
