#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The address text of the map panels and the page that shows it.
namespace EntityMapUtils {

// Trims every part, leaves out the empty ones and those equal (ignoring case) to a part
// already taken, and joins the others in their order with ", ".
QString buildEntityMapAddress(const QStringList& parts);

// https://<maps host>/maps?q=<address trimmed>&output=embed, the query encoded as URL
// query components. The host is NorvaneConfig::mapsHost().
QUrl entityGoogleMapsUri(const QString& address);

// The text with "&", "<", ">", '"', "'" and "/" as character references.
QString escapeHtml(const QString& text);

// The page of the map view: one full-size frame on entityGoogleMapsUri(address).
QString entityMapHtml(const QString& address);

}  // namespace EntityMapUtils
