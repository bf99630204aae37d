/*
 * Drives a serial Bluetooth printer through a plugin that is loaded by name. `link()` is the gate
 * for most steps: it loads the plugin, checks for an adapter, and makes one link that later steps
 * share through `m_link`. `connectTo` has to succeed before `write` sends anything, while
 * `disconnect`, `isConnected` and `write` look only at a link that already exists. The plugin's
 * timed waits come back here through `waitOnTheClock`, which is handed over when the link is made.
 */
#include "pos/services/output/qt_bluetooth_printer_link.h"

#include <QCoro/QCoroSignal>
#include <tuple>
#include <utility>

#include "pos/services/output/bluetooth_serial_plugin.h"
#include "plugins/norvane_plugins.h"
#include "services/clock_timer.h"

namespace {

const QString noAdapterText = QStringLiteral("nenhum adaptador Bluetooth encontrado");

BluetoothSerialPlugin* plugin(QString* missing = nullptr) {
    return NorvanePlugins::load<BluetoothSerialPlugin>(QStringLiteral("norvane_bluetooth"), missing);
}

// The plugin's waits run on the program's clock: a timer for the limit, woken by the
// plugin's signals to check again.
QCoro::Task<bool> waitOnTheClock(std::function<bool()> done, std::chrono::milliseconds limit,
                                 std::function<void(QObject*, std::function<void()>)> subscribe) {
    if (done())
        co_return true;
    ClockTimer timer;
    timer.setSingleShot(true);
    // The wait on the timeout is set up before the timer can start, so that neither the limit nor
    // an early wake-up is missed.
    QCoro::Task<std::tuple<>> woken = qCoro(&timer, &ClockTimer::timeout);
    // Restarting the timer at 0 ms replaces the limit and ends the wait through the same timeout.
    // The callback refers to the local timer, so it must not run after this coroutine has ended.
    subscribe(&timer, [&timer, done] {
        if (done())
            timer.start(std::chrono::milliseconds(0));
    });
    timer.start(limit);
    co_await std::move(woken);
    // The timer fires both for success and for the limit, so the condition itself is asked again
    // and decides the result.
    co_return done();
}

}  // namespace

QtBluetoothPrinterLink::QtBluetoothPrinterLink() : QtBluetoothPrinterLink(Limits{}) {}

QtBluetoothPrinterLink::QtBluetoothPrinterLink(Limits limits) : m_limits(limits) {}

// Defined here because the header only forward-declares BluetoothSerialLink, and the unique_ptr
// needs the complete type to delete it.
QtBluetoothPrinterLink::~QtBluetoothPrinterLink() = default;

bool QtBluetoothPrinterLink::hasAdapter() {
    BluetoothSerialPlugin* bluetooth = plugin();
    return bluetooth && bluetooth->hasAdapter();
}

BluetoothSerialLink& QtBluetoothPrinterLink::link() {
    QString missing;
    BluetoothSerialPlugin* bluetooth = plugin(&missing);
    if (!bluetooth)
        throw BluetoothUnavailableError(QStringLiteral("o Bluetooth não está disponível: %1").arg(missing));
    if (!bluetooth->hasAdapter())
        throw BluetoothUnavailableError(noAdapterText);
    // The adapter is checked on each call, but the link is made once and kept, since the open
    // connection lives in it.
    if (!m_link)
        m_link = bluetooth->createLink(&waitOnTheClock);
    return *m_link;
}

QCoro::Task<bool> QtBluetoothPrinterLink::hasPermission() {
    // A desktop system grants Bluetooth to every program of the user; it has no
    // run-time permission to ask for.
    link();
    co_return true;
}

QCoro::Task<bool> QtBluetoothPrinterLink::isEnabled() { co_return link().isPoweredOn(); }

QCoro::Task<void> QtBluetoothPrinterLink::disconnect() {
    // Uses `m_link` directly: no plugin is loaded and no link is made just to close it.
    if (m_link)
        m_link->disconnect();
    co_return;
}

QCoro::Task<QList<PairedBluetoothDevice>> QtBluetoothPrinterLink::pairedDevices() {
    QCoro::Task<BluetoothSerialLink::Paired> finding = link().pairedDevices(m_limits.discovery);
    const BluetoothSerialLink::Paired paired = co_await std::move(finding);
    // A failure counts only when nothing was found; devices found before it are still returned. No
    // devices and no failure gives an empty list.
    if (!paired.failure.isEmpty() && paired.devices.isEmpty())
        throw BluetoothUnavailableError(paired.failure);
    co_return paired.devices;
}

QCoro::Task<bool> QtBluetoothPrinterLink::connectTo(QString mac) {
    QCoro::Task<bool> connecting = link().connectTo(std::move(mac), m_limits.connect);
    co_return co_await std::move(connecting);
}

QCoro::Task<bool> QtBluetoothPrinterLink::isConnected() { co_return m_link && m_link->isConnected(); }

QCoro::Task<bool> QtBluetoothPrinterLink::write(QByteArray bytes) {
    // Without an open connection the answer is false, and no attempt is made to connect.
    if (!m_link || !m_link->isConnected())
        co_return false;
    QCoro::Task<bool> writing = m_link->write(std::move(bytes), m_limits.write);
    co_return co_await std::move(writing);
}
