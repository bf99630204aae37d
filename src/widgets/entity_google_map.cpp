#include "widgets/entity_google_map.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "widgets/entity_google_map_native.h"

EntityGoogleMap::EntityGoogleMap(const QString& address, QWidget* parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_address = address.trimmed();
    rebuild();
}

QString EntityGoogleMap::blankText() {
    return QStringLiteral("Preencha a morada da entidade para apresentar o mapa.");
}

void EntityGoogleMap::setAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed == m_address)
        return;
    m_address = trimmed;
    rebuild();
}

QWidget* EntityGoogleMap::mapView() const { return qobject_cast<QWebEngineView*>(m_content.data()); }

void EntityGoogleMap::rebuild() {
    if (m_content) {
        // Still a child until it goes, so that it never outlives the panel.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    if (m_address.isEmpty()) {
        auto* notice = new QLabel(blankText(), this);
        notice->setObjectName(QStringLiteral("mapNotice"));
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setAutoFillBackground(true);
        QPalette palette = notice->palette();
        palette.setColor(QPalette::Window, Qt::white);
        notice->setPalette(palette);
        m_content = notice;
    } else {
        QWebEngineView* view = EntityGoogleMapNative::entityMap(m_address, this);
        view->setObjectName(QStringLiteral("mapView"));
        m_content = view;
    }
    m_layout->addWidget(m_content);
}
