/*
 * Lays out the locked page as one centred column and turns its two button clicks into signals; it
 * checks no PIN and leaves the reaction to whoever is connected. Its words come from two sources:
 * setTexts() supplies the title, the help and the unlock button, which are blank until then, while
 * the back button takes its word from Qt's own translations. That is why the back text is also
 * renewed in changeEvent().
 */
#include "pos/screen/config/config_locked_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "pos/screen/config/config_form.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// Draws a telephone keypad: three rows of three dots at x 6, 12 and 18 and y 4.5, 10 and 15.5,
// then a single dot under the middle column.
QIcon dialPadIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                    p.drawEllipse(QPointF(6 + column * 6, 4.5 + row * 5.5), 1.2, 1.2);
                }
            }
            p.drawEllipse(QPointF(12, 21), 1.2, 1.2);
        },
        colour);
}

QIcon backArrowIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
            // The head's middle point is the left end of the shaft, so the strokes meet in one
            // tip.
            p.drawPolyline(QPolygonF({QPointF(10.5, 6), QPointF(4.5, 12), QPointF(10.5, 18)}));
        },
        colour);
}

// The toolkit's own word for going back, without its arrow and mnemonic.
QString toolkitBackText() {
    // The context and source text must stay exactly as Qt's wizard has them, or no translation is
    // found. Untranslated, "< &Back" loses its ampersand and then its arrow, giving "Back".
    QString text = QCoreApplication::translate("QWizard", "< &Back");
    text.remove(QLatin1Char('&'));
    if (text.startsWith(QLatin1Char('<'))) {
        text = text.mid(1).trimmed();
    }
    return text;
}

}  // namespace

ConfigLockedView::ConfigLockedView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lockedView"));
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);

    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);

    auto* icon = new QLabel(column);
    icon->setObjectName(QStringLiteral("lockIcon"));
    icon->setPixmap(NorvaneIcons::lock(NorvaneTheme::primary()).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    m_title = NorvaneTheme::heading(QString(), 1.4, column);
    m_title->setObjectName(QStringLiteral("lockedTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);

    m_help = ConfigForm::label(column, QStringLiteral("lockedHelp"));
    m_help->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_help);

    m_unlock = new QPushButton(dialPadIcon(NorvaneTheme::onPrimary()), QString(), column);
    m_unlock->setObjectName(QStringLiteral("unlockButton"));
    m_unlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_unlock, &QPushButton::clicked, this, &ConfigLockedView::unlockRequested);
    layout->addWidget(m_unlock);

    m_back = new QPushButton(backArrowIcon(NorvaneTheme::primary()), toolkitBackText(), column);
    m_back->setObjectName(QStringLiteral("lockedBack"));
    m_back->setProperty("variant", QStringLiteral("text"));
    connect(m_back, &QPushButton::clicked, this, &ConfigLockedView::backRequested);
    layout->addWidget(m_back, 0, Qt::AlignHCenter);

    // The column gets six of eight parts of the width, roughly 300 of 400 pixels, until its
    // maximum of 420 stops it growing.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 6);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

void ConfigLockedView::setTexts(const PosText& texts) {
    m_title->setText(texts.config(QStringLiteral("settingsLocked")));
    m_help->setText(texts.config(QStringLiteral("enterPinHelp")));
    m_unlock->setText(texts.config(QStringLiteral("unlockSettings")));
    // Follows the translators installed in the application, not the language of `texts`.
    m_back->setText(toolkitBackText());
}

void ConfigLockedView::changeEvent(QEvent* event) {
    // Qt sends LanguageChange when a translator is installed or removed. The pointer is null until
    // the constructor has made the button.
    if (event->type() == QEvent::LanguageChange && m_back) {
        m_back->setText(toolkitBackText());
    }
    QWidget::changeEvent(event);
}
