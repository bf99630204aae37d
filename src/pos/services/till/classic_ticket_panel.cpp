#include "pos/services/till/classic_ticket_panel.h"

#include <utility>

ClassicTicketPanel::ClassicTicketPanel(QObject* parent) : QObject(parent) {}

void ClassicTicketPanel::publish(ClassicTicketPanelData value) {
    m_value = std::move(value);
    emit published(m_value);
}
