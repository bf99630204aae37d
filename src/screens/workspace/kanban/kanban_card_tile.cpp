/*
 * Builds the widget for one kanban card and turns mouse input into either a click that opens the
 * card or a drag that carries its ids. A left press sets m_pressed and, unless the board is busy,
 * starts the long-press timer. Movement, the timer and the release each clear that flag, so one
 * press ends in at most one drag or one open. The matching and busy states are fixed at
 * construction. Opening and moving are left to the callbacks in m_actions, each of which may be
 * empty.
 */
#include "screens/workspace/kanban/kanban_card_tile.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

#include "services/clock_timer.h"
#include "services/kanban/kanban_color.h"
#include "widgets/norvane_icons.h"
#include "widgets/workspace_icons.h"

namespace {

// Plain text format makes markup typed into a card field appear literally instead of being
// rendered as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

KanbanCardTile::KanbanCardTile(const KanbanCard& card, bool matching, bool busy, const QList<KanbanBoard>& targets,
                               Actions actions, QWidget* parent)
    : QFrame(parent), m_card(card), m_matching(matching), m_busy(busy), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("kanbanCard-") + card.id());
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The selector names this frame, because QLabel is itself a QFrame and a bare QFrame rule
    // would draw the border around the child labels too.
    setStyleSheet(QStringLiteral("QFrame#%1{background:white;border:1px solid #D9DEE3;border-radius:6px;}")
                      .arg(objectName()));
    const QColor colour = kanbanColor(card.text(u"color"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->setSpacing(4);

    auto* band = new QLabel(this);
    band->setPixmap(WorkspaceIcons::icon(WorkspaceIcon::People, Qt::white).pixmap(16, 16));
    band->setObjectName(QStringLiteral("cardBand"));
    band->setFixedHeight(22);
    band->setContentsMargins(8, 0, 8, 0);
    band->setStyleSheet(QStringLiteral("background:%1;color:white;border-top-left-radius:6px;"
                                       "border-top-right-radius:6px;")
                            .arg(colour.name()));
    layout->addWidget(band);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(2);
    body->addWidget(plainLabel(card.text(u"start_date"), this, true));
    body->addWidget(plainLabel(card.text(u"end_date"), this));
    QLabel* title = plainLabel(card.label(), this, true);
    title->setObjectName(QStringLiteral("cardLabel"));
    body->addWidget(title);
    QLabel* description = plainLabel(card.text(u"description"), this);
    description->setObjectName(QStringLiteral("cardDescription"));
    // At most five lines; the rest is cut.
    description->setMaximumHeight(description->fontMetrics().lineSpacing() * 5 + 2);
    description->setToolTip(QString());
    body->addWidget(description);
    auto* progress = new QProgressBar(this);
    progress->setRange(0, 1000);
    // The bar counts tenths of a percent, so a progress of 33.3 sets 333 of 1000, while the label
    // below rounds the same value to 33%.
    progress->setValue(int(std::lround(card.progress() * 10)));
    progress->setTextVisible(false);
    progress->setFixedHeight(6);
    progress->setStyleSheet(QStringLiteral("QProgressBar{background:#E9ECEF;border:none;border-radius:3px;}"
                                           "QProgressBar::chunk{background:%1;border-radius:3px;}")
                                .arg(colour.name()));
    body->addWidget(progress);

    auto* bottom = new QHBoxLayout;
    if (card.locked()) {
        auto* lock = new QLabel(this);
        lock->setObjectName(QStringLiteral("cardLocked"));
        lock->setPixmap(NorvaneIcons::lock().pixmap(16, 16));
        lock->setToolTip(QStringLiteral("Em espera"));
        bottom->addWidget(lock);
    }
    auto* percent = new QLabel(QStringLiteral("%1%").arg(std::lround(card.progress())), this);
    percent->setObjectName(QStringLiteral("cardProgress"));
    bottom->addWidget(percent);
    bottom->addStretch(1);
    if (!targets.isEmpty()) {
        auto* menuButton = new QToolButton(this);
        menuButton->setObjectName(QStringLiteral("cardMoveMenu"));
        menuButton->setText(QStringLiteral("⇄"));
        menuButton->setToolTip(QStringLiteral("Mover cartão"));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // Busy blocks moves and drags only; the open button and a plain click keep working.
        menuButton->setEnabled(!busy);
        auto* menu = new QMenu(menuButton);
        for (const KanbanBoard& target : targets) {
            QAction* action = menu->addAction(target.title());
            action->setData(target.id());
            // The target is captured by value, since the targets list is only borrowed for the
            // constructor while the menu lives as long as the tile.
            connect(action, &QAction::triggered, this, [this, target] {
                if (m_actions.move)
                    m_actions.move(m_card, target);
            });
        }
        menuButton->setMenu(menu);
        bottom->addWidget(menuButton);
    }
    auto* openButton = new QPushButton(QStringLiteral("Abrir cartão"), this);
    openButton->setObjectName(QStringLiteral("cardOpen"));
    openButton->setFlat(true);
    connect(openButton, &QPushButton::clicked, this, [this] {
        if (m_actions.open)
            m_actions.open(m_card);
    });
    bottom->addWidget(openButton);
    body->addLayout(bottom);
    layout->addLayout(body);

    m_longPress = new ClockTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(std::chrono::milliseconds(500));
    connect(m_longPress, &ClockTimer::timeout, this, [this] {
        // The flag is cleared before the drag starts, so a release that reaches the tile
        // afterwards is not taken for a click.
        if (m_pressed && !m_busy) {
            m_pressed = false;
            startDrag();
        }
    });

    // Dimming does not disable anything: the buttons and dragging still work on a card that does
    // not match.
    if (!matching) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.3);
        setGraphicsEffect(effect);
    }
}

QMimeData* KanbanCardTile::mimeData(const KanbanCard& card) {
    auto* data = new QMimeData;
    // The payload is the card id, a newline and the board id in UTF-8: card 17 on board 3 travels
    // as "17", newline, "3". readMime() depends on this order.
    data->setData(QString::fromLatin1(mimeType), (card.id() + u'\n' + card.boardId()).toUtf8());
    return data;
}

// Splits at the first newline, so in the payload for card 17 on board 3 the split is at index 2,
// giving "17" and "3". Both outputs are written only on success, and the pointers must not be null
// in that case.
bool KanbanCardTile::readMime(const QMimeData* data, QString* cardId, QString* boardId) {
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType)))
        return false;
    const QString text = QString::fromUtf8(data->data(QString::fromLatin1(mimeType)));
    const qsizetype split = text.indexOf(u'\n');
    if (split < 0)
        return false;
    *cardId = text.left(split);
    *boardId = text.mid(split + 1);
    return true;
}

void KanbanCardTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        m_pressed = true;
        // A press held for half a second starts the drag too, as on a touch screen.
        if (!m_busy)
            m_longPress->start();
    }
    QFrame::mousePressEvent(event);
}

void KanbanCardTile::mouseMoveEvent(QMouseEvent* event) {
    // The distance is the horizontal plus the vertical offset from the press point: with a
    // platform threshold of 10, moving 6 right and 4 down starts a drag, while 5 and 4 is still a
    // click.
    if (m_pressed && !m_busy && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        // Without this the timer would keep running into the drag's own event loop.
        m_longPress->stop();
        startDrag();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void KanbanCardTile::mouseReleaseEvent(QMouseEvent* event) {
    // Read before the flag is reset below. A drag has already cleared it, so only a press that
    // never became a drag counts as a click.
    const bool click = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    m_longPress->stop();
    QFrame::mouseReleaseEvent(event);
    // A card that does not match the filter opens only through its button.
    if (click && m_matching && m_actions.open)
        m_actions.open(m_card);
}

void KanbanCardTile::startDrag() {
    // The drop reloads the board, which replaces this tile while the drag still runs: the
    // drag belongs to the window, which stays.
    auto* drag = new QDrag(window());
    // The drag takes ownership of the mime data.
    drag->setMimeData(mimeData(m_card));
    // The picture is taken before the 0.4 opacity is applied, so the fading meant for the tile
    // left behind does not reach it. At 260 pixels wide, the hot spot sits at 130, 12, centred
    // near the top edge.
    const QPixmap picture = grab().scaledToWidth(260, Qt::SmoothTransformation);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, 12));
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.4);
    // A widget holds one graphics effect and setting another deletes the first, so the earlier
    // opacity is remembered as a number and not as a pointer to the old effect.
    const qreal before = m_matching ? 1.0 : 0.3;
    setGraphicsEffect(effect);
    QPointer<KanbanCardTile> self(this);
    // Blocks in a nested event loop until the drop or cancel. The tile may be destroyed meanwhile,
    // so after this only locals may be used until self has been checked.
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
    if (!self)
        return;
    // A matching card had no effect before the drag and gets none back; a dimmed one needs a new
    // effect at 0.3.
    if (before < 1.0) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(before);
        setGraphicsEffect(dim);
    } else {
        setGraphicsEffect(nullptr);
    }
}
