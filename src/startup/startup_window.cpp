/*
 * Fills a window with the splash and passes that window to the program module once the splash has
 * drawn a frame. The splash's signal leads to startProgram, which loads the module and starts it
 * with the window and the splash. A failure of either step goes to tellFailure, whose dialog ends
 * in abandoned(); success ends in handedOver().
 */
#include "startup/startup_window.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

#include "plugins/norvane_plugins.h"
#include "startup/program_plugin.h"
#include "startup/startup_splash.h"

StartupWindow::StartupWindow(QWidget* parent) : QWidget(parent), m_splash(new StartupSplash(this)) {
    setWindowTitle(QStringLiteral("Norvane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_splash);
    // Queued: the module is loaded once the frame has been put on the screen, not while it
    // is being drawn.
    connect(m_splash, &StartupSplash::firstFramePainted, this, &StartupWindow::startProgram,
            Qt::QueuedConnection);
}

void StartupWindow::startProgram() {
    // A second start would put a second application into the same window.
    if (m_handedOver)
        return;
    QString error;
    ProgramPlugin* program = NorvanePlugins::load<ProgramPlugin>(programModule(), &error);
    if (!program) {
        tellFailure(error);
        return;
    }
    if (!program->start(this, m_splash, &error)) {
        tellFailure(error);
        return;
    }
    // Set only after start() has succeeded, so both failure paths leave the window marked as not
    // handed over.
    m_handedOver = true;
    emit handedOver();
}

void StartupWindow::tellFailure(const QString& reason) {
    const QString text = QStringLiteral("O Norvane não pode arrancar: %1.").arg(reason);
    qCritical().noquote() << text;
    auto* box = new QMessageBox(QMessageBox::Critical, windowTitle(), text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("programStartFailure"));
    box->setTextFormat(Qt::PlainText);
    // Qt's translations come with the program module: the button is named here.
    box->addButton(QStringLiteral("Sair"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, &StartupWindow::abandoned);
    // open() returns at once; the user's closing arrives through finished, and the box then
    // deletes itself.
    box->open();
}
