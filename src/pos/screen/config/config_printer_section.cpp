/*
 * Keeps the printer choice in members and has refresh() copy them into the controls: a handler
 * changes its member first, then calls refresh(). The IP address is the exception, as it lives
 * only in its line edit. The paired printers arrive through the coroutine loadPairedPrinters(),
 * started by a click on the Bluetooth segment or on the refresh button; setValues() starts no
 * listing. A request counter settles which of several overlapping listings may change the state.
 */
#include "pos/screen/config/config_printer_section.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "pos/screen/config/config_form.h"
#include "pos/services/output/bluetooth_printer_link.h"
#include "pos/services/output/qt_bluetooth_printer_link.h"
#include "widgets/busy_indicator.h"

// Starts with the pt-PT texts so that the labels can be filled at once, before the owner calls
// setTexts().
ConfigPrinterSection::ConfigPrinterSection(QWidget* parent)
    : QWidget(parent), m_texts(PosText::fromCode(QStringLiteral("pt-PT"))) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    m_printerKind = new QButtonGroup(this);
    box->addWidget(ConfigForm::segmented(this, m_printerKind, QStringLiteral("Bluetooth"),
                                         QStringLiteral("IP"), QStringLiteral("printerBluetooth"),
                                         QStringLiteral("printerNetwork")));
    // idClicked answers to the user's clicks and not to the setChecked() calls in refresh(), so
    // the two do not trigger each other. Clicking the segment that is already checked counts as
    // well, so a second click on Bluetooth lists the printers again.
    connect(m_printerKind, &QButtonGroup::idClicked, this, [this](int id) {
        m_printerType = id == 0 ? PrinterType::bluetooth : PrinterType::ip;
        refresh();
        if (m_printerType == PrinterType::bluetooth) {
            loadPairedPrinters();
        }
    });
    m_paperWidth = new QButtonGroup(this);
    box->addWidget(ConfigForm::segmented(this, m_paperWidth, QStringLiteral("58mm"), QStringLiteral("80mm"),
                                         QStringLiteral("paper58"), QStringLiteral("paper80")));
    connect(m_paperWidth, &QButtonGroup::idClicked, this, [this](int id) {
        m_paperSize = id == 0 ? PrinterPaperSize::mm58 : PrinterPaperSize::mm80;
        refresh();
    });

    box->addWidget(buildBluetoothPicker());

    m_ipPicker = new QWidget(this);
    m_ipPicker->setObjectName(QStringLiteral("ipPicker"));
    auto* ip = new QVBoxLayout(m_ipPicker);
    ip->setContentsMargins(0, 0, 0, 0);
    m_printerIpLabel = ConfigForm::label(m_ipPicker, QStringLiteral("printerIpLabel"));
    ip->addWidget(m_printerIpLabel);
    m_printerIp = new QLineEdit(m_ipPicker);
    m_printerIp->setObjectName(QStringLiteral("printerIp"));
    m_printerIp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ip->addWidget(m_printerIp);
    box->addWidget(m_ipPicker);

    // Has to come last: it calls refresh(), which uses the button groups, both pickers and the
    // list controls through their pointers.
    setTexts(m_texts);
}

QWidget* ConfigPrinterSection::buildBluetoothPicker() {
    m_bluetoothPicker = new QWidget(this);
    m_bluetoothPicker->setObjectName(QStringLiteral("bluetoothPicker"));
    auto* picker = new QVBoxLayout(m_bluetoothPicker);
    picker->setContentsMargins(0, 0, 0, 0);
    m_printerListBusy = new BusyIndicator(m_bluetoothPicker, 28);
    picker->addWidget(m_printerListBusy, 0, Qt::AlignHCenter);
    m_pairedPrinterLabel = ConfigForm::label(m_bluetoothPicker, QStringLiteral("pairedPrinterLabel"));
    picker->addWidget(m_pairedPrinterLabel);
    m_pairedPrinter = new QComboBox(m_bluetoothPicker);
    m_pairedPrinter->setObjectName(QStringLiteral("pairedPrinter"));
    connect(m_pairedPrinter, &QComboBox::activated, this, [this](int index) {
        // The MAC address is kept rather than the index, since each listing refills the box and
        // may change the positions.
        m_bluetoothPrinterMac = m_pairedPrinter->itemData(index).toString();
        refresh();
    });
    picker->addWidget(m_pairedPrinter);
    m_refreshPrinters = new QPushButton(m_bluetoothPicker);
    m_refreshPrinters->setObjectName(QStringLiteral("refreshPrinters"));
    m_refreshPrinters->setProperty("variant", QStringLiteral("text"));
    connect(m_refreshPrinters, &QPushButton::clicked, this, [this] { loadPairedPrinters(); });
    m_printerListNote = ConfigForm::help(m_bluetoothPicker, QStringLiteral("pairedPrinterNote"));
    picker->addWidget(m_printerListNote);
    picker->addWidget(m_refreshPrinters, 0, Qt::AlignLeft);
    return m_bluetoothPicker;
}

void ConfigPrinterSection::setValues(const ConfigPrinterValues& values) {
    m_printerType = values.type;
    m_paperSize = values.paperSize;
    m_bluetoothPrinterMac = values.bluetoothPrinterMac;
    // Set here directly because refresh() does not touch this field.
    m_printerIp->setText(values.ip);
    refresh();
}

ConfigPrinterValues ConfigPrinterSection::values() const {
    ConfigPrinterValues values;
    values.type = m_printerType;
    values.paperSize = m_paperSize;
    values.bluetoothPrinterMac = m_bluetoothPrinterMac;
    values.ip = m_printerIp->text().trimmed();
    return values;
}

std::optional<QString> ConfigPrinterSection::chosenPrinterName() const {
    for (const auto& [name, mac] : m_pairedPrinters) {
        // Only the last listing is searched, so a stored address has no name until a listing has
        // finished. The comparison is exact, letter case included.
        if (m_bluetoothPrinterMac && mac == *m_bluetoothPrinterMac) {
            return name;
        }
    }
    return std::nullopt;
}

void ConfigPrinterSection::setTexts(const PosText& texts) {
    m_texts = texts;
    m_pairedPrinterLabel->setText(texts.config(QStringLiteral("pairedPrinter")));
    m_refreshPrinters->setText(texts.config(QStringLiteral("refreshList")));
    m_printerIpLabel->setText(texts.config(QStringLiteral("printerIp")));
    refresh();
}

void ConfigPrinterSection::refresh() {
    // The segments' group ids are 0 and 1, in the order given to segmented(). The group is
    // exclusive, so checking one button unchecks the other.
    m_printerKind->button(m_printerType == PrinterType::bluetooth ? 0 : 1)->setChecked(true);
    m_paperWidth->button(m_paperSize == PrinterPaperSize::mm58 ? 0 : 1)->setChecked(true);
    const bool bluetooth = m_printerType == PrinterType::bluetooth;
    m_bluetoothPicker->setVisible(bluetooth);
    m_ipPicker->setVisible(!bluetooth);

    m_printerListBusy->setVisible(m_loadingPrinters);
    m_pairedPrinterLabel->setVisible(!m_loadingPrinters);
    m_pairedPrinter->setVisible(!m_loadingPrinters);
    m_refreshPrinters->setVisible(!m_loadingPrinters);
    QList<std::pair<QString, QString>> printers;
    for (const auto& [name, mac] : m_pairedPrinters) {
        // The address in the label tells apart two printers of the same name; the item's value is
        // the bare address, which the activated handler stores.
        printers.append({QStringLiteral("%1 (%2)").arg(name, mac), mac});
    }
    // The chosen printer shows only when it is listed.
    ConfigForm::setItems(m_pairedPrinter, printers, m_bluetoothPrinterMac.value_or(QString()));
    m_pairedPrinter->setEnabled(!printers.isEmpty());
    // The key of an earlier note stays in place during a new listing, so the loading flag has to
    // hide it. Keeping the key and not the text lets setTexts() show the note in another language.
    m_printerListNote->setVisible(!m_loadingPrinters && !m_printerListKey.isEmpty());
    m_printerListNote->setText(m_printerListKey.isEmpty() ? QString() : m_texts.config(m_printerListKey));
}

QCoro::Task<void> ConfigPrinterSection::loadPairedPrinters() {
    // The widget may be destroyed while the coroutine is suspended; this pointer then turns null,
    // whereas `this` would dangle.
    QPointer<ConfigPrinterSection> self(this);
    // Two quick calls take the numbers 1 and 2. When the first resumes it finds the counter at 2
    // and gives up, leaving the busy state for the second to end.
    const int request = ++m_printerListRequest;
    m_loadingPrinters = true;
    refresh();
    // The answer is gathered in locals, so an outdated call leaves the members as they were.
    QList<std::pair<QString, QString>> printers;
    QString note;
    try {
        if (!QtBluetoothPrinterLink::hasAdapter()) {
            // Thrown so that a missing adapter ends in the same handler, and under the same note,
            // as this error raised by the listing itself.
            throw BluetoothUnavailableError(QString());
        }
        // Held by the coroutine, so the link stays alive while the listing is awaited.
        auto link = std::make_shared<QtBluetoothPrinterLink>();
        QCoro::Task<QList<PairedBluetoothDevice>> listing = link->pairedDevices();
        const QList<PairedBluetoothDevice> devices = co_await std::move(listing);
        for (const PairedBluetoothDevice& device : devices) {
            printers.append({device.name, device.mac});
        }
        if (printers.isEmpty()) {
            note = QStringLiteral("noPairedPrinters");
        }
    } catch (const BluetoothUnavailableError&) {
        note = QStringLiteral("pluginMissing");
    } catch (const std::exception&) {
        note = QStringLiteral("printerListError");
    }
    // `self` is tested first because the counter is a member and must not be read once the widget
    // is gone.
    if (!self || request != m_printerListRequest) {
        co_return;
    }
    // After a failed listing `printers` is empty, so the earlier list goes and the box is
    // disabled, while the chosen MAC address remains stored.
    m_pairedPrinters = printers;
    m_printerListKey = note;
    m_loadingPrinters = false;
    refresh();
    // Sent after the state is complete, so a listener that calls chosenPrinterName() searches the
    // new list. It also follows a failed listing, but not an outdated one.
    emit pairedPrintersLoaded();
}
