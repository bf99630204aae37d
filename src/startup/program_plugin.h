#pragma once

#include <QString>
#include <QtPlugin>

class QWidget;

// The interface of the program module ("norvane_program"): everything past the start-up
// splash, from the back-office client to the login and every screen behind it. The
// executable opens the window with the splash on Qt Widgets alone and loads this module
// once the splash's first frame is drawn, so that the first window waits neither for the
// dynamic linker to bind the rest of the program nor for the libraries only it links.
class ProgramPlugin {
public:
    virtual ~ProgramPlugin() = default;

    // Makes the settings of the process that the rest of the program relies on (the
    // trusted certificate authorities, the web engine's environment) and fills `window`
    // with the application, which takes over `splash` (a child of `window` that has
    // drawn its first frame) and puts the login in its place when start-up is over.
    // False, with the reason in *error, when the application could not be made.
    virtual bool start(QWidget* window, QWidget* splash, QString* error) = 0;
};

#define NORVANE_PROGRAM_PLUGIN_IID "org.norvane.ProgramPlugin/1.0"
Q_DECLARE_INTERFACE(ProgramPlugin, NORVANE_PROGRAM_PLUGIN_IID)
