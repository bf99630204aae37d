#include "screens/workspace_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

WorkspaceScreen::WorkspaceScreen(NorvaneService* service, NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_service(service), m_session(std::move(session)) {
    setObjectName(QStringLiteral("workspaceScreen"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("workspaceTopBar"));
    topBar->setAutoFillBackground(true);
    QPalette barPalette = topBar->palette();
    barPalette.setColor(QPalette::Window, NorvaneTheme::topBar());
    topBar->setPalette(barPalette);
    auto* bar = new QHBoxLayout(topBar);
    bar->setContentsMargins(16, 8, 8, 8);

    auto* company = NorvaneTheme::heading(
        m_session.companyDescription().isEmpty() ? m_session.company() : m_session.companyDescription(), 1.3,
        topBar);
    company->setObjectName(QStringLiteral("companyName"));
    bar->addWidget(company);
    bar->addStretch(1);

    auto* user = new QLabel(m_session.user(), topBar);
    user->setObjectName(QStringLiteral("userName"));
    user->setTextFormat(Qt::PlainText);
    bar->addWidget(user);

    auto* leave =
        new QPushButton(NorvaneIcons::logout(NorvaneTheme::primary()), QStringLiteral("Sair"), topBar);
    leave->setObjectName(QStringLiteral("leaveButton"));
    leave->setProperty("variant", QStringLiteral("text"));
    connect(leave, &QPushButton::clicked, this, [this] { PageStack::closePage(this); });
    bar->addWidget(leave);
    layout->addWidget(topBar);

    layout->addStretch(1);
}
