#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// The map of one address: the page of the public maps service in an embedded web view,
// or, for a blank address, a white box asking for the address. The view belongs to the
// trimmed address: another address replaces it by a new view of the new map.
class EntityGoogleMap : public QWidget {
    Q_OBJECT

public:
    explicit EntityGoogleMap(const QString& address = {}, QWidget* parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString& address);

    // The web view, or nullptr while the notice is shown.
    QWidget* mapView() const;

    static QString blankText();

private:
    void rebuild();

    QString m_address;  // trimmed
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
};
