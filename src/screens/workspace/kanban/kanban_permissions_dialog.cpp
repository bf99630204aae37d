/*
 * Shows a busy page while one coroutine reads a user's permissions on a card, then switches the
 * stacked widget to a list, an empty notice or an error. The constructor starts the request
 * itself, so callers only have to show the dialog. Success and failure both end by clearing
 * m_loading and emitting loaded(), unless the dialog was destroyed during the wait.
 */
#include "screens/workspace/kanban/kanban_permissions_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "services/kanban/kanban_service.h"
#include "services/norvane_error_text.h"

KanbanPermissionsDialog::KanbanPermissionsDialog(std::shared_ptr<KanbanService> service, QString cardId, QString user,
                                                 QWidget* parent)
    : QDialog(parent), m_service(std::move(service)), m_cardId(std::move(cardId)), m_user(std::move(user)) {
    setObjectName(QStringLiteral("kanbanPermissions"));
    setWindowTitle(QStringLiteral("Permissões · ") + m_user);
    setFixedWidth(580);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Permissões · ") + m_user, this);
    title->setObjectName(QStringLiteral("permissionsTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_content = new QStackedWidget(this);
    auto* busy = new QProgressBar(m_content);
    // An equal minimum and maximum makes the bar an indeterminate busy indicator.
    busy->setRange(0, 0);
    busy->setFixedHeight(80);
    m_content->addWidget(busy);
    layout->addWidget(m_content, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("permissionsClose"));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Comes last because the coroutine starts running at once and its result pages need m_content.
    // Dropping the returned task does not cancel it.
    request();
}

void KanbanPermissionsDialog::showError(const QString& text) {
    auto* label = new QLabel(text, m_content);
    label->setObjectName(QStringLiteral("permissionsError"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_content->addWidget(label);
    m_content->setCurrentWidget(label);
}

void KanbanPermissionsDialog::showRow(const Row& row) {
    // An empty row gets its own message, since a list made only of crosses would read as
    // permissions that were denied.
    if (row.isEmpty()) {
        auto* label = new QLabel(QStringLiteral("A procedure oficial não devolveu permissões para este utilizador."),
                                 m_content);
        label->setObjectName(QStringLiteral("permissionsNone"));
        label->setWordWrap(true);
        m_content->addWidget(label);
        m_content->setCurrentWidget(label);
        return;
    }
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("permissionsList"));
    scroll->setWidgetResizable(true);
    auto* lines = new QWidget(scroll);
    auto* grid = new QGridLayout(lines);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(0, 1);
    int line = 0;
    for (const auto& [key, caption] : KanbanService::permissions()) {
        // Only "1" or "true" in any letter case grants: "True" gets a check mark, while "0", "yes"
        // or an empty text gets a cross.
        const QString value = row.value(key).toLower();
        const bool allowed = value == u"1" || value == u"true";
        grid->addWidget(new QLabel(caption, lines), line, 0);
        auto* mark = new QLabel(allowed ? QStringLiteral("✔") : QStringLiteral("✘"), lines);
        mark->setObjectName(QStringLiteral("permission-") + key);
        mark->setProperty("allowed", allowed);
        mark->setStyleSheet(allowed ? QStringLiteral("color:#2E7D32;") : QStringLiteral("color:#C62828;"));
        grid->addWidget(mark, line, 1, Qt::AlignRight);
        ++line;
    }
    // After the loop, line is the index just below the last permission; stretching that empty row
    // takes up spare height and keeps the entries together at the top.
    grid->setRowStretch(line, 1);
    scroll->setWidget(lines);
    m_content->addWidget(scroll);
    m_content->setCurrentWidget(scroll);
    // As tall as the list wants up to 560 px, but never taller than the screen leaves
    // room for: the list scrolls and "Fechar" stays in sight.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // An available height of 600 leaves 520, which is used as it is; 1000 leaves 920 and is capped
    // at 560. The result never drops below 240.
    const int room = screen ? screen->availableGeometry().height() - 80 : 560;
    resize(width(), std::max(240, std::min(560, room)));
}

QCoro::Task<void> KanbanPermissionsDialog::request() {
    QPointer<KanbanPermissionsDialog> self(this);
    // This local copy keeps the service alive across the wait even if the dialog, and with it
    // m_service, is destroyed.
    const std::shared_ptr<KanbanService> service = m_service;
    try {
        QCoro::Task<Row> reading = service->permissions(m_cardId, m_user);
        const Row row = co_await reading;
        // The dialog may have been deleted while the coroutine was suspended, so no member may be
        // touched before this check.
        if (!self)
            co_return;
        showRow(row);
    } catch (...) {
        // The failure can also arrive after the dialog is gone, so the handler needs the same
        // check.
        if (!self)
            co_return;
        showError(NorvaneErrorText::forDisplay(std::current_exception()));
    }
    // The result or error page is already current here, so a slot on loaded() sees the final
    // content and isLoading() returning false.
    m_loading = false;
    emit loaded();
}
