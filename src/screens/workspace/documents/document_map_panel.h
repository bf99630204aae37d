#pragma once

#include <QString>
#include <QWidget>

class EntityGoogleMap;
class QLabel;

// "MAPA": the map of the document's address, or a hint when the address has no street.
class DocumentMapPanel : public QWidget {
    Q_OBJECT

public:
    explicit DocumentMapPanel(QWidget* parent = nullptr);

    // The map address of the document's address; empty for the hint. The map is made
    // only while the panel is shown.
    void showAddress(const QString& address);
    QString address() const { return m_address; }
    static QString hintText();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void place();

    QString m_address;
    QWidget* m_box = nullptr;
    QLabel* m_hint = nullptr;
    EntityGoogleMap* m_map = nullptr;
};
