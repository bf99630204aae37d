#pragma once

#include <QObject>

#include "pos/services/till/classic_ticket_panel_data.h"

// The till's ticket panel as it is published to the ordering screen: the value in hand
// and a signal for every publication, also of a value equal to the last one, so the panel
// is redrawn whenever the till publishes without the whole screen being rebuilt.
class ClassicTicketPanel : public QObject {
    Q_OBJECT

public:
    explicit ClassicTicketPanel(QObject* parent = nullptr);

    // No lines and no sums until the first publication.
    const ClassicTicketPanelData& value() const { return m_value; }
    void publish(ClassicTicketPanelData value);

signals:
    void published(const ClassicTicketPanelData& value);

private:
    ClassicTicketPanelData m_value;
};
