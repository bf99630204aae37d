/*
 * Builds an overlay menu as a child of the screen it covers and slides its panel in and out. The
 * constructor makes the widgets once, from the module tables; after that openDrawer() and
 * closeDrawer() flip m_open and run the one position animation, whose end hides the widget if
 * m_open is false. fitToParent() follows the parent's size through an event filter, and
 * paintEvent() derives the dimming from the panel's position. Clicks on entries leave as signals,
 * without closing the drawer or moving the highlight here.
 */
#include "screens/workspace_drawer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_paper.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// The 2 pixel focus border is taken out of the padding (10 and 16 become 8 and 14), so the text
// does not shift when an entry gets the focus. The selected rule has the same specificity as the
// hover rule and stands after it, so a selected entry keeps its colours under the mouse.
QString entrySheet() {
    return QStringLiteral(R"(
QPushButton[drawerEntry="true"] {
    background: transparent;
    color: %1;
    border: none;
    border-radius: 22px;
    padding: 10px 16px;
    text-align: left;
    min-height: 24px;
}
QPushButton[drawerEntry="true"]:hover { background: #E6F0F2; }
QPushButton[drawerEntry="true"]:focus { border: 2px solid %2; padding: 8px 14px; }
QPushButton[drawerEntry="true"][selected="true"] { background: %3; color: %4; font-weight: 600; }
)")
        .arg(NorvaneTheme::onSurface().name(), NorvaneTheme::primary().name(),
             NorvaneTheme::primaryContainer().name(), NorvaneTheme::primary().darker(150).name());
}

}  // namespace

WorkspaceDrawer::WorkspaceDrawer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drawer"));
    setFocusPolicy(Qt::StrongFocus);
    hide();
    // The drawer takes its geometry from the parent, so it has to see the parent's resize events.
    // The parent must not be null.
    parent->installEventFilter(this);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    m_panel->setAutoFillBackground(true);
    QPalette panelPalette = m_panel->palette();
    panelPalette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    m_panel->setPalette(panelPalette);
    m_panel->setStyleSheet(entrySheet());
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(12, 16, 12, 16);
    layout->setSpacing(2);

    auto* header = new QWidget(m_panel);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 0, 8, 12);
    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("drawerLogo"));
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/logo-nv.png"))
                        .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    headerLayout->addWidget(logo);
    auto* name = NorvaneTheme::heading(QStringLiteral("Norvane"), 1.4, header);
    headerLayout->addWidget(name, 1);
    layout->addWidget(header);

    auto* scroll = new QScrollArea(m_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(workspaceScrollBarSheet());
    QPalette white = scroll->palette();
    white.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF));
    scroll->viewport()->setPalette(white);
    scroll->viewport()->setAutoFillBackground(true);
    auto* list = new QWidget(scroll);
    list->setPalette(white);
    list->setAutoFillBackground(true);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    for (const WorkspaceModules::MenuSection& section : WorkspaceModules::menuSections()) {
        auto* title = new QLabel(section.title, list);
        title->setObjectName(QStringLiteral("drawerSection"));
        title->setTextFormat(Qt::PlainText);
        QFont font = title->font();
        font.setPointSizeF(font.pointSizeF() * 0.8);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        title->setFont(font);
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, NorvaneTheme::outline());
        title->setPalette(titlePalette);
        title->setContentsMargins(16, 14, 0, 6);
        listLayout->addWidget(title);
        for (int index : section.modules) {
            const WorkspaceModules::Module& module = WorkspaceModules::module(index);
            QPushButton* entry =
                makeEntry(QStringLiteral("drawerModule%1").arg(index),
                          WorkspaceIcons::icon(module.icon, NorvaneTheme::onSurface()), module.label);
            connect(entry, &QPushButton::clicked, this, [this, index] { emit moduleChosen(index); });
            m_entries.insert(index, entry);
            // Adding the button reparents it from the panel to the list; it stays a descendant of
            // the panel, so the panel's style sheet still applies.
            listLayout->addWidget(entry);
        }
    }
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    // Placed below the scroll area, not in it, so it stays in view however long the module list
    // is.
    QPushButton* leave = makeEntry(QStringLiteral("drawerLogout"),
                                   NorvaneIcons::logout(NorvaneTheme::onSurface()), QStringLiteral("Sair"));
    connect(leave, &QPushButton::clicked, this, &WorkspaceDrawer::logoutChosen);
    layout->addWidget(leave);

    m_slide = new QPropertyAnimation(m_panel, "pos", this);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The scrim's darkness depends on the panel's position, so the whole drawer is repainted at
    // each step of the slide.
    connect(m_slide, &QPropertyAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // stop() does not emit finished, so a closing slide interrupted by openDrawer() cannot hide
    // the drawer.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (!m_open)
            hide();
    });
    fitToParent();
}

QPushButton* WorkspaceDrawer::makeEntry(const QString& objectName, const QIcon& icon, const QString& label) {
    auto* entry = new QPushButton(icon, label, m_panel);
    entry->setObjectName(objectName);
    entry->setProperty("drawerEntry", true);
    entry->setProperty("selected", false);
    entry->setIconSize(QSize(22, 22));
    entry->setCursor(Qt::PointingHandCursor);
    return entry;
}

// An index without an entry, such as 3, simply clears the highlight. The style sheet selects on
// the property, and Qt does not re-evaluate that when a property changes, hence the unpolish and
// polish.
void WorkspaceDrawer::setSelectedModule(int index) {
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QPushButton* entry = it.value();
        const bool selected = it.key() == index;
        if (entry->property("selected").toBool() == selected)
            continue;
        entry->setProperty("selected", selected);
        entry->style()->unpolish(entry);
        entry->style()->polish(entry);
        entry->update();
    }
}

void WorkspaceDrawer::openDrawer() {
    if (m_open)
        return;
    m_open = true;
    fitToParent();
    show();
    raise();
    // Escape reaches keyPressEvent() only while the drawer or one of its children has the focus.
    setFocus();
    m_slide->stop();
    m_slide->setStartValue(QPoint(-panelWidth, 0));
    m_slide->setEndValue(QPoint(0, 0));
    m_slide->start();
}

// m_open turns false at once, but the widget stays visible until the slide ends. The slide starts
// from the panel's present position, so closing halfway through the opening does not jump.
void WorkspaceDrawer::closeDrawer() {
    if (!m_open)
        return;
    m_open = false;
    m_slide->stop();
    m_slide->setStartValue(m_panel->pos());
    m_slide->setEndValue(QPoint(-panelWidth, 0));
    m_slide->start();
}

// The panel leaves 56 pixels of scrim free where it can, within 200 to 304: a width of 320 gives
// 264, 240 gives 200, and 360 or more gives 304. A closed panel is parked at -304, which hides it
// at each of these widths.
void WorkspaceDrawer::fitToParent() {
    if (QWidget* owner = parentWidget())
        setGeometry(owner->rect());
    m_panel->resize(std::min(panelWidth, std::max(width() - 56, 200)), height());
    if (!m_open)
        m_panel->move(-panelWidth, 0);
}

bool WorkspaceDrawer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    return QWidget::eventFilter(watched, event);
}

// With a 304 wide panel at x = -152, shown is 0.5 and the alpha 56 of 112. A narrower panel parked
// at -304 would give a negative share, which the lower bound turns into 0.
void WorkspaceDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The scrim darkens as the panel comes in.
    const qreal shown =
        qBound(0.0, (m_panel->x() + m_panel->width()) / qreal(std::max(1, m_panel->width())), 1.0);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0x70 * shown)));
}

// Presses on bare parts of the panel propagate up to here as well, so the position is tested
// first. Accepting the event in both cases keeps it from reaching the screen underneath.
void WorkspaceDrawer::mousePressEvent(QMouseEvent* event) {
    if (!m_panel->geometry().contains(event->position().toPoint()))
        closeDrawer();
    event->accept();
}

void WorkspaceDrawer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        closeDrawer();
        return;
    }
    QWidget::keyPressEvent(event);
}
