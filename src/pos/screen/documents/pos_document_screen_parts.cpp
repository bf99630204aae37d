/*
 * Builds the small controls that the document screens have in common and keeps their look in one
 * place. Each builder returns a widget that belongs to the parent or bar it was given, with an
 * object name where the caller supplies one; connecting the buttons is left to the caller. The
 * message line is the one control with behaviour of its own: `messageLine` hangs a named timer on
 * the label, and `showMessage` looks that timer up to hide the text again.
 */
#include "pos/screen/documents/pos_document_screen_parts.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "pos/services/texts/pos_text.h"
#include "widgets/busy_indicator.h"

namespace {

// `arg` fills the lowest-numbered marker first, so the ground goes to %1 and the size to %2,
// although %2 stands earlier in the text.
QString pillStyle(const QString& ground, int size) {
    return QStringLiteral("QPushButton { color: white; font-size: %2px; font-weight: 800; background: %1;"
                          " border: none; border-radius: 16px; padding: 7px 16px; }"
                          " QPushButton:disabled { background: #c9ced3; }")
        .arg(ground)
        .arg(size);
}

}  // namespace

QPushButton* PosDocumentScreenParts::pill(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    setPillSelected(button, false);
    return button;
}

// The whole style sheet is set anew for each change, so the colour does not depend on a style rule
// that reads the `selected` property. The property only keeps the state for whoever asks the
// button.
void PosDocumentScreenParts::setPillSelected(QPushButton* pill, bool selected) {
    pill->setProperty("selected", selected);
    pill->setStyleSheet(pillStyle(selected ? QStringLiteral("#00897b") : QStringLiteral("#8d969e"), 16));
}

QPushButton* PosDocumentScreenParts::darkPill(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(pillStyle(QStringLiteral("#263238"), 14));
    return button;
}

QLabel* PosDocumentScreenParts::messageLine(const QString& name, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(name);
    // Messages can carry error texts, so they are shown literally and never read as rich text.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("QLabel { background: #323232; color: white; padding: 10px; }"));
    line->hide();
    // As a child of the line the timer is deleted with it, and `showMessage` can find it by its
    // name. Renaming it in one place only would leave messages standing.
    auto* timer = new QTimer(line);
    timer->setObjectName(QStringLiteral("messageTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, line, &QLabel::hide);
    return line;
}

void PosDocumentScreenParts::showMessage(QLabel* line, const QString& text, int milliseconds) {
    line->setText(text);
    line->show();
    // Starting a running timer begins its time again, so a new message gets its full duration: one
    // shown for 4000 ms at 3000 ms hides at 7000 ms, not at 4000.
    if (auto* timer = line->findChild<QTimer*>(QStringLiteral("messageTimer"))) {
        timer->setInterval(milliseconds);
        timer->start();
    }
}

// `bar` must already have a layout, since the button is appended to it without a check.
QToolButton* PosDocumentScreenParts::barButton(QWidget* bar, WorkspaceIcon icon, const QString& text,
                                               const QString& name, bool showText) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setIcon(WorkspaceIcons::icon(icon));
    button->setToolTip(text);
    // With `showText` false the button shows just its icon, so the name is given to screen readers
    // here.
    button->setAccessibleName(text);
    if (showText) {
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    button->setAutoRaise(true);
    bar->layout()->addWidget(button);
    return button;
}

QWidget* PosDocumentScreenParts::loadingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    // The equal stretches above and below keep the indicator in the middle at any height.
    layout->addStretch();
    layout->addWidget(new BusyIndicator(view, 36), 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}

// `text` and `retry` are written without a check, so both must point to a variable. The widgets
// put there belong to the returned view and must not be used after it is gone.
QWidget* PosDocumentScreenParts::errorView(const QString& name, QLabel** text, QPushButton** retry, QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    auto* icon = new QLabel(QStringLiteral("⚠"), view);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("font-size: 32px; color: #b3261e;"));
    layout->addWidget(icon);
    *text = new QLabel(view);
    (*text)->setObjectName(name + QStringLiteral("Error"));
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setWordWrap(true);
    (*text)->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(*text);
    *retry = new QPushButton(PosText::of().ui(QStringLiteral("retry")), view);
    (*retry)->setObjectName(name + QStringLiteral("Retry"));
    layout->addWidget(*retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    return view;
}
