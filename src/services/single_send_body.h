#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be sent once only. QNetworkAccessManager silently sends a POST
// again when the server closes the connection before answering; a body that refuses to
// rewind turns that second send into a ContentReSendError, so a request that may already
// have been carried out is never repeated behind the caller's back.
//
// Use with QNetworkRequest::DoNotBufferUploadDataAttribute and a Content-Length header,
// otherwise the manager copies the body into a buffer of its own.
class SingleSendBody final : public QIODevice {
    Q_OBJECT

public:
    explicit SingleSendBody(QByteArray data, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool reset() override;
    bool atEnd() const override;
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
    qint64 m_position = 0;
};
