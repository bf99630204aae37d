/*
 * Shows either a map or a hint, depending on whether the address is blank. A new address is always
 * stored, but place applies it only when the panel is visible; otherwise the next show event does.
 * The map widget is created once, at the first address that is not blank, and then hidden and
 * reused.
 */
#include "screens/workspace/documents/document_map_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "widgets/nv_value_list.h"
#include "widgets/entity_google_map.h"

DocumentMapPanel::DocumentMapPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentMapPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Mapa"), this));
    m_box = new QWidget(this);
    m_box->setFixedHeight(360);
    auto* box = new QVBoxLayout(m_box);
    box->setContentsMargins(0, 0, 0, 0);
    m_hint = DocumentPanelParts::text(hintText(), m_box, QStringLiteral("documentMapHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    box->addWidget(m_hint);
    layout->addWidget(m_box);
}

QString DocumentMapPanel::hintText() {
    return QStringLiteral("Selecione uma morada com endereço para consultar o mapa.");
}

void DocumentMapPanel::showAddress(const QString& address) {
    m_address = address;
    if (isVisible())
        place();
}

void DocumentMapPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place();
}

void DocumentMapPanel::place() {
    // An address of spaces alone counts as empty. An existing map is hidden rather than deleted,
    // ready for the next address.
    m_hint->setVisible(m_address.trimmed().isEmpty());
    if (m_address.trimmed().isEmpty()) {
        if (m_map)
            m_map->hide();
        return;
    }
    if (!m_map) {
        m_map = new EntityGoogleMap(m_address, m_box);
        m_map->setObjectName(QStringLiteral("documentMap"));
        m_box->layout()->addWidget(m_map);
    } else if (m_map->address() != m_address.trimmed()) {
        m_map->setAddress(m_address);
    }
    m_map->show();
}
