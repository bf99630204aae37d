/*
 * Serves the article layout of the point of sale as XML, the catalogue as rows, and a drawn PNG
 * for each article. All three read the demo articles at the time of the request. The layout groups
 * them by family and points each one to an address under /menu/, where the picture handler takes
 * the reference back out of the file name and paints a plate in the family's colour.
 */
#include "stand_in_pos_layout_actions.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>

#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"

namespace {

// The ampersand is replaced first; done later, it would escape the entities just written and turn
// "&lt;" into "&amp;lt;". The surrounding quotes are part of the result, so the templates below
// have none.
QString attribute(const QString& value) {
    QString escaped = value;
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    return u'"' + escaped + u'"';
}

// The picture of an article: a round plate in its family's colour.
QByteArray articlePng(const QString& reference) {
    static const QList<QColor> colours{QColor(0x8d, 0x5b, 0x3e), QColor(0x3f, 0x9c, 0xd8), QColor(0xe0, 0x8a, 0x2c),
                                       QColor(0xc9, 0x5f, 0x86)};
    const QList<Row> articles = PosDemoData::articles();
    QStringList families;
    int family = 0;
    for (const Row& article : articles) {
        // Families are indexed by first appearance, the same order that layoutXml numbers from 1.
        if (!families.contains(article.value(u"Familia")))
            families.append(article.value(u"Familia"));
        if (article.value(u"Referencia") == reference)
            family = int(families.indexOf(article.value(u"Familia")));
    }
    QImage image(64, 64, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the corners around the plate must be cleared first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colours repeat when families outnumber them: with four colours, the fifth family, index
    // 4, takes the first again.
    painter.setBrush(colours.at(family % colours.size()));
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    // The painter must let go of the image before it is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Collects the families first and then walks the articles once per family, so a family whose
// articles are scattered over the list still becomes one group.
QString layoutXml(const StandInBackOffice& server) {
    const QList<Row> articles = PosDemoData::articles();
    QStringList families;
    for (const Row& article : articles) {
        if (!families.contains(article.value(u"Familia")))
            families.append(article.value(u"Familia"));
    }
    QString xml = QStringLiteral("<Familias>");
    for (int i = 0; i < families.size(); ++i) {
        xml += QStringLiteral("<Codigo_Familia Codigo=%1 Descricao=%2>")
                   .arg(attribute(QString::number(i + 1)), attribute(families.at(i)));
        for (const Row& article : articles) {
            if (article.value(u"Familia") != families.at(i))
                continue;
            const QString reference = article.value(u"Referencia");
            // The texts go in through one arg() call, which replaces all places in a single pass;
            // with chained calls a "%2" inside a description would be taken for a place.
            xml += QStringLiteral("<Produto Codigo_Produto=%1 Descricao_Produto=%2 Imagem=%3/>")
                       .arg(attribute(reference), attribute(article.value(u"Descricao")),
                            attribute(server.url(QStringLiteral("/menu/%1.png").arg(reference)).toString()));
        }
        xml += QStringLiteral("</Codigo_Familia>");
    }
    return xml + QStringLiteral("</Familias>");
}

}  // namespace

void installPosLayoutActions(StandInBackOffice& backOffice) {
    const StandInBackOffice* server = &backOffice;
    backOffice.setMobHandler(QStringLiteral("POS.XML"), [server](const StandInBackOffice::MobCall&) {
        return ScriptedReply::resultXml(layoutXml(*server));
    });
    backOffice.setGetHandler(QStringLiteral("/menu/"), [](const QByteArray& target) {
        // Takes the last part of the path and drops the query: "/menu/CAF001.png?v=2" gives
        // "CAF001.png", and the next line CAF001. A name without the ending gives an empty
        // reference.
        const QString name = QString::fromUtf8(target).section(u'/', -1).section(u'?', 0, 0);
        const QString reference = name.endsWith(QStringLiteral(".png")) ? name.chopped(4) : QString();
        StandInBackOffice::GetReply reply;
        bool known = false;
        for (const Row& article : PosDemoData::articles())
            known = known || article.value(u"Referencia") == reference;
        // Tested before drawing, because articlePng paints an unknown reference in the first
        // colour instead of failing.
        if (!known) {
            reply.status = 404;
            return reply;
        }
        reply.contentType = QByteArrayLiteral("image/png");
        reply.body = articlePng(reference);
        return reply;
    });
    // The picture here is a relative path, unlike the full server address in the layout.
    backOffice.setMobHandler(QStringLiteral("POS.Catalog"), [](const StandInBackOffice::MobCall&) {
        QList<Row> rows;
        for (const Row& article : PosDemoData::articles()) {
            rows.append(Row{
                {QStringLiteral("Referencia"), article.value(u"Referencia")},
                {QStringLiteral("Descricao"), article.value(u"Descricao")},
                {QStringLiteral("Imagem"), QStringLiteral("img/%1.png").arg(article.value(u"Referencia"))}});
        }
        return ScriptedReply::withRows(rows);
    });
}
