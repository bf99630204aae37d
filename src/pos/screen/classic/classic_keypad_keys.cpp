/*
 * Lays out the keys and decides where a tap goes: to the till as an action, to the keypad, or into
 * the order-card number kept here. Keys are told apart by fixed names, also used in their object
 * names, so key() and pressed() work the same in any language while setText() changes captions
 * only.
 */
#include "pos/screen/classic/classic_keypad_keys.h"

#include <QResizeEvent>
#include <cmath>

#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/widgets/classic_canvas.h"

#include "pos/services/till/classic_keypad.h"

namespace {

const QString kClose = QStringLiteral("Fechar");
const QString kQuick = QStringLiteral("Quick");

bool isDigit(const QString& key) { return key.size() == 1 && key[0] >= u'0' && key[0] <= u'9'; }

}  // namespace

ClassicKeypadKeys::ClassicKeypadKeys(ClassicKeypad* keypad, PosText text, QWidget* parent)
    : QWidget(parent), m_keypad(keypad) {
    // The place in this list is the place on the grid: "0" has index 10, so it goes to column 10 %
    // 3 = 1 and row 10 / 3 = 3.
    static const QStringList names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", ",", "*", kClose, kQuick};
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString caption = name == kClose ? text.ui(QStringLiteral("close"))
                                : name == kQuick ? text.ui(QStringLiteral("quick"))
                                                 : name;
        const QString sprite = name == kClose   ? QStringLiteral("pos_botoes_linha_c_peq.png")
                               : name == kQuick ? QStringLiteral("pos_botoes_linha_e_peq.png")
                                                : QStringLiteral("pos_botoes_azul_peq.png");
        auto* button = new ClassicButton(caption, sprite, [this, name] { pressed(name); }, this);
        button->setObjectName(QStringLiteral("key-") + name);
        // A tap leaves the keyboard focus where it is.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFontSize(name == kClose ? 15 : 14);
        m_keys.append(button);
    }
    // The size at scale 1: 60 * 2 + 55 = 175 by 50 * 4 + 45 = 245. Qt holds back the resize event
    // of a hidden widget, hence the direct relayout().
    resize(kColumnStep * 2 + kKeyWidth, kRowStep * 4 + kKeyHeight);
    relayout();
}

void ClassicKeypadKeys::setText(const PosText& text) {
    if (ClassicButton* close = key(kClose))
        close->setText(text.ui(QStringLiteral("close")));
    if (ClassicButton* quick = key(kQuick))
        quick->setText(text.ui(QStringLiteral("quick")));
}

void ClassicKeypadKeys::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ClassicKeypadKeys::relayout() {
    // The keys' units: the canvas's scale when on one, else one pixel each.
    const double scale = width() / double(kColumnStep * 2 + kKeyWidth);
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const int column = int(i % 3);
        const int row = int(i / 3);
        // Both edges are rounded and the size is their difference, so rounding errors do not add
        // up. At a width of 180, column 1 runs from 62 to 118 and is 56 wide, and column 2 ends
        // exactly at 180.
        const int left = int(std::lround(kColumnStep * column * scale));
        const int top = int(std::lround(kRowStep * row * scale));
        m_keys[i]->setGeometry(left, top, int(std::lround((kColumnStep * column + kKeyWidth) * scale)) - left,
                               int(std::lround((kRowStep * row + kKeyHeight) * scale)) - top);
    }
}

QString ClassicKeypadKeys::typeCommandKey(const QString& typed, const QString& key) {
    if (key == u"C")
        return QString();
    if (isDigit(key) && typed.size() < kMaxCommandDigits)
        return typed + key;
    return typed;
}

void ClassicKeypadKeys::setCommandTyping(bool typing) {
    // Only the change from off to on empties the number; a repeated call keeps the digits typed so
    // far.
    if (typing && !m_commandTyping)
        m_commandText.clear();
    m_commandTyping = typing;
}

void ClassicKeypadKeys::setBusy(bool busy) {
    m_busy = busy;
    for (ClassicButton* button : m_keys)
        button->setEnabled(!busy);
}

void ClassicKeypadKeys::setEntryOnly(bool entryOnly) {
    m_entryOnly = entryOnly;
    if (ClassicButton* quick = key(kQuick))
        quick->setVisible(!entryOnly);
}

// Null when no key has the name, which is why callers test the result.
ClassicButton* ClassicKeypadKeys::key(const QString& name) const {
    return findChild<ClassicButton*>(QStringLiteral("key-") + name, Qt::FindDirectChildrenOnly);
}

void ClassicKeypadKeys::pressed(const QString& name) {
    if (m_busy)
        return;
    // Handled before the keypad is tested, so both actions work without one.
    if (name == kClose || name == kQuick) {
        emit actionRequested(name);
        return;
    }
    if (!m_keypad)
        return;
    if (name == u"*") {
        emit multiplied(m_keypad->multiplyTarget());
        return;
    }
    if (m_commandTyping && name != u",") {
        const QString typed = typeCommandKey(m_commandText, name);
        // A digit after the sixth, or "C" on an empty number, changes nothing and so emits
        // nothing.
        if (typed != m_commandText) {
            m_commandText = typed;
            emit commandTyped(m_commandText);
        }
        return;
    }
    // The card number takes no comma: it goes to the keypad's field.
    m_keypad->press(name);
}
