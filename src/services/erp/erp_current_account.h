#pragma once

#include <QDate>
#include <QString>

#include "services/row.h"

// The current-account module with the back office: the fields of its list and the
// dates it starts with.
namespace ErpCurrentAccount {

struct Dates {
    QString start;  // "yyyy-MM-dd"
    QString end;
};

// From 90 days before `today` to `today`.
Dates defaultDates(const QDate& today);

Row listFields(const QString& customer, const Dates& dates, const QString& currency, const QString& address);

}  // namespace ErpCurrentAccount
