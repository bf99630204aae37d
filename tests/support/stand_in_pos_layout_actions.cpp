#include "stand_in_pos_layout_actions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"

namespace {

QString attribute(const QString& value) {
    QString escaped = value;
    escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
    return u'"' + escaped + u'"';
}

QString layoutXml() {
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
            xml += QStringLiteral("<Produto Codigo_Produto=%1 Descricao_Produto=%2 Imagem=\"\"/>")
                       .arg(attribute(article.value(u"Referencia")), attribute(article.value(u"Descricao")));
        }
        xml += QStringLiteral("</Codigo_Familia>");
    }
    return xml + QStringLiteral("</Familias>");
}

}  // namespace

void installPosLayoutActions(StandInBackOffice& backOffice) {
    backOffice.setMobHandler(QStringLiteral("POS.XML"), [](const StandInBackOffice::MobCall&) {
        return ScriptedReply::resultXml(layoutXml());
    });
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
