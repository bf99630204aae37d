/*
 * Builds the POS session record from a login session: some fields come from the session's own
 * accessors, the others from its access row through accessField. The address is set last, through
 * setPosAddress.
 */
#include "pos/models/global_data.h"

#include <initializer_list>

#include "services/norvane_session.h"
#include "services/row.h"
#include "services/transport/service_address.h"

namespace {

QString accessField(const Row& row, std::initializer_list<QStringView> keys) {
    for (const QStringView key : keys) {
        // A key that is there but blank does not end the search: with "POS" blank and "TPV"
        // holding " 1 ", posFlag becomes "1".
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty()) {
            return value;
        }
    }
    return {};
}

}  // namespace

// Set the address through here, since assigning apiUrl alone would leave endpoint on the former
// address.
void setPosAddress(GlobalData& data, const QString& address) {
    data.apiUrl = address;
    data.endpoint = ServiceAddress::ofText(address);
}

GlobalData posDataFromSession(const NorvaneSession& session, const QUrl& address) {
    const Row& access = session.values();
    GlobalData data;
    data.companyCode = session.company();
    data.sessionId = session.sessionId();
    data.languageCode = session.languageCode();
    data.companyCountry = accessField(access, {u"Pais"});
    data.userName = session.user();
    data.userLevel = accessField(access, {u"Nivel"});
    data.companyName = session.companyDescription();
    data.imageBasePath = accessField(access, {u"Caminho"});
    data.headerText = accessField(access, {u"Cabecalho", u"Cabeçalho", u"Empresa_Cabecalho"});
    data.posFlag = accessField(access, {u"POS", u"Pos", u"TPV", u"Tpv"});
    data.sellerCode = accessField(access, {u"Vendedor", u"Vendeddor"});
    setPosAddress(data, address.toString());
    return data;
}
