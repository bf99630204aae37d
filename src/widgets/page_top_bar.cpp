/*
 * Assembles the bar from a back button and a heading, both owned by the bar through Qt parenting.
 * No click is connected here: the caller gets the button through `back`, which must not be null,
 * and connects it.
 */
#include "widgets/page_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

#include "widgets/workspace_icons.h"
#include "widgets/norvane_theme.h"

QWidget* PageTopBar::build(const QString& backToolTip, const QString& title, QToolButton** back,
                           QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("posTopBar"));
    // A plain child widget does not paint its palette's Window colour unless it fills its
    // background.
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, NorvaneTheme::topBar());
    bar->setPalette(barPalette);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 16, 8);
    auto* button = new QToolButton(bar);
    button->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Back, NorvaneTheme::onSurface()));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(backToolTip);
    button->setAccessibleName(backToolTip);
    button->setCursor(Qt::PointingHandCursor);
    barLayout->addWidget(button);
    auto* heading = NorvaneTheme::heading(title, 1.25, bar);
    heading->setObjectName(QStringLiteral("pageTitle"));
    // The stretch of 1 gives the heading the spare width, so the button stays at the left.
    barLayout->addWidget(heading, 1);
    *back = button;
    return bar;
}
