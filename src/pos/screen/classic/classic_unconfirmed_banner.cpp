/*
 * Lays out a red message strip whose cross only reports the tap through dismissed(); hiding the
 * strip is left to the owner.
 */
#include "pos/screen/classic/classic_unconfirmed_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ClassicUnconfirmedBanner::ClassicUnconfirmedBanner(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)), m_dismiss(new QToolButton(this)) {
    setObjectName(QStringLiteral("tillUnconfirmed"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#tillUnconfirmed { background: #9a1c12; border-radius: 6px; }"
        "#tillUnconfirmed QLabel { color: white; }"
        "#tillUnconfirmed QToolButton { color: white; background: transparent; border: 1px solid white;"
        " border-radius: 4px; padding: 2px 8px; font-weight: bold; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 8, 8, 8);
    layout->setSpacing(10);
    m_text->setObjectName(QStringLiteral("tillUnconfirmedText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    layout->addWidget(m_text, 1);
    m_dismiss->setObjectName(QStringLiteral("tillUnconfirmedDismiss"));
    m_dismiss->setText(QStringLiteral("✕"));
    connect(m_dismiss, &QToolButton::clicked, this, &ClassicUnconfirmedBanner::dismissed);
    layout->addWidget(m_dismiss, 0, Qt::AlignTop);
    hide();
}

// isVisible() also covers the parents, so this is empty while the till itself is off screen, even
// though the label keeps its last text.
QString ClassicUnconfirmedBanner::text() const { return isVisible() ? m_text->text() : QString(); }

void ClassicUnconfirmedBanner::showText(const QString& text, const QString& dismissName) {
    m_text->setText(text);
    // The tag makes the tooltip rich text, so the name is escaped to show its own < or &
    // literally.
    m_dismiss->setToolTip(QStringLiteral("<qt>") + dismissName.toHtmlEscaped());
    m_dismiss->setAccessibleName(dismissName);
    show();
    raise();
}

void ClassicUnconfirmedBanner::place(const QRect& area, int bottomMargin) {
    // The width comes first because the wrapped text's height depends on it.
    setFixedWidth(qMax(200, area.width() - 16));
    adjustSize();
    // bottom() is y + height - 1, hence the 1: area 0 to 600, height 50, margin 16 gives y 534.
    move(area.x() + (area.width() - width()) / 2, area.bottom() + 1 - height() - bottomMargin);
}
