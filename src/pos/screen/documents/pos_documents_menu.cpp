/*
 * Makes a tool button with a menu of two entries, each of which creates its screen when chosen and
 * shows it over the given page. The page is held weakly and the data is copied into each entry's
 * handler, so the button may outlive the page and needs nothing from its caller later.
 */
#include "pos/screen/documents/pos_documents_menu.h"

#include <QMenu>
#include <QToolButton>

#include "pos/screen/documents/pos_history_screen.h"
#include "pos/screen/documents/pos_report_screen.h"
#include "pos/services/texts/pos_text.h"
#include "widgets/page_stack.h"
#include "widgets/workspace_icons.h"

QToolButton* PosDocumentsMenu::button(QWidget* page, GlobalData data, QWidget* parent) {
    const PosText texts = PosText::of();
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("posDocuments"));
    button->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Receipt));
    button->setText(QStringLiteral("Documentos"));
    button->setToolTip(QStringLiteral("Documentos"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // A press opens the menu at once; the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    // Becomes null when the page is deleted; both handlers then do nothing and create no screen.
    QPointer<QWidget> owner(page);
    QAction* history = menu->addAction(texts.ui(QStringLiteral("history")), button, [owner, data] {
        if (owner)
            PageStack::show(owner, new PosHistoryScreen(data));
    });
    history->setObjectName(QStringLiteral("posHistory"));
    QAction* reports = menu->addAction(texts.ui(QStringLiteral("reports")), button, [owner, data] {
        if (owner)
            PageStack::show(owner, new PosReportScreen(data));
    });
    reports->setObjectName(QStringLiteral("posReports"));
    button->setMenu(menu);
    return button;
}
