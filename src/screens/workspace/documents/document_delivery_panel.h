#pragma once

#include <QWidget>

struct DocumentPanelLists;
class DocumentFieldBuilder;
class QPushButton;

// "Saída e entrega" under every complementary tab: the loading and delivery addresses,
// dates and times, and "AGORA", which the form answers by filling the four dates and times.
class DocumentDeliveryPanel : public QWidget {
    Q_OBJECT

public:
    DocumentDeliveryPanel(DocumentFieldBuilder& builder, const DocumentPanelLists& lists, QWidget* parent = nullptr);

    QPushButton* nowButton() const { return m_now; }

private:
    QPushButton* m_now = nullptr;
};
