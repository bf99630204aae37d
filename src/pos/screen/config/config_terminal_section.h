#pragma once

#include <QWidget>

#include "pos/models/app_config_enums.h"
#include "pos/services/texts/pos_text.h"

class QComboBox;
class QLabel;

// The "POS/terminal" section of the configuration screen: the kind of till this device is,
// in a drop-down whose long labels are cut with an ellipsis.
class ConfigTerminalSection : public QWidget {
    Q_OBJECT

public:
    explicit ConfigTerminalSection(QWidget* parent = nullptr);

    void setTerminal(PosTerminal terminal);
    PosTerminal terminal() const { return m_terminal; }

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

private:
    // Shows the state in the drop-down.
    void refresh();

    PosText m_texts;
    PosTerminal m_terminal = PosTerminal::restaurante;

    QLabel* m_terminalLabel = nullptr;
    QComboBox* m_terminalBox = nullptr;
};
