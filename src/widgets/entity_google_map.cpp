/*
 * Shows an address as a web map, or a text in its place when the address is blank, no web view can
 * be made or the maps host does not answer. The constructor and setAddress() store the trimmed
 * address and leave the rest to rebuild(), which drops a check still running, swaps the content
 * and starts a new check. That check ends in hostChecked(), which keeps the view or replaces it by
 * the failure text. m_probe marks the one check whose result still counts.
 */
#include "widgets/entity_google_map.h"

#include <QLabel>
#include <QSslSocket>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/document_preview_native.h"
#include "widgets/entity_google_map_native.h"
#include "widgets/entity_map_utils.h"

EntityGoogleMap::EntityGoogleMap(const QString& address, QWidget* parent) : QWidget(parent) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_address = address.trimmed();
    rebuild();
}

QString EntityGoogleMap::blankText() {
    return QStringLiteral("Preencha a morada da entidade para apresentar o mapa.");
}

QString EntityGoogleMap::failureText() { return QStringLiteral("Não foi possível carregar o mapa."); }

void EntityGoogleMap::setAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed == m_address)
        return;
    m_address = trimmed;
    rebuild();
}

QLabel* EntityGoogleMap::notice(const QString& text, const QString& name) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Without the filled background the label would let the panel's own colour show through, as a
    // plain label paints none.
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    return label;
}

void EntityGoogleMap::setContent(QWidget* content) {
    if (m_content) {
        // Still a child until it goes, so that it never outlives the panel.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_layout->addWidget(m_content);
}

void EntityGoogleMap::rebuild() {
    if (m_probe) {
        m_probe->abort();
        m_probe->deleteLater();
        m_probe = nullptr;
    }
    // Cleared before the early returns, so that mapView() is already nullptr when a notice takes
    // the view's place.
    m_view = nullptr;
    if (m_address.isEmpty()) {
        setContent(notice(blankText(), QStringLiteral("mapNotice")));
        return;
    }
    QString error;
    QWidget* view = EntityGoogleMapNative::entityMap(m_address, this, &error);
    if (!view) {
        setContent(DocumentPreviewNative::unavailable(QStringLiteral("O mapa"), error, this));
        return;
    }
    view->setObjectName(QStringLiteral("mapView"));
    m_view = view;
    setContent(view);
    checkMapsHost();
}

void EntityGoogleMap::checkMapsHost() {
    const QUrl page = EntityMapUtils::entityGoogleMapsUri(m_address);
    auto* probe = new QSslSocket(this);
    m_probe = probe;
    // The program's own trust: the system's authorities and those it was given.
    connect(probe, &QSslSocket::encrypted, this, [this, probe] { hostChecked(probe, true); });
    connect(probe, &QAbstractSocket::errorOccurred, this, [this, probe] { hostChecked(probe, false); });
    // The probe is the timer's context object, so deleting the probe also cancels the time limit.
    QTimer::singleShot(hostCheckLimitMs, probe, [this, probe] { hostChecked(probe, false); });
    probe->connectToHostEncrypted(page.host(), quint16(page.port(443)));
}

void EntityGoogleMap::hostChecked(QSslSocket* probe, bool reachable) {
    // Success, error and time limit can each arrive for one probe; the first clears m_probe and
    // the later ones stop here.
    if (probe != m_probe)
        return;  // a check of an address no longer shown, or already answered
    m_probe = nullptr;
    // The connection only proves that the host answers, so it is closed after a success too.
    probe->abort();
    probe->deleteLater();
    if (!reachable) {
        m_view = nullptr;
        setContent(notice(failureText(), QStringLiteral("mapFailure")));
    }
}
