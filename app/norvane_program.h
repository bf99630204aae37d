#pragma once

#include <QObject>

#include "startup/program_plugin.h"

// The program module: the application behind the splash that the executable shows first.
class NorvaneProgram : public QObject, public ProgramPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_PROGRAM_PLUGIN_IID)
    Q_INTERFACES(ProgramPlugin)

public:
    bool start(QWidget* window, QWidget* splash, QString* error) override;
};
