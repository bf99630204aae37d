/*
 * Answers a till's layout and catalogue calls with fixed articles and serves the pictures they
 * refer to, along with replies that differ in type, size, redirect or timing. The install function
 * registers two action handlers and one GET handler, which hands the bare file name to imageReply.
 * The handlers ask the back office for its address when they run, so they can be installed before
 * it listens. The pictures are drawn once and shared by the GET handler and PosLayoutImages::png,
 * so a test can compare the served bytes with them.
 */
#include "stand_in_pos_layout_images.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QUrl>
#include <utility>

#include "stand_in_back_office.h"

namespace {

using MobCall = StandInBackOffice::MobCall;
using GetReply = StandInBackOffice::GetReply;

// In bytes: exact.png has this size and oversize.png one byte more, so the two replies stand on
// either side of it.
constexpr qint64 kImageLimit = 10485760;

// The ampersand must go first: replaced last, it would turn the "&lt;" made from "<" into
// "&amp;lt;". Attribute values pass through here twice, so "Sumo & Co" is "Sumo &amp;amp; Co" in
// the finished layout and each parse undoes one level.
QString escaped(QString text) {
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    text.replace(u'"', QStringLiteral("&quot;"));
    return text;
}

// The three texts go into one arg() call, which fills the places in a single pass, so a percent
// sign in an encoded image address is not taken for a place marker.
QString product(const QString& code, const QString& description, const QString& image) {
    return QStringLiteral("<Produto Codigo_Produto=\"%1\" Descricao_Produto=\"%2\" Imagem=\"%3\" />")
        .arg(escaped(code), escaped(description), escaped(image));
}

// Only attribute values are escaped here; the tags stay bare until the layout handler escapes the
// whole text.
QString familiesXml(const QString& sumoImage) {
    return QStringLiteral("<Familias><Codigo_Familia Codigo=\"1\" Descricao=\"Bebidas\">") +
           product(QStringLiteral("101"), QStringLiteral("Café"), QStringLiteral("img\\cafe.png")) +
           product(QStringLiteral("102"), QStringLiteral("Água"), QString()) +
           product(QStringLiteral("103"), QStringLiteral("Sumo & Co"), sumoImage) +
           QStringLiteral("</Codigo_Familia><Codigo_Familia Codigo=\"2\" Descricao=\"Comida\">") +
           product(QStringLiteral("201"), QStringLiteral("Tosta"), QStringLiteral("img/tosta.png")) +
           product(QStringLiteral("202"), QStringLiteral("Bolo"), QStringLiteral("  ")) +
           QStringLiteral("</Codigo_Familia><Codigo_Familia Descricao=\"Sobremesas\">") +
           product(QStringLiteral("301"), QStringLiteral("Gelado"), QStringLiteral("/img/gelado.png")) +
           QStringLiteral("</Codigo_Familia></Familias>");
}

// The buffer writes straight into `bytes`, which is declared first so that it outlives the buffer.
QByteArray drawPng(QColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Filled at the first call and kept until the program ends, so the returned reference stays valid.
const QHash<QString, QByteArray>& images() {
    static const QHash<QString, QByteArray> drawn = {
        {QStringLiteral("cafe.png"), drawPng(QColor(0x6f, 0x4e, 0x37))},
        {QStringLiteral("agua.png"), drawPng(QColor(0x40, 0xa0, 0xe0))},
        {QStringLiteral("sumo.png"), drawPng(QColor(0xff, 0xa5, 0x00))},
        {QStringLiteral("tosta.png"), drawPng(QColor(0xd2, 0xb4, 0x8c))},
        {QStringLiteral("gelado.png"), drawPng(QColor(0xff, 0xc0, 0xcb))},
    };
    return drawn;
}

GetReply pngReply(const QByteArray& body) {
    GetReply reply;
    reply.contentType = QByteArrayLiteral("image/png");
    reply.body = body;
    return reply;
}

// Drawn pictures are tried first, then the special names; whatever is left, "missing.png" and an
// empty name included, falls through to the 404.
GetReply imageReply(const StandInBackOffice& server, const QString& name) {
    if (images().contains(name))
        return pngReply(images().value(name));
    // The body is no readable picture, so this reply tests the content type alone.
    if (name == u"upper.png") {
        GetReply reply = pngReply(QByteArrayLiteral("x"));
        reply.contentType = QByteArrayLiteral("IMAGE/PNG");
        return reply;
    }
    if (name == u"page.html") {
        GetReply reply;
        reply.contentType = QByteArrayLiteral("text/html; charset=utf-8");
        reply.body = QByteArrayLiteral("<html><body>not an image</body></html>");
        return reply;
    }
    if (name == u"to-http.png" || name == u"to-https.png") {
        QUrl location = server.url(QStringLiteral("/img/cafe.png"));
        // Only the scheme changes: host, port and path stay those of the server's own address.
        if (name == u"to-http.png")
            location.setScheme(QStringLiteral("http"));
        GetReply reply;
        reply.status = 302;
        reply.contentType = QByteArrayLiteral("text/html");
        reply.extraHeaders = {QByteArrayLiteral("Location: ") + location.toEncoded()};
        return reply;
    }
    // Built anew for each request from one repeated letter; the bytes are not a picture, only
    // their number counts.
    if (name == u"exact.png" || name == u"oversize.png")
        return pngReply(QByteArray(name == u"exact.png" ? kImageLimit : kImageLimit + 1, 'p'));
    if (name == u"silent.png") {
        // The body is a complete picture, so nothing but the delay keeps a client from using it.
        GetReply reply = pngReply(images().value(QStringLiteral("cafe.png")));
        reply.delayMs = 3600 * 1000;
        return reply;
    }
    GetReply missing;
    missing.status = 404;
    missing.contentType = QByteArrayLiteral("text/plain");
    missing.body = QByteArrayLiteral("not found");
    return missing;
}

}  // namespace

namespace PosLayoutImages {

// Empty for a name without a drawn picture, which includes served ones such as "upper.png".
QByteArray png(const QString& name) { return images().value(name); }

}  // namespace PosLayoutImages

void installPosLayoutImageActions(StandInBackOffice& backOffice) {
    const StandInBackOffice* const server = &backOffice;
    backOffice.setMobHandler(QStringLiteral("POS.XML"), [server](const MobCall&) {
        QUrl sumo = server->url(QStringLiteral("/img/sumo.png"));
        sumo.setScheme(QStringLiteral("http"));
        // The wrapper stays plain and the families are escaped, so they arrive as the text of
        // XML_Familias and not as child elements.
        const QString layout = QStringLiteral("<S_POS_XML><Versao>1</Versao><XML_Familias>") +
                               escaped(familiesXml(QString::fromUtf8(sumo.toEncoded()))) +
                               QStringLiteral("</XML_Familias></S_POS_XML>");
        return ScriptedReply::resultXml(layout);
    });
    backOffice.setMobHandler(QStringLiteral("POS.Catalog"), [](const MobCall&) {
        auto row = [](const QString& reference, const QString& description, const QString& image) {
            return Row{{QStringLiteral("Referencia"), reference},
                       {QStringLiteral("Descricao"), description},
                       {QStringLiteral("Imagem"), image}};
        };
        return ScriptedReply::withRows(
            {row(QStringLiteral("101"), QStringLiteral("Café"), QStringLiteral("img/outro.png")),
             row(QStringLiteral("102"), QStringLiteral("Água"), QStringLiteral("img/agua.png")),
             row(QStringLiteral("202"), QStringLiteral("Bolo"), QString())},
            QStringLiteral("Table"));
    });
    backOffice.setGetHandler(QStringLiteral("/img/"), [server](const QByteArray& target) {
        // A query is cut off before the name is taken: "/img/cafe.png?v=1" gives "cafe.png".
        const QString path = QString::fromUtf8(target).section(u'?', 0, 0);
        return imageReply(*server, path.mid(QStringLiteral("/img/").size()));
    });
}
