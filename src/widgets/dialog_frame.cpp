/*
 * Small helpers for building a dialog: a reject button, a right-aligned button row and a fixed
 * size bounded by the screen.
 */
#include "widgets/dialog_frame.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>

namespace DialogFrame {

QPushButton* rejectButton(QDialog* dialog, const QString& text, const QString& name) {
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setAutoDefault(false);
    button->setDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
    return button;
}

QHBoxLayout* buttonRow() {
    // The row has no parent yet: the caller must add it to a layout, which then owns it.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    return row;
}

void fixSize(QDialog* dialog, QSize wanted, const QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // On an available area of 800 x 480, a wanted 560 x 520 becomes 560 x 448; without a screen it
    // stays as wanted.
    if (screen)
        wanted = wanted.boundedTo(screen->availableGeometry().size() - QSize(32, 32));
    dialog->setFixedSize(wanted);
}

}  // namespace DialogFrame
