#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "pos/models/app_config_enums.h"
#include "pos/services/texts/pos_text.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The values of the printer section, as the configuration record holds them.
struct ConfigPrinterValues {
    PrinterType type = PrinterType::bluetooth;
    PrinterPaperSize paperSize = PrinterPaperSize::mm58;
    std::optional<QString> bluetoothPrinterMac;
    QString ip;
};

// The "Impressora" section of the configuration screen: the printer kind and the paper
// width as two-segment choices, then for Bluetooth the printers paired with this computer
// and for the network the printer's IP address. Choosing Bluetooth lists the paired
// printers again.
class ConfigPrinterSection : public QWidget {
    Q_OBJECT

public:
    explicit ConfigPrinterSection(QWidget* parent = nullptr);

    // The loaded values; the chosen MAC address stays as loaded until another printer is
    // chosen, listed or not.
    void setValues(const ConfigPrinterValues& values);
    // What the save stores, the IP trimmed.
    ConfigPrinterValues values() const;
    // The name of the chosen printer when it is listed, else none.
    std::optional<QString> chosenPrinterName() const;

    // Lists the printers paired with this computer's Bluetooth into the picker; only the
    // latest listing shows its answer.
    QCoro::Task<void> loadPairedPrinters();

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

signals:
    // The list of paired printers has been read again (it may be empty).
    void pairedPrintersLoaded();

private:
    QWidget* buildBluetoothPicker();
    // Shows the state in every control.
    void refresh();

    PosText m_texts;
    PrinterType m_printerType = PrinterType::bluetooth;
    PrinterPaperSize m_paperSize = PrinterPaperSize::mm58;
    std::optional<QString> m_bluetoothPrinterMac;
    QList<std::pair<QString, QString>> m_pairedPrinters;  // name, MAC address
    bool m_loadingPrinters = false;
    int m_printerListRequest = 0;
    QString m_printerListKey;  // text key of the note under the picker; empty: none

    QButtonGroup* m_printerKind = nullptr;
    QButtonGroup* m_paperWidth = nullptr;
    QWidget* m_bluetoothPicker = nullptr;
    QLabel* m_pairedPrinterLabel = nullptr;
    QComboBox* m_pairedPrinter = nullptr;
    QPushButton* m_refreshPrinters = nullptr;
    QWidget* m_printerListBusy = nullptr;
    QLabel* m_printerListNote = nullptr;
    QWidget* m_ipPicker = nullptr;
    QLabel* m_printerIpLabel = nullptr;
    QLineEdit* m_printerIp = nullptr;
};
