#pragma once

#include <QWidget>

#include "pos/services/texts/pos_text.h"

class QCheckBox;
class QLabel;

// The "Atualizações" section of the configuration screen: whether the till looks for and
// shows new versions.
class ConfigUpdatesSection : public QWidget {
    Q_OBJECT

public:
    explicit ConfigUpdatesSection(QWidget* parent = nullptr);

    void setShowUpdates(bool show);
    bool showUpdates() const { return m_showUpdates; }

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

private:
    bool m_showUpdates = true;

    QCheckBox* m_showUpdatesBox = nullptr;
    QLabel* m_updatesHelp = nullptr;
};
