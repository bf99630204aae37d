#include "services/erp/erp_current_account.h"

namespace ErpCurrentAccount {

Dates defaultDates(const QDate& today) {
    return Dates{today.addDays(-90).toString(QStringLiteral("yyyy-MM-dd")),
                 today.toString(QStringLiteral("yyyy-MM-dd"))};
}

Row listFields(const QString& customer, const Dates& dates, const QString& currency, const QString& address) {
    return Row{{QStringLiteral("Entidade"), customer},
               {QStringLiteral("Data_Inicio"), dates.start},
               {QStringLiteral("Data_Fim"), dates.end},
               {QStringLiteral("Moeda"), currency},
               {QStringLiteral("Morada"), address}};
}

}  // namespace ErpCurrentAccount
