#include "screens/workspace/workspace_current_account_page.h"

#include <QLabel>

#include "screens/workspace/workspace_page_host.h"
#include "services/clock.h"

WorkspaceCurrentAccountPage::WorkspaceCurrentAccountPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent), m_dates(ErpCurrentAccount::defaultDates(Clock::currentDateTime().date())) {}

WorkspaceFilterBar WorkspaceCurrentAccountPage::filterBar(int, const QString&) {
    // The current-account filter (customer, address, currency, dates) belongs to the
    // finance module; without it no customer can be chosen and the list stays empty.
    WorkspaceFilterBar bar;
    bar.widget = WorkspaceFilterBar::paper(
        WorkspaceFilterBar::note(QStringLiteral("A conta corrente ainda não está disponível.")));
    bar.widget->setObjectName(QStringLiteral("accountFilterPanel"));
    return bar;
}

void WorkspaceCurrentAccountPage::prepare(int) {
    if (m_dates.start.trimmed().isEmpty() || m_dates.end.trimmed().isEmpty())
        m_dates = ErpCurrentAccount::defaultDates(Clock::currentDateTime().date());
    // The account currencies and customers are loaded by the current-account filter of
    // the finance module. The results start empty; the list loads when the user searches.
    host().clearList();
}

Row WorkspaceCurrentAccountPage::listFields(int) const {
    return ErpCurrentAccount::listFields(m_customer, m_dates, m_currency, m_address);
}

bool WorkspaceCurrentAccountPage::readyToLoad() const {
    return !m_customer.trimmed().isEmpty() && !m_address.trimmed().isEmpty() && !m_loadingAddresses;
}
