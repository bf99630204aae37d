#include "pos/screen/documents/pos_document_screen_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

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
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("QLabel { background: #323232; color: white; padding: 10px; }"));
    line->hide();
    auto* timer = new QTimer(line);
    timer->setObjectName(QStringLiteral("messageTimer"));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, line, &QLabel::hide);
    return line;
}

void PosDocumentScreenParts::showMessage(QLabel* line, const QString& text, int milliseconds) {
    line->setText(text);
    line->show();
    if (auto* timer = line->findChild<QTimer*>(QStringLiteral("messageTimer"))) {
        timer->setInterval(milliseconds);
        timer->start();
    }
}
