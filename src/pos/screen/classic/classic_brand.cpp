/*
 * Looks for brand names within the lower-cased server address; with both present, the first test,
 * corvenly, wins.
 */
#include "pos/screen/classic/classic_brand.h"

ClassicBrand classicBrandForServer(const QString& server) {
    const QString address = server.trimmed().toLower();
    if (address.contains(u"corvenly"))
        return ClassicBrand::corvenly;
    if (address.contains(u"dalvix"))
        return ClassicBrand::dalvix;
    return ClassicBrand::trelmo;
}
