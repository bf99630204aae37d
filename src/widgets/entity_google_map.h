#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QSslSocket;
class QVBoxLayout;

// The map of one address: the page of the public maps service in an embedded web view,
// or, for a blank address, a white box asking for the address. The view belongs to the
// trimmed address: another address replaces it by a new view of the new map.
//
// The frame inside the view shows the engine's broken-page picture when the maps service
// cannot be reached, so the panel checks, as the view starts, that the service's host
// answers over TLS with a certificate the program trusts; when it does not, the view gives
// way to a short message (failureText()).
class EntityGoogleMap : public QWidget {
    Q_OBJECT

public:
    // How long the check of the maps host may take before the map counts as unreachable.
    static constexpr int hostCheckLimitMs = 15000;

    explicit EntityGoogleMap(const QString& address = {}, QWidget* parent = nullptr);

    QString address() const { return m_address; }
    void setAddress(const QString& address);

    // The web view, or nullptr while a notice or a message is shown.
    QWidget* mapView() const { return m_view; }

    static QString blankText();
    static QString failureText();

private:
    void rebuild();
    void setContent(QWidget* content);
    QLabel* notice(const QString& text, const QString& name);
    // Starts the check of the maps host for the view being shown.
    void checkMapsHost();
    void hostChecked(QSslSocket* probe, bool reachable);

    QString m_address;  // trimmed
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_view;
    QPointer<QSslSocket> m_probe;
};
