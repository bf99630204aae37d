/*
 * Keeps the biometric and PIN controls in step with a few state fields, through one refresh that
 * rewrites the controls from those fields. Biometric clicks and the setters write the fields first
 * and then call refresh. The PIN controls work the other way round: a click changes no field and
 * leaves as a signal, and the new state comes back through setPinState. The constructor builds the
 * widgets and ends in setTexts, which fills the labels and runs the first refresh.
 */
#include "pos/screen/config/config_security_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "pos/screen/config/config_form.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

QIcon fingerprintIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            // Arc angles are in sixteenths of a degree, anticlockwise from three o'clock: this one
            // starts at 30 degrees and spans 120, ending at 150.
            p.drawArc(QRectF(4, 3, 16, 18), 30 * 16, 120 * 16);
            p.drawArc(QRectF(7, 6, 10, 12), 0, 180 * 16);
            p.drawLine(QPointF(7, 12), QPointF(7, 17));
            p.drawLine(QPointF(17, 12), QPointF(17, 19));
            p.drawLine(QPointF(12, 11), QPointF(12, 21));
        },
        colour);
}

QIcon passwordIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            p.drawRoundedRect(QRectF(2.5, 7, 19, 10), 2, 2);
            // Three asterisks centred at x = 7, 12 and 17, each an upright stroke crossed by two
            // slanted ones.
            for (int i = 0; i < 3; ++i) {
                p.drawLine(QPointF(7 + i * 5, 10), QPointF(7 + i * 5, 14));
                p.drawLine(QPointF(5.3 + i * 5, 11), QPointF(8.7 + i * 5, 13));
                p.drawLine(QPointF(8.7 + i * 5, 11), QPointF(5.3 + i * 5, 13));
            }
        },
        colour);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::outline().name()));
    return line;
}

}  // namespace

ConfigSecuritySection::ConfigSecuritySection(QWidget* parent)
    : QWidget(parent), m_texts(PosText::fromCode(QStringLiteral("pt-PT"))) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    m_biometric = new QCheckBox(this);
    m_biometric->setObjectName(QStringLiteral("biometricLogin"));
    // clicked comes from the user and not from setChecked, so refresh can set the box without
    // running this handler again.
    connect(m_biometric, &QCheckBox::clicked, this, [this](bool checked) {
        m_allowBiometricLogin = checked;
        refresh();
    });
    box->addWidget(m_biometric);
    m_biometricHelp = ConfigForm::help(this, QStringLiteral("biometricLoginHelp"));
    box->addWidget(m_biometricHelp);

    m_biometricModeRow = new QWidget(this);
    m_biometricModeRow->setObjectName(QStringLiteral("biometricModeRow"));
    auto* mode = new QVBoxLayout(m_biometricModeRow);
    mode->setContentsMargins(0, 0, 0, 0);
    m_biometricModeLabel = ConfigForm::label(m_biometricModeRow, QStringLiteral("biometricModeLabel"));
    mode->addWidget(m_biometricModeLabel);
    m_biometricModeBox = new QComboBox(m_biometricModeRow);
    m_biometricModeBox->setObjectName(QStringLiteral("biometricMode"));
    connect(m_biometricModeBox, &QComboBox::activated, this, [this](int index) {
        // The item data holds the member's name. A name that matches no member leaves the mode as
        // it was, and refresh then selects that mode again.
        if (auto member = memberNamed<BiometricLoginMode>(m_biometricModeBox->itemData(index).toString())) {
            m_biometricMode = *member;
        }
        refresh();
    });
    mode->addWidget(m_biometricModeBox);
    box->addWidget(m_biometricModeRow);

    box->addWidget(divider(this));

    m_protect = new QCheckBox(this);
    m_protect->setObjectName(QStringLiteral("protectSettings"));
    // Qt has already flipped the box when clicked arrives, so it is put back before the request
    // goes out. With the PIN off, a click gives checked = true: the box returns to off and
    // pinLockRequested(true) is emitted.
    connect(m_protect, &QCheckBox::clicked, this, [this](bool checked) {
        // The switch shows the stored state; the dialogs decide whether it changes.
        m_protect->setChecked(m_pinEnabled);
        emit pinLockRequested(checked);
    });
    box->addWidget(m_protect);
    m_protectHelp = ConfigForm::help(this, QStringLiteral("protectSettingsHelp"));
    box->addWidget(m_protectHelp);
    m_changePin = new QPushButton(passwordIcon(NorvaneTheme::primary()), QString(), this);
    m_changePin->setObjectName(QStringLiteral("changePin"));
    m_changePin->setProperty("variant", QStringLiteral("outlined"));
    connect(m_changePin, &QPushButton::clicked, this, &ConfigSecuritySection::changePinRequested);
    box->addWidget(m_changePin, 0, Qt::AlignLeft);

    // Has to come last, because setTexts and its refresh use every widget created above.
    setTexts(m_texts);
}

void ConfigSecuritySection::setBiometricLogin(bool allowed, BiometricLoginMode mode) {
    m_allowBiometricLogin = allowed;
    m_biometricMode = mode;
    refresh();
}

void ConfigSecuritySection::setPinState(bool enabled, bool busy) {
    m_pinEnabled = enabled;
    m_pinBusy = busy;
    refresh();
}

void ConfigSecuritySection::setTexts(const PosText& texts) {
    m_texts = texts;
    const auto t = [&texts](const char* key) { return texts.config(QString::fromLatin1(key)); };
    m_biometric->setText(t("biometricLogin"));
    m_biometricHelp->setText(t("biometricLoginHelp"));
    m_biometricModeLabel->setText(t("biometricMode"));
    m_protect->setText(t("protectSettings"));
    m_protectHelp->setText(t("protectSettingsHelp"));
    m_changePin->setText(t("changePin"));
    refresh();
}

void ConfigSecuritySection::refresh() {
    {
        const QSignalBlocker blocker(m_biometric);
        m_biometric->setChecked(m_allowBiometricLogin);
    }
    m_biometricModeRow->setVisible(m_allowBiometricLogin);
    // The items are given again on each refresh because their labels depend on the language, while
    // the data stays the member name that the activated handler reads.
    ConfigForm::setItems(
        m_biometricModeBox,
        {{m_texts.config(QStringLiteral("biometricAutomatic")), nameOf(BiometricLoginMode::automatic)},
         {m_texts.config(QStringLiteral("biometricButton")), nameOf(BiometricLoginMode::button)}},
        nameOf(m_biometricMode));
    // Icons go by row number, so they are set once the rows exist, and a new mode in the list
    // above needs its own line here.
    m_biometricModeBox->setItemIcon(0, fingerprintIcon(NorvaneTheme::primary()));
    m_biometricModeBox->setItemIcon(1, fingerprintIcon(NorvaneTheme::primary()));
    {
        const QSignalBlocker blocker(m_protect);
        m_protect->setChecked(m_pinEnabled);
    }
    m_protect->setEnabled(!m_pinBusy);
    m_changePin->setVisible(m_pinEnabled);
    m_changePin->setEnabled(!m_pinBusy);
}
