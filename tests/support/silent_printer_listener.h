#pragma once

#include <QString>
#include <QtGlobal>

// A network printer on 127.0.0.1 that takes connections into the system's queue and then
// never accepts them nor reads a byte: its receive buffer is as small as the system
// allows, so a sender soon finds its writes stalled. With the queue occupied by a
// connection of its own, it does not even answer a new connection.
class SilentPrinterListener {
public:
    // occupied: one connection of its own fills the queue, so that connecting hangs.
    explicit SilentPrinterListener(bool occupied = false);
    ~SilentPrinterListener();

    SilentPrinterListener(const SilentPrinterListener&) = delete;
    SilentPrinterListener& operator=(const SilentPrinterListener&) = delete;

    quint16 port() const { return m_port; }
    QString address() const;

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};
