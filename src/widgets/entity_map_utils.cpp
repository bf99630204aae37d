/*
 * Turns address parts into one line of text, that text into a maps link, and the link into a small
 * HTML page with a frame on it. The steps build on each other: entityMapHtml() takes its link from
 * entityGoogleMapsUri() and escapes it before it goes into the markup.
 */
#include "widgets/entity_map_utils.h"

#include "services/base/norvane_config.h"
#include "services/document_print.h"

namespace EntityMapUtils {

QString buildEntityMapAddress(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts) {
        const QString text = part.trimmed();
        // The first spelling wins: "Rua A", " rua a ", "" and "Porto" give "Rua A, Porto".
        if (text.isEmpty() || kept.contains(text, Qt::CaseInsensitive))
            continue;
        kept.append(text);
    }
    return kept.join(QStringLiteral(", "));
}

QUrl entityGoogleMapsUri(const QString& address) {
    QUrl uri;
    uri.setScheme(QStringLiteral("https"));
    uri.setAuthority(NorvaneConfig::mapsHost());
    uri.setPath(QStringLiteral("/maps"));
    // The query arrives already encoded, and strict mode keeps Qt from correcting it a second
    // time.
    uri.setQuery(DocumentPrint::encodeQuery({{QStringLiteral("q"), address.trimmed()},
                                             {QStringLiteral("output"), QStringLiteral("embed")}}),
                 QUrl::StrictMode);
    return uri;
}

// Works in one pass over the source, so the "&" of a reference just written is not escaped again.
QString escapeHtml(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        switch (ch.unicode()) {
            case u'&':
                escaped += QStringLiteral("&amp;");
                break;
            case u'<':
                escaped += QStringLiteral("&lt;");
                break;
            case u'>':
                escaped += QStringLiteral("&gt;");
                break;
            case u'"':
                escaped += QStringLiteral("&quot;");
                break;
            case u'\'':
                escaped += QStringLiteral("&#39;");
                break;
            case u'/':
                escaped += QStringLiteral("&#47;");
                break;
            default:
                escaped += ch;
        }
    }
    return escaped;
}

QString entityMapHtml(const QString& address) {
    // The link is escaped for the src attribute, where the "&" before "output" becomes "&amp;". It
    // must go in with a single arg() call: a second one would take encoded bytes such as "%20" for
    // place markers.
    const QString source = escapeHtml(entityGoogleMapsUri(address).toString(QUrl::FullyEncoded));
    return QStringLiteral(
               "<!DOCTYPE html><html><head>"
               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
               "</head><body style=\"margin:0\">"
               "<iframe title=\"Morada da entidade\" src=\"%1\" "
               "style=\"border:0;width:100%;height:100vh\"></iframe>"
               "</body></html>")
        .arg(source);
}

}  // namespace EntityMapUtils
