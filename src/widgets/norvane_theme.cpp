/*
 * Supplies the colours, the palette, the style sheet and a few ready-made widgets that give the
 * program one look. The palette and the style sheet both draw on the fixed colour functions.
 * apply() installs style, palette and sheet in that order, then adds one application-wide event
 * filter that restyles text fields when their read-only state changes. The label and progress bar
 * helpers return new widgets parented to the widget passed in.
 */
#include "widgets/norvane_theme.h"

#include <QLabel>
#include <QProgressBar>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>

// The colours are the light tones of the tonal palettes that grow from the seed: the
// seed itself as the primary, near-white surfaces with a faint cast of it, dark text.

QColor NorvaneTheme::seed() { return QColor::fromRgba(0xFF006777); }

QColor NorvaneTheme::primary() { return seed(); }
QColor NorvaneTheme::onPrimary() { return QColor(0xFF, 0xFF, 0xFF); }
QColor NorvaneTheme::primaryContainer() { return QColor(0xA6, 0xEE, 0xFF); }
QColor NorvaneTheme::surface() { return QColor(0xF5, 0xFA, 0xFB); }
QColor NorvaneTheme::onSurface() { return QColor(0x17, 0x1D, 0x1E); }
QColor NorvaneTheme::surfaceVariant() { return QColor(0xDB, 0xE4, 0xE6); }
QColor NorvaneTheme::outline() { return QColor(0x6F, 0x79, 0x7A); }
QColor NorvaneTheme::error() { return QColor(0xBA, 0x1A, 0x1A); }
QColor NorvaneTheme::topBar() { return QColor(0xFF, 0xFF, 0xFF); }

// Setting a role without a group fills the active, inactive and disabled groups together, so the
// disabled overrides have to come last; placed earlier they would be overwritten.
QPalette NorvaneTheme::palette() {
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor muted(0x3F, 0x48, 0x4A);

    QPalette p;
    p.setColor(QPalette::Window, surface());
    p.setColor(QPalette::WindowText, onSurface());
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, QColor(0xEF, 0xF5, 0xF6));
    p.setColor(QPalette::Text, onSurface());
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, white);
    p.setColor(QPalette::ButtonText, onSurface());
    p.setColor(QPalette::BrightText, error());
    p.setColor(QPalette::Highlight, primary());
    p.setColor(QPalette::HighlightedText, onPrimary());
    p.setColor(QPalette::Link, primary());
    // darker(130) divides the HSV value by 1.3: the 0x77 of the seed, 119, becomes about 91 at the
    // same hue.
    p.setColor(QPalette::LinkVisited, primary().darker(130));
    p.setColor(QPalette::ToolTipBase, onSurface());
    p.setColor(QPalette::ToolTipText, surface());
    p.setColor(QPalette::Light, white);
    p.setColor(QPalette::Midlight, surfaceVariant());
    p.setColor(QPalette::Mid, outline());
    p.setColor(QPalette::Dark, muted);
    p.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));

    // The normal text colour at alpha 0x61, 97 of 255 or about 38 percent, so disabled text fades
    // towards what lies behind it.
    const QColor disabledText(0x17, 0x1D, 0x1E, 0x61);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, surface());
    p.setColor(QPalette::Disabled, QPalette::Button, surface());
    p.setColor(QPalette::Disabled, QPalette::Highlight, surfaceVariant());
    return p;
}

// Built on the first call and kept, which works because its colours are constants. The markers
// follow the order of the arg() list, so a new colour belongs at its end; a single call fills them
// all, so %10 is read as ten. Buttons trade padding for border too: 1 + 8 pixels become 2 + 7 on
// focus. Their least height is 18 + 16 + 2 = 36, twice the radius, which gives round ends.
QString NorvaneTheme::styleSheet() {
    // Input fields keep their width when focused: the thicker outline takes one pixel
    // of the padding.
    static const QString sheet =
        QStringLiteral(R"(
QLineEdit, QComboBox, QPlainTextEdit {
    background: #FFFFFF;
    color: %1;
    border: 1px solid %2;
    border-radius: 4px;
    padding: 6px 8px;
    selection-background-color: %3;
    selection-color: %4;
}
QPlainTextEdit { padding: 4px; }
QLineEdit:focus, QComboBox:focus, QPlainTextEdit:focus {
    border: 2px solid %3;
    padding: 5px 7px;
}
QPlainTextEdit:focus { padding: 3px; }
QLineEdit:disabled, QComboBox:disabled, QPlainTextEdit:disabled {
    background: %5;
    border-color: %6;
}
QLineEdit[readOnly="true"], QPlainTextEdit[readOnly="true"],
QLineEdit[readOnly="true"]:focus, QPlainTextEdit[readOnly="true"]:focus {
    background: %5;
    border: 1px solid %6;
    padding: 6px 8px;
}
QPlainTextEdit[readOnly="true"], QPlainTextEdit[readOnly="true"]:focus { padding: 4px; }
QPushButton {
    background: %3;
    color: %4;
    border: 1px solid %3;
    border-radius: 18px;
    padding: 8px 20px;
    min-height: 18px;
}
QPushButton:hover { background: %7; border-color: %7; }
QPushButton:pressed { background: %8; border-color: %8; }
QPushButton:focus { border: 2px solid %8; padding: 7px 19px; }
QPushButton:disabled { background: %6; border-color: %6; color: %9; }
QPushButton[variant="outlined"] {
    background: transparent;
    color: %3;
    border: 1px solid %2;
}
QPushButton[variant="outlined"]:hover, QPushButton[variant="text"]:hover { background: %10; }
QPushButton[variant="outlined"]:pressed, QPushButton[variant="text"]:pressed { background: %6; }
QPushButton[variant="outlined"]:focus { border: 2px solid %3; }
QPushButton[variant="text"] {
    background: transparent;
    color: %3;
    border: 1px solid transparent;
    padding: 8px 12px;
}
QPushButton[variant="text"]:focus { border: 2px solid %3; padding: 7px 11px; }
QPushButton[variant="outlined"]:disabled, QPushButton[variant="text"]:disabled {
    background: transparent;
    color: %9;
}
QToolBar, QMenuBar {
    background: %11;
    border: none;
}
)")
            .arg(onSurface().name(), outline().name(), primary().name(), onPrimary().name(), surface().name(),
                 surfaceVariant().name(), primary().lighter(115).name(), primary().darker(125).name(),
                 QStringLiteral("#8A9293"), QStringLiteral("#E6F0F2"), topBar().name());
    return sheet;
}

namespace {

// A field that becomes read-only (or editable again) takes the look of its new state at
// once: style sheets read the property only when a widget is polished.
class ReadOnlyRepolish : public QObject {
public:
    explicit ReadOnlyRepolish(QObject* parent) : QObject(parent) {
        // apply() finds an installed filter by this name. Without Q_OBJECT the class has no
        // meta-object of its own, so the type alone would match any direct child.
        setObjectName(QStringLiteral("norvaneReadOnlyRepolish"));
    }

protected:
    // As an application filter it sees the events of all objects in the main thread, so the cheap
    // type test comes first. The base class returns false, so the field still handles the change
    // itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ReadOnlyChange &&
            (qobject_cast<QLineEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched))) {
            auto* widget = static_cast<QWidget*>(watched);
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
            widget->update();
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void NorvaneTheme::apply(QApplication& application) {
    // Without a Fusion style the current one stays. setStyle() takes ownership and can reset the
    // palette, so the palette is set after it.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(palette());
    application.setStyleSheet(styleSheet());
    // A second call sets the look anew but must not add a second filter, which would repolish each
    // field twice.
    if (!application.findChild<ReadOnlyRepolish*>(QStringLiteral("norvaneReadOnlyRepolish"),
                                                  Qt::FindDirectChildrenOnly))
        application.installEventFilter(new ReadOnlyRepolish(&application));
}

// The size is relative to the label's own font: 12 points at scale 1.25 give 15.
QLabel* NorvaneTheme::heading(const QString& text, qreal scale, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

// A label draws its text in the WindowText role. The explicit hide() keeps the line hidden even
// when its parent is shown, so the caller has to show it.
QLabel* NorvaneTheme::errorLine(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, error());
    label->setPalette(palette);
    label->hide();
    return label;
}

QProgressBar* NorvaneTheme::thinProgressBar(int height, const QColor& track, QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    // A range of 0 to 0 makes the bar run as a busy indicator.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(height);
    // name() gives #RRGGBB, so an alpha value in the track colour is dropped.
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                      "QProgressBar::chunk { background: %2; }")
                           .arg(track.name(), primary().name()));
    return bar;
}
