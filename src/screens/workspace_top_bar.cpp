/*
 * Builds the workspace's top bar and keeps its contents fitted to the width. The constructor makes
 * a text form and an icon form of "TPV", "IA" and each shortcut, both wired to the same signal,
 * and arrange() shows one of the two. arrange() runs at the end of construction, after a resize
 * and on a layout request: it first picks the forms, then divides the remaining width between
 * title and names. A click only emits a signal, so the action itself belongs to whoever connects
 * to it.
 */
#include "screens/workspace_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_elided_label.h"
#include "screens/workspace_screen.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_icons.h"

namespace {

QPushButton* barTextButton(const QIcon& icon, const QString& text, const QString& objectName,
                           QWidget* parent) {
    auto* button = new QPushButton(icon, text, parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

QToolButton* WorkspaceTopBar::iconButton(const QIcon& icon, const QString& label, const QString& objectName,
                                         QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    // The button shows no text, so the label reaches the user as the tooltip and assistive tools
    // as the accessible name.
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

WorkspaceTopBar::WorkspaceTopBar(const NorvaneSession& session, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceTopBar"));
    setAutoFillBackground(true);
    QPalette barPalette = palette();
    // The automatic background fill uses the Window role, so only that colour changes in the
    // copied palette.
    barPalette.setColor(QPalette::Window, NorvaneTheme::topBar());
    setPalette(barPalette);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(16, 8, 8, 8);
    m_layout->setSpacing(4);

    m_title = new WorkspaceElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("moduleTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // The free width goes to the title; the shortcut row keeps the width it asks for and
    // only its names give way when the bar is short of room.
    m_layout->addWidget(m_title, 1);

    const QColor accent = NorvaneTheme::primary();
    const QColor plain = NorvaneTheme::onSurface();
    m_posText = barTextButton(WorkspaceIcons::icon(WorkspaceIcon::PosTerminal, accent), QStringLiteral("TPV"),
                              QStringLiteral("posButton"), this);
    m_aiText = barTextButton(WorkspaceIcons::icon(WorkspaceIcon::Assistant, accent), QStringLiteral("IA"),
                             QStringLiteral("aiButton"), this);
    m_posIcon = WorkspaceTopBar::iconButton(WorkspaceIcons::icon(WorkspaceIcon::PosTerminal, plain), QStringLiteral("TPV"),
                              QStringLiteral("posIconButton"), this);
    m_aiIcon = WorkspaceTopBar::iconButton(WorkspaceIcons::icon(WorkspaceIcon::Assistant, plain), QStringLiteral("IA"),
                             QStringLiteral("aiIconButton"), this);
    for (QAbstractButton* pos :
         {static_cast<QAbstractButton*>(m_posText), static_cast<QAbstractButton*>(m_posIcon)})
        connect(pos, &QAbstractButton::clicked, this, &WorkspaceTopBar::posChosen);
    for (QAbstractButton* ai : {static_cast<QAbstractButton*>(m_aiText), static_cast<QAbstractButton*>(m_aiIcon)})
        connect(ai, &QAbstractButton::clicked, this, &WorkspaceTopBar::aiChosen);
    for (QWidget* button : {static_cast<QWidget*>(m_posText), static_cast<QWidget*>(m_aiText),
                            static_cast<QWidget*>(m_posIcon), static_cast<QWidget*>(m_aiIcon)})
        m_layout->addWidget(button);

    // The shortcuts and the names, at the right end of the bar.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("shortcutRow"));
    m_rowLayout = new QHBoxLayout(row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    const QList<WorkspaceModules::TopShortcut>& shortcuts = WorkspaceModules::topShortcuts();
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        const WorkspaceModules::TopShortcut& shortcut = shortcuts.at(i);
        QPushButton* text = barTextButton(WorkspaceIcons::icon(shortcut.icon, accent), shortcut.label,
                                          QStringLiteral("shortcut%1").arg(i), row);
        QToolButton* icon = WorkspaceTopBar::iconButton(WorkspaceIcons::icon(shortcut.icon, accent), shortcut.label,
                                          QStringLiteral("shortcutIcon%1").arg(i), row);
        // The lambda keeps its own copy of the position, since i is gone by the time of a click.
        // The third shortcut emits shortcutChosen(2) from either of its forms.
        const int index = int(i);
        for (QAbstractButton* button : {static_cast<QAbstractButton*>(text), static_cast<QAbstractButton*>(icon)})
            connect(button, &QAbstractButton::clicked, this, [this, index] { emit shortcutChosen(index); });
        m_rowLayout->addWidget(text);
        m_rowLayout->addWidget(icon);
        // The two lists run in parallel: the same index must mean the same shortcut in both, as
        // widthBesideTexts() relies on it.
        m_shortcutTexts.append(text);
        m_shortcutIcons.append(icon);
    }
    // widthBesideTexts() adds the same namesGap, so a change to this gap must be made there too.
    m_rowLayout->addSpacing(namesGap);

    m_names = new QWidget(row);
    m_names->setObjectName(QStringLiteral("sessionNames"));
    auto* namesLayout = new QVBoxLayout(m_names);
    namesLayout->setContentsMargins(0, 0, 4, 0);
    namesLayout->setSpacing(0);
    // An empty description falls back to company().
    auto* company = new WorkspaceElidedLabel(
        session.companyDescription().isEmpty() ? session.company() : session.companyDescription(), m_names);
    company->setObjectName(QStringLiteral("companyName"));
    company->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont companyFont = company->font();
    companyFont.setWeight(QFont::DemiBold);
    company->setFont(companyFont);
    auto* user = new WorkspaceElidedLabel(session.user(), m_names);
    user->setObjectName(QStringLiteral("userName"));
    user->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont userFont = user->font();
    userFont.setPointSizeF(userFont.pointSizeF() * 0.85);
    user->setFont(userFont);
    QPalette userPalette = user->palette();
    userPalette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    user->setPalette(userPalette);
    namesLayout->addWidget(company);
    namesLayout->addWidget(user);
    m_names->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_rowLayout->addWidget(m_names);
    m_layout->addWidget(row);

    m_refresh = WorkspaceTopBar::iconButton(WorkspaceIcons::icon(WorkspaceIcon::Refresh, plain), QStringLiteral("Atualizar"),
                              QStringLiteral("refreshButton"), this);
    connect(m_refresh, &QToolButton::clicked, this, &WorkspaceTopBar::refreshChosen);
    m_layout->addWidget(m_refresh);

    m_leave = barTextButton(NorvaneIcons::logout(accent), QStringLiteral("Sair"), QStringLiteral("leaveButton"),
                            this);
    connect(m_leave, &QPushButton::clicked, this, &WorkspaceTopBar::logoutChosen);
    m_layout->addWidget(m_leave);

    // Comes last because arrange() reads the title, the names and the buttons created above.
    arrange();
}

// The first shortcut speaks for the rest, since arrange() gives them the same form. isHidden()
// reports what was set on the button itself, so the answer holds even before the window is on
// screen. Without shortcuts it is false.
bool WorkspaceTopBar::shortcutLabelsShown() const {
    return !m_shortcutTexts.isEmpty() && !m_shortcutTexts.first()->isHidden();
}

void WorkspaceTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool WorkspaceTopBar::event(QEvent* event) {
    // A new title (or any other change of size) may leave the names more or less room.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

// Sums size hints, not current widths, so arrange() can ask about a form that is hidden now. The
// result does not depend on which form is showing, which keeps the choice from flipping back and
// forth.
int WorkspaceTopBar::widthBesideTexts(bool textButtons, bool labels) const {
    const QMargins margins = m_layout->contentsMargins();
    // Title, "TPV", "IA", the shortcut row, refresh and "Sair", side by side.
    int width = margins.left() + margins.right() + 5 * m_layout->spacing();
    const QList<QWidget*> fixed{textButtons ? static_cast<QWidget*>(m_posText) : m_posIcon,
                                textButtons ? static_cast<QWidget*>(m_aiText) : m_aiIcon, m_refresh, m_leave};
    for (QWidget* control : fixed)
        width += control->sizeHint().width();
    // In the row: the shortcuts, a gap of 12 px and the names.
    for (qsizetype i = 0; i < m_shortcutTexts.size(); ++i) {
        QWidget* shortcut = labels ? static_cast<QWidget*>(m_shortcutTexts.at(i)) : m_shortcutIcons.at(i);
        width += shortcut->sizeHint().width() + m_rowLayout->spacing();
    }
    return width + namesGap;
}

void WorkspaceTopBar::arrange() {
    // "TPV" and "IA" follow the window's width, the shortcuts the room left in the bar.
    const bool textButtons = window()->width() >= WorkspaceScreen::textButtonsWidth;
    // Labels are shown only if the title and the names could still have comfortableTextWidth each.
    // The test uses the labelled width even when icons are showing.
    const bool labels = width() >= widthBesideTexts(textButtons, true) + 2 * comfortableTextWidth;
    m_posText->setVisible(textButtons);
    m_aiText->setVisible(textButtons);
    m_posIcon->setVisible(!textButtons);
    m_aiIcon->setVisible(!textButtons);
    for (QPushButton* text : std::as_const(m_shortcutTexts))
        text->setVisible(labels);
    for (QToolButton* icon : std::as_const(m_shortcutIcons))
        icon->setVisible(!labels);
    // The title and the names share what is left. The title stands whole while that
    // leaves the names their whole width, or at least namesFloor; else the two are cut
    // alike.
    const int free = width() - widthBesideTexts(textButtons, labels);
    const int title = m_title->sizeHint().width();
    // The extra 4 is the right margin of the names' layout, so maxNameWidth limits the text alone.
    const int wanted = std::min(m_names->sizeHint().width(), maxNameWidth + 4);
    // With free 300, title 150 and wanted 100, the names are offered 150 and cut to 100 below.
    // With free 200, title 190, wanted 120 and a floor above 10, only 10 would be left, so the
    // names get 200 / 2 = 100 and the title the other 100. The max() lets a title shorter than
    // half give its spare width to the names.
    int names = free - title >= std::min(wanted, namesFloor) ? free - title : std::max(free / 2, free - title);
    // The names never take the title's minimum width. The inner max() keeps the upper bound at 0
    // or more, because std::clamp needs a high bound no lower than the low one.
    names = std::clamp(std::min(names, wanted), 0, std::max(0, free - m_title->minimumSizeHint().width()));
    // A new fixed width causes another layout request, which returns here through event();
    // skipping an unchanged width ends that cycle. The minimum is compared too, since the width
    // may already match without having been fixed. The title, having the stretch, takes the rest.
    if (m_names->width() != names || m_names->minimumWidth() != names)
        m_names->setFixedWidth(names);
}
