/*
 * Sends one block of bytes to a printer over a TCP socket of its own. The address text is parsed
 * first; then a job object moves one way through its steps, restarting a single timer at each,
 * while the coroutine waits for the job to end. Socket and timer signals land in handlers that
 * read the current step to decide whether an event means progress, success or an error text. The
 * job stores its outcome before it signals, and the coroutine copies that text out, destroys the
 * job and throws if the text is not empty.
 */
#include "pos/services/output/pos_network_printer.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QTcpSocket>
#include <QUrl>
#include <memory>
#include <tuple>
#include <utility>

#include "pos/services/output/thermal_printer_error.h"
#include "services/base/format_exception.h"
#include "services/clock_timer.h"

namespace {

const QString invalidAddressText = QStringLiteral("Endereço da impressora inválido. Use IP ou IP:porta.");

// Divides by 1000.0 rather than 1000 so that part seconds survive: 8000 ms gives "8" and 1500 ms
// gives "1.5".
QString seconds(std::chrono::milliseconds limit) { return QString::number(limit.count() / 1000.0); }

// One print on one socket: connect, write, wait for the bytes to leave, close. Each step
// runs against its own limit on the program's clock; finished() comes once, with
// error() empty on success.
class NetworkPrintJob : public QObject {
    Q_OBJECT

public:
    NetworkPrintJob(PosNetworkPrinter::Address address, QByteArray bytes, PosNetworkPrinterLimits limits)
        : m_address(std::move(address)), m_bytes(std::move(bytes)), m_limits(limits) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &ClockTimer::timeout, this, &NetworkPrintJob::onTimeout);
        connect(&m_socket, &QTcpSocket::connected, this, &NetworkPrintJob::onConnected);
        connect(&m_socket, &QTcpSocket::bytesWritten, this, &NetworkPrintJob::onBytesWritten);
        connect(&m_socket, &QTcpSocket::disconnected, this, &NetworkPrintJob::onDisconnected);
        connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkPrintJob::onError);
    }

    ~NetworkPrintJob() override {
        // Destroyed in every case: a connection still open is dropped at once.
        m_socket.disconnect(this);
        // The handlers are detached first because abort() can emit disconnected, which would
        // otherwise call into a job that is being destroyed.
        m_socket.abort();
    }

    // Step and timer are set before connectToHost(), so a signal raised during that call already
    // finds a step that handles it.
    void start() {
        m_step = Step::connecting;
        m_timer.start(m_limits.connect);
        m_socket.connectToHost(m_address.host, m_address.port);
    }

    bool isFinished() const { return m_step == Step::done; }
    const QString& error() const { return m_error; }

signals:
    void finished();

private:
    enum class Step { idle, connecting, flushing, closing, done };

    QString printer() const { return m_address.host + u':' + QString::number(m_address.port); }

    void onConnected() {
        if (m_step != Step::connecting) {
            return;
        }
        m_step = Step::flushing;
        m_timer.start(m_limits.flush);
        const qint64 taken = m_socket.write(m_bytes);
        // write() returns how many bytes the socket accepted, or -1 on error, which the message
        // shows as 0.
        if (taken != m_bytes.size()) {
            fail(QStringLiteral("O envio para a impressora %1 ficou incompleto: %2 de %3 bytes.")
                     .arg(printer(), QString::number(qMax<qint64>(taken, 0)), QString::number(m_bytes.size())));
            return;
        }
        // Called directly because an empty byte array brings no bytesWritten signal, yet the job
        // must still move on to closing. With bytes pending the call returns at once and the
        // signal drives it later.
        onBytesWritten();
    }

    void onBytesWritten() {
        if (m_step != Step::flushing || m_socket.bytesToWrite() > 0) {
            return;
        }
        // The step changes before disconnectFromHost(), which may emit disconnected inside the
        // call; onDisconnected() then reads it as success, not as a connection lost while
        // flushing.
        m_step = Step::closing;
        m_timer.start(m_limits.close);
        m_socket.disconnectFromHost();
        // Covers a socket that is already unconnected, for which no later signal need come. If
        // onDisconnected() has ended the job meanwhile, finish() ignores this second call.
        if (m_socket.state() == QAbstractSocket::UnconnectedState) {
            succeed();
        }
    }

    void onDisconnected() {
        if (m_step == Step::closing) {
            succeed();
        } else if (m_step == Step::flushing) {
            fail(QStringLiteral("A impressora %1 fechou a ligação antes de receber o talão todo.").arg(printer()));
        }
    }

    void onError(QAbstractSocket::SocketError error) {
        switch (m_step) {
        case Step::connecting:
            fail(QStringLiteral("Não foi possível ligar à impressora %1: %2.").arg(printer(), m_socket.errorString()));
            break;
        case Step::flushing:
            fail(QStringLiteral("O envio para a impressora %1 falhou: %2.").arg(printer(), m_socket.errorString()));
            break;
        case Step::closing:
            // Every byte had left; a printer that hangs up first has closed for us.
            if (error == QAbstractSocket::RemoteHostClosedError) {
                succeed();
            } else {
                fail(QStringLiteral("A ligação à impressora %1 não fechou: %2.").arg(printer(), m_socket.errorString()));
            }
            break;
        case Step::idle:
        case Step::done:
            break;
        }
    }

    void onTimeout() {
        switch (m_step) {
        case Step::connecting:
            fail(QStringLiteral("A impressora %1 não atendeu a ligação em %2 s.").arg(printer(), seconds(m_limits.connect)));
            break;
        case Step::flushing:
            fail(QStringLiteral("A impressora %1 não recebeu o talão em %2 s: %3 bytes ficaram por enviar.")
                     .arg(printer(), seconds(m_limits.flush), QString::number(m_socket.bytesToWrite())));
            break;
        case Step::closing:
            fail(QStringLiteral("A ligação à impressora %1 não fechou em %2 s.").arg(printer(), seconds(m_limits.close)));
            break;
        case Step::idle:
        case Step::done:
            break;
        }
    }

    void succeed() { finish(QString()); }
    void fail(const QString& error) { finish(error); }

    void finish(const QString& error) {
        // One event can raise two signals, such as an error followed by disconnected; the first to
        // get here decides the outcome.
        if (m_step == Step::done) {
            return;
        }
        m_step = Step::done;
        m_error = error;
        m_timer.stop();
        // Kept last: listeners run inside the emit, so step, text and timer must be settled before
        // it.
        emit finished();
    }

    PosNetworkPrinter::Address m_address;
    QByteArray m_bytes;
    PosNetworkPrinterLimits m_limits;
    QTcpSocket m_socket;
    ClockTimer m_timer;
    Step m_step = Step::idle;
    QString m_error;
};

}  // namespace

PosNetworkPrinter::Address PosNetworkPrinter::parseAddress(const QString& address) {
    const QUrl url(QStringLiteral("tcp://") + address.trimmed(), QUrl::StrictMode);
    // Strict mode makes QUrl reject malformed text instead of repairing it. The other tests refuse
    // a valid URL that is more than host and port: "host/" fails on its path, "user@host" on its
    // user info.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() ||
        url.hasQuery() || url.hasFragment()) {
        throw FormatException(invalidAddressText);
    }
    const int port = url.port();
    // QUrl reports -1 when no port was written, so "host" gets the default, whereas "host:0" goes
    // on to the range test and is refused.
    if (port == -1) {
        return {url.host(), defaultPort};
    }
    if (port < 1 || port > 65535) {
        throw FormatException(invalidAddressText);
    }
    return {url.host(), static_cast<quint16>(port)};
}

QCoro::Task<void> PosNetworkPrinter::write(QString address, QByteArray bytes, PosNetworkPrinterLimits limits) {
    const Address target = parseAddress(address);
    auto job = std::make_unique<NetworkPrintJob>(target, std::move(bytes), limits);
    // The wait is set up before start(), because a connection that fails at once emits finished
    // during that call and a listener attached later would miss it. A job that has already ended
    // is not awaited; its result is read directly.
    QCoro::Task<std::tuple<>> ended = qCoro(job.get(), &NetworkPrintJob::finished);
    job->start();
    if (!job->isFinished()) {
        co_await std::move(ended);
    }
    // Copied, not bound to the reference that error() returns, since the job and its socket are
    // destroyed before the exception is thrown.
    const QString error = job->error();
    job.reset();
    if (!error.isEmpty()) {
        throw ThermalPrinterError(error);
    }
}

#include "pos_network_printer.moc"
