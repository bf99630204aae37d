/*
 * The bytes are handed out once, front to back, with m_position marking how far readData has
 * copied; since QIODevice may read ahead into its own buffer, the state checks look at both.
 */
#include "services/single_send_body.h"

#include <cstring>

SingleSendBody::SingleSendBody(QByteArray data, QObject* parent)
    : QIODevice(parent), m_data(std::move(data)) {
    open(QIODevice::ReadOnly);
}

qint64 SingleSendBody::bytesAvailable() const {
    return (m_data.size() - m_position) + QIODevice::bytesAvailable();
}

bool SingleSendBody::reset() {
    // Rewinding is allowed only while nothing has been handed out.
    return m_position == 0 && QIODevice::bytesAvailable() == 0;
}

bool SingleSendBody::atEnd() const { return m_position >= m_data.size() && QIODevice::bytesAvailable() == 0; }

qint64 SingleSendBody::readData(char* data, qint64 maxSize) {
    const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_position);
    if (n <= 0) {
        // -1 marks the end of the data; 0 means that nothing was asked for while bytes remain.
        return m_position >= m_data.size() ? -1 : 0;
    }
    std::memcpy(data, m_data.constData() + m_position, size_t(n));
    m_position += n;
    return n;
}

qint64 SingleSendBody::writeData(const char*, qint64) { return -1; }
