#pragma once

#include <QString>

#include "screens/workspace/workspace_module_page.h"
#include "services/erp/erp_current_account.h"

// The current-account module: its filter (customer, address, currency and dates) and
// the fields its list sends. The filter panel of the finance module plugs in here; until
// it exists no customer can be chosen and the results stay empty.
class WorkspaceCurrentAccountPage : public WorkspaceModulePage {
    Q_OBJECT

public:
    explicit WorkspaceCurrentAccountPage(WorkspacePageHost& host, QObject* parent = nullptr);

    WorkspaceFilterBar filterBar(int module, const QString& moduleLabel) override;
    void prepare(int module) override;
    Row listFields(int module) const override;

    // The text the list is loaded for (the customer) and whether a load may be sent.
    QString customer() const { return m_customer; }
    bool readyToLoad() const;

private:
    QString m_customer;
    ErpCurrentAccount::Dates m_dates;
    QString m_currency = QStringLiteral("EUR");
    QString m_address = QStringLiteral("%");
    bool m_loadingAddresses = false;
};
