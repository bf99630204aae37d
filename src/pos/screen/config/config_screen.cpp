#include "pos/screen/config/config_screen.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "models/connection_config.h"
#include "pos/models/app_config.h"
#include "pos/models/pos_locale.h"
#include "pos/models/pos_locale_controller.h"
#include "pos/screen/config/config_voice_section.h"
#include "pos/screen/config/configuration_pin_dialog.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/output/bluetooth_printer_link.h"
#include "pos/services/output/qt_bluetooth_printer_link.h"
#include "pos/services/texts/pos_text.h"
#include "services/norvane_config.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// How long a snack bar stays.
constexpr int snackMilliseconds = 4000;

// No text of the configuration table says that a save failed.
const QString saveFailedText = QStringLiteral("Não foi possível guardar a configuração. Tente novamente.");
const QString loadFailedText = QStringLiteral("Não foi possível ler a configuração guardada.");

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
            p.drawPolyline(QPolygonF({QPointF(10.5, 6), QPointF(4.5, 12), QPointF(10.5, 18)}));
        },
        colour);
}

QIcon fingerprintIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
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
            for (int i = 0; i < 3; ++i) {
                p.drawLine(QPointF(7 + i * 5, 10), QPointF(7 + i * 5, 14));
                p.drawLine(QPointF(5.3 + i * 5, 11), QPointF(8.7 + i * 5, 13));
                p.drawLine(QPointF(8.7 + i * 5, 11), QPointF(5.3 + i * 5, 13));
            }
        },
        colour);
}

// The toolkit's own word for going back, without its arrow and mnemonic.
QString toolkitBackText() {
    QString text = QCoreApplication::translate("QWizard", "< &Back");
    text.remove(QLatin1Char('&'));
    if (text.startsWith(QLatin1Char('<'))) {
        text = text.mid(1).trimmed();
    }
    return text;
}

QLabel* plainLabel(QWidget* parent, const QString& objectName = {}) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    return label;
}

QLabel* helpLabel(QWidget* parent, const QString& objectName) {
    QLabel* label = plainLabel(parent, objectName);
    label->setProperty("role", QStringLiteral("help"));
    return label;
}

// Sets a combo box's items (label, value) keeping the value shown when it is still there.
void setItems(QComboBox* box, const QList<std::pair<QString, QString>>& items, const QString& current) {
    const QSignalBlocker blocker(box);
    box->clear();
    for (const auto& [label, value] : items) {
        box->addItem(label, value);
    }
    box->setCurrentIndex(box->findData(current));
}

QString formStyleSheet() {
    return QStringLiteral(R"(
QFrame#configSection {
    background: #FFFFFF;
    border: 1px solid %1;
    border-radius: 12px;
}
QLabel[role="sectionTitle"] { font-weight: bold; }
QLabel[role="help"] { color: #5A6466; }
QLabel[role="error"] { color: %2; }
QLineEdit[error="true"] { border: 2px solid %2; padding: 5px 7px; }
QPushButton[segment="true"], QPushButton[segment="first"], QPushButton[segment="last"] {
    background: transparent;
    color: %3;
    border: 1px solid %1;
    border-radius: 0px;
    padding: 8px 20px;
}
QPushButton[segment="first"] { border-top-left-radius: 18px; border-bottom-left-radius: 18px; }
QPushButton[segment="last"] { border-top-right-radius: 18px; border-bottom-right-radius: 18px; }
QPushButton[segment="true"]:checked, QPushButton[segment="first"]:checked, QPushButton[segment="last"]:checked {
    background: %4;
    color: %3;
    font-weight: bold;
}
)")
        .arg(NorvaneTheme::outline().name(), NorvaneTheme::error().name(), NorvaneTheme::primary().name(),
             NorvaneTheme::primaryContainer().name());
}

// A two-segment choice; the buttons carry the values 0 and 1 as their group ids.
QWidget* segmented(QWidget* parent, QButtonGroup* group, const QString& first, const QString& second,
                   const QString& firstName, const QString& secondName) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    int id = 0;
    for (const auto& [text, name] : {std::pair{first, firstName}, std::pair{second, secondName}}) {
        auto* button = new QPushButton(text, row);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setProperty("segment", id == 0 ? QStringLiteral("first") : QStringLiteral("last"));
        group->addButton(button, id++);
        layout->addWidget(button, 1);
    }
    return row;
}

// The lines of a footer typed in a text box, without the empty lines at its end.
QStringList footerLines(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = line.trimmed();
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::outline().name()));
    return line;
}

}  // namespace

ConfigScreen::ConfigScreen(QWidget* parent) : ConfigScreen(std::shared_ptr<PosSpeechEngine>{}, parent) {}

ConfigScreen::ConfigScreen(std::shared_ptr<PosSpeechEngine> engine, QWidget* parent)
    : QWidget(parent), m_pinService(std::make_unique<ConfigurationPinService>()) {
    setObjectName(QStringLiteral("configScreen"));
    m_voice = new ConfigVoiceSection(std::move(engine), this);
    m_voice->setObjectName(QStringLiteral("voiceSection"));
    build();

    connect(m_voice, &ConfigVoiceSection::languageChanged, this, [this](const QString&) { retranslate(); });
    connect(m_voice, &ConfigVoiceSection::message, this, &ConfigScreen::showSnack);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ConfigScreen::onApplicationStateChanged);

    retranslate();
    refresh();
    // Started from the event loop, so that whoever made the page sees all its signals.
    QTimer::singleShot(0, this, [this] { loadConfig(); });
}

ConfigScreen::~ConfigScreen() = default;

QString ConfigScreen::languageCode() const { return m_voice->selectedLanguageCode(); }

PosText ConfigScreen::strings() const { return PosText::fromCode(languageCode()); }

void ConfigScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_views = new QStackedWidget(this);
    layout->addWidget(m_views, 1);

    m_loadingView = new QWidget(m_views);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    auto* loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusyIndicator(m_loadingView, 40), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_views->addWidget(m_loadingView);

    m_lockedView = buildLockedView();
    m_views->addWidget(m_lockedView);

    m_formView = new QScrollArea(m_views);
    m_formView->setObjectName(QStringLiteral("formView"));
    m_formView->setWidgetResizable(true);
    m_formView->setFrameShape(QFrame::NoFrame);
    m_formView->setWidget(buildForm());
    m_views->addWidget(m_formView);

    m_snack = new QLabel(this);
    m_snack->setObjectName(QStringLiteral("snackBar"));
    m_snack->setTextFormat(Qt::PlainText);
    m_snack->setWordWrap(true);
    m_snack->setStyleSheet(QStringLiteral("background: #323232; color: #FFFFFF; padding: 12px 16px;"));
    m_snack->hide();
    layout->addWidget(m_snack);

    m_snackTimer = new QTimer(this);
    m_snackTimer->setSingleShot(true);
    m_snackTimer->setInterval(snackMilliseconds);
    connect(m_snackTimer, &QTimer::timeout, m_snack, &QWidget::hide);
}

QWidget* ConfigScreen::buildLockedView() {
    auto* view = new QWidget(m_views);
    view->setObjectName(QStringLiteral("lockedView"));
    auto* outer = new QVBoxLayout(view);
    outer->addStretch(1);

    auto* column = new QWidget(view);
    column->setMaximumWidth(420);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(14);

    auto* icon = new QLabel(column);
    icon->setObjectName(QStringLiteral("lockIcon"));
    icon->setPixmap(NorvaneIcons::lock(NorvaneTheme::primary()).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    m_lockedTitle = NorvaneTheme::heading(QString(), 1.4, column);
    m_lockedTitle->setObjectName(QStringLiteral("lockedTitle"));
    m_lockedTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lockedTitle);

    m_lockedHelp = plainLabel(column, QStringLiteral("lockedHelp"));
    m_lockedHelp->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lockedHelp);

    m_unlockButton = new QPushButton(dialPadIcon(NorvaneTheme::onPrimary()), QString(), column);
    m_unlockButton->setObjectName(QStringLiteral("unlockButton"));
    m_unlockButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_unlockButton, &QPushButton::clicked, this, [this] { unlockConfiguration(); });
    layout->addWidget(m_unlockButton);

    m_lockedBack = new QPushButton(backArrowIcon(NorvaneTheme::primary()), toolkitBackText(), column);
    m_lockedBack->setObjectName(QStringLiteral("lockedBack"));
    m_lockedBack->setProperty("variant", QStringLiteral("text"));
    connect(m_lockedBack, &QPushButton::clicked, this, &ConfigScreen::requestClose);
    layout->addWidget(m_lockedBack, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 6);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    return view;
}

QWidget* ConfigScreen::section(const QString& objectName, QLabel** title, QWidget* content) {
    auto* card = new QFrame(content->parentWidget());
    card->setObjectName(QStringLiteral("configSection"));
    card->setProperty("section", objectName);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    *title = plainLabel(card, objectName + QStringLiteral("Title"));
    (*title)->setProperty("role", QStringLiteral("sectionTitle"));
    layout->addWidget(*title);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

QWidget* ConfigScreen::buildForm() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("configForm"));
    page->setStyleSheet(formStyleSheet());
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 20, 16, 24);

    auto* column = new QWidget(page);
    column->setMaximumWidth(680);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    outer->addStretch(1);
    outer->addWidget(column, 40, Qt::AlignTop);
    outer->addStretch(1);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_title = NorvaneTheme::heading(QString(), 1.6, column);
    m_title->setObjectName(QStringLiteral("configTitle"));
    layout->addWidget(m_title);
    m_subtitle = helpLabel(column, QStringLiteral("configSubtitle"));
    layout->addWidget(m_subtitle);

    // Back-office addresses and the demo country.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        QWidget* editor = buildAddressEditor();
        editor->setParent(content);
        box->addWidget(editor);
        m_testCountryLabel = plainLabel(content, QStringLiteral("testCountryLabel"));
        box->addWidget(m_testCountryLabel);
        m_testCountryBox = new QComboBox(content);
        m_testCountryBox->setObjectName(QStringLiteral("testCountry"));
        connect(m_testCountryBox, &QComboBox::activated, this, [this](int index) {
            if (auto member = memberNamed<TestCountry>(m_testCountryBox->itemData(index).toString())) {
                m_testCountry = *member;
            }
            refresh();
        });
        box->addWidget(m_testCountryBox);
        m_testCountryHelp = helpLabel(content, QStringLiteral("testCountryHelp"));
        box->addWidget(m_testCountryHelp);
        layout->addWidget(section(QStringLiteral("apiSection"), &m_apiSectionTitle, content));
    }

    // Printer.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(10);
        m_printerKind = new QButtonGroup(content);
        box->addWidget(segmented(content, m_printerKind, QStringLiteral("Bluetooth"), QStringLiteral("IP"),
                                 QStringLiteral("printerBluetooth"), QStringLiteral("printerNetwork")));
        connect(m_printerKind, &QButtonGroup::idClicked, this, [this](int id) {
            m_printerType = id == 0 ? PrinterType::bluetooth : PrinterType::ip;
            refresh();
            if (m_printerType == PrinterType::bluetooth) {
                loadPairedPrinters();
            }
        });
        m_paperWidth = new QButtonGroup(content);
        box->addWidget(segmented(content, m_paperWidth, QStringLiteral("58mm"), QStringLiteral("80mm"),
                                 QStringLiteral("paper58"), QStringLiteral("paper80")));
        connect(m_paperWidth, &QButtonGroup::idClicked, this, [this](int id) {
            m_paperSize = id == 0 ? PrinterPaperSize::mm58 : PrinterPaperSize::mm80;
            refresh();
        });

        m_bluetoothPicker = new QWidget(content);
        m_bluetoothPicker->setObjectName(QStringLiteral("bluetoothPicker"));
        auto* picker = new QVBoxLayout(m_bluetoothPicker);
        picker->setContentsMargins(0, 0, 0, 0);
        m_printerListBusy = new BusyIndicator(m_bluetoothPicker, 28);
        picker->addWidget(m_printerListBusy, 0, Qt::AlignHCenter);
        m_pairedPrinterLabel = plainLabel(m_bluetoothPicker, QStringLiteral("pairedPrinterLabel"));
        picker->addWidget(m_pairedPrinterLabel);
        m_pairedPrinter = new QComboBox(m_bluetoothPicker);
        m_pairedPrinter->setObjectName(QStringLiteral("pairedPrinter"));
        connect(m_pairedPrinter, &QComboBox::activated, this, [this](int index) {
            m_bluetoothPrinterMac = m_pairedPrinter->itemData(index).toString();
            refresh();
        });
        picker->addWidget(m_pairedPrinter);
        m_refreshPrinters = new QPushButton(m_bluetoothPicker);
        m_refreshPrinters->setObjectName(QStringLiteral("refreshPrinters"));
        m_refreshPrinters->setProperty("variant", QStringLiteral("text"));
        connect(m_refreshPrinters, &QPushButton::clicked, this, [this] { loadPairedPrinters(); });
        m_printerListNote = helpLabel(m_bluetoothPicker, QStringLiteral("pairedPrinterNote"));
        picker->addWidget(m_printerListNote);
        picker->addWidget(m_refreshPrinters, 0, Qt::AlignLeft);
        box->addWidget(m_bluetoothPicker);

        m_ipPicker = new QWidget(content);
        m_ipPicker->setObjectName(QStringLiteral("ipPicker"));
        auto* ip = new QVBoxLayout(m_ipPicker);
        ip->setContentsMargins(0, 0, 0, 0);
        m_printerIpLabel = plainLabel(m_ipPicker, QStringLiteral("printerIpLabel"));
        ip->addWidget(m_printerIpLabel);
        m_printerIp = new QLineEdit(m_ipPicker);
        m_printerIp->setObjectName(QStringLiteral("printerIp"));
        m_printerIp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        ip->addWidget(m_printerIp);
        box->addWidget(m_ipPicker);
        layout->addWidget(section(QStringLiteral("printer"), &m_printerSectionTitle, content));
    }

    // Document output.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        const auto field = [content, box](const QString& name, QLabel** label, QLineEdit** edit) {
            *label = plainLabel(content, name + QStringLiteral("Label"));
            box->addWidget(*label);
            *edit = new QLineEdit(content);
            (*edit)->setObjectName(name);
            box->addWidget(*edit);
        };
        field(QStringLiteral("softwareCertificate"), &m_certificateLabel, &m_certificate);
        m_certificate->setText(AppConfig::defaultSoftwareCertificateNumber());
        field(QStringLiteral("ticketClosingLine"), &m_ticketClosingLabel, &m_ticketClosing);
        field(QStringLiteral("documentClosingLine"), &m_documentClosingLabel, &m_documentClosing);
        m_emailFooterLabel = plainLabel(content, QStringLiteral("emailFooterLabel"));
        box->addWidget(m_emailFooterLabel);
        m_emailFooter = new QPlainTextEdit(content);
        m_emailFooter->setObjectName(QStringLiteral("emailFooter"));
        m_emailFooter->setTabChangesFocus(true);
        m_emailFooter->setFixedHeight(m_emailFooter->fontMetrics().lineSpacing() * 4 + 16);
        box->addWidget(m_emailFooter);
        m_emailFooterHelp = helpLabel(content, QStringLiteral("emailFooterHelp"));
        box->addWidget(m_emailFooterHelp);
        layout->addWidget(section(QStringLiteral("documentOutput"), &m_documentSectionTitle, content));
    }

    // Voice and assistant.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        m_voice->setParent(content);
        box->addWidget(m_voice);
        layout->addWidget(section(QStringLiteral("voiceAi"), &m_voiceSectionTitle, content));
    }

    // Terminal.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        m_terminalLabel = plainLabel(content, QStringLiteral("terminalLabel"));
        box->addWidget(m_terminalLabel);
        m_terminalBox = new QComboBox(content);
        m_terminalBox->setObjectName(QStringLiteral("terminal"));
        m_terminalBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_terminalBox->setMinimumContentsLength(12);
        connect(m_terminalBox, &QComboBox::activated, this, [this](int index) {
            if (auto member = memberNamed<PosTerminal>(m_terminalBox->itemData(index).toString())) {
                m_terminal = *member;
            }
            refresh();
        });
        box->addWidget(m_terminalBox);
        layout->addWidget(section(QStringLiteral("terminalSection"), &m_terminalSectionTitle, content));
    }

    // Security.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        m_biometric = new QCheckBox(content);
        m_biometric->setObjectName(QStringLiteral("biometricLogin"));
        connect(m_biometric, &QCheckBox::clicked, this, [this](bool checked) {
            m_allowBiometricLogin = checked;
            refresh();
        });
        box->addWidget(m_biometric);
        m_biometricHelp = helpLabel(content, QStringLiteral("biometricLoginHelp"));
        box->addWidget(m_biometricHelp);

        m_biometricModeRow = new QWidget(content);
        m_biometricModeRow->setObjectName(QStringLiteral("biometricModeRow"));
        auto* mode = new QVBoxLayout(m_biometricModeRow);
        mode->setContentsMargins(0, 0, 0, 0);
        m_biometricModeLabel = plainLabel(m_biometricModeRow, QStringLiteral("biometricModeLabel"));
        mode->addWidget(m_biometricModeLabel);
        m_biometricModeBox = new QComboBox(m_biometricModeRow);
        m_biometricModeBox->setObjectName(QStringLiteral("biometricMode"));
        connect(m_biometricModeBox, &QComboBox::activated, this, [this](int index) {
            if (auto member =
                    memberNamed<BiometricLoginMode>(m_biometricModeBox->itemData(index).toString())) {
                m_biometricMode = *member;
            }
            refresh();
        });
        mode->addWidget(m_biometricModeBox);
        box->addWidget(m_biometricModeRow);

        box->addWidget(divider(content));

        m_protect = new QCheckBox(content);
        m_protect->setObjectName(QStringLiteral("protectSettings"));
        connect(m_protect, &QCheckBox::clicked, this, [this](bool checked) {
            // The switch shows the stored state; the dialogs decide whether it changes.
            m_protect->setChecked(m_pinEnabled);
            setConfigurationPinEnabled(checked);
        });
        box->addWidget(m_protect);
        m_protectHelp = helpLabel(content, QStringLiteral("protectSettingsHelp"));
        box->addWidget(m_protectHelp);
        m_changePin = new QPushButton(passwordIcon(NorvaneTheme::primary()), QString(), content);
        m_changePin->setObjectName(QStringLiteral("changePin"));
        m_changePin->setProperty("variant", QStringLiteral("outlined"));
        connect(m_changePin, &QPushButton::clicked, this, [this] { changeConfigurationPin(); });
        box->addWidget(m_changePin, 0, Qt::AlignLeft);
        layout->addWidget(section(QStringLiteral("security"), &m_securitySectionTitle, content));
    }

    // Updates.
    {
        auto* content = new QWidget(column);
        auto* box = new QVBoxLayout(content);
        box->setContentsMargins(0, 0, 0, 0);
        m_showUpdatesBox = new QCheckBox(content);
        m_showUpdatesBox->setObjectName(QStringLiteral("showUpdates"));
        connect(m_showUpdatesBox, &QCheckBox::clicked, this, [this](bool checked) {
            m_showUpdates = checked;
            refresh();
        });
        box->addWidget(m_showUpdatesBox);
        m_updatesHelp = helpLabel(content, QStringLiteral("updatesHelp"));
        box->addWidget(m_updatesHelp);
        layout->addWidget(section(QStringLiteral("updates"), &m_updatesSectionTitle, content));
    }

    m_saveButton = new QPushButton(column);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_saveButton);
    layout->addStretch(1);
    return page;
}

void ConfigScreen::retranslate() {
    const PosText texts = strings();
    const auto t = [&texts](const char* key) { return texts.config(QString::fromLatin1(key)); };

    m_lockedTitle->setText(t("settingsLocked"));
    m_lockedHelp->setText(t("enterPinHelp"));
    m_unlockButton->setText(t("unlockSettings"));
    m_lockedBack->setText(toolkitBackText());

    m_title->setText(t("title"));
    m_subtitle->setText(t("subtitle"));
    m_apiSectionTitle->setText(t("apiSection"));
    retranslateAddresses();
    m_testCountryLabel->setText(t("testCountry"));
    m_testCountryHelp->setText(t("testCountryHelp"));

    m_printerSectionTitle->setText(t("printer"));
    m_pairedPrinterLabel->setText(t("pairedPrinter"));
    m_refreshPrinters->setText(t("refreshList"));
    m_printerIpLabel->setText(t("printerIp"));

    m_documentSectionTitle->setText(t("documentOutput"));
    m_certificateLabel->setText(t("softwareCertificate"));
    m_ticketClosingLabel->setText(t("ticketClosingLine"));
    m_documentClosingLabel->setText(t("documentClosingLine"));
    m_emailFooterLabel->setText(t("emailFooter"));
    m_emailFooterHelp->setText(t("emailFooterHelp"));

    m_voiceSectionTitle->setText(t("voiceAi"));
    m_voice->setTexts(texts);

    m_terminalSectionTitle->setText(t("terminalSection"));
    m_terminalLabel->setText(t("terminal"));

    m_securitySectionTitle->setText(t("security"));
    m_biometric->setText(t("biometricLogin"));
    m_biometricHelp->setText(t("biometricLoginHelp"));
    m_biometricModeLabel->setText(t("biometricMode"));
    m_protect->setText(t("protectSettings"));
    m_protectHelp->setText(t("protectSettingsHelp"));
    m_changePin->setText(t("changePin"));

    m_updatesSectionTitle->setText(t("updates"));
    m_showUpdatesBox->setText(t("showUpdates"));
    m_updatesHelp->setText(t("updatesOff"));

    refresh();
}

void ConfigScreen::refresh() {
    const PosText texts = strings();
    m_updating = true;

    if (m_loading) {
        m_views->setCurrentWidget(m_loadingView);
    } else if (m_pinEnabled && !m_unlocked) {
        m_views->setCurrentWidget(m_lockedView);
    } else {
        m_views->setCurrentWidget(m_formView);
    }

    refreshAddresses();
    setItems(m_testCountryBox,
             {{texts.config(QStringLiteral("testCountryAutomatic")), nameOf(TestCountry::automatic)},
              {texts.config(QStringLiteral("testCountryPortugal")), nameOf(TestCountry::portugal)},
              {texts.config(QStringLiteral("testCountryBrazil")), nameOf(TestCountry::brazil)}},
             nameOf(m_testCountry));

    refreshPrinter();

    const QStringList terminalKeys = {QStringLiteral("terminal0"), QStringLiteral("terminal1"),
                                      QStringLiteral("terminal2"), QStringLiteral("terminal3"),
                                      QStringLiteral("terminal4")};
    QList<std::pair<QString, QString>> terminals;
    for (qsizetype i = 0; i < membersOf<PosTerminal>().size(); ++i) {
        terminals.append({texts.config(terminalKeys.value(i)), nameOf(membersOf<PosTerminal>().at(i))});
    }
    setItems(m_terminalBox, terminals, nameOf(m_terminal));
    for (int i = 0; i < m_terminalBox->count(); ++i) {
        m_terminalBox->setItemData(i, m_terminalBox->itemText(i), Qt::ToolTipRole);
    }

    refreshSecurity();
    {
        const QSignalBlocker blocker(m_showUpdatesBox);
        m_showUpdatesBox->setChecked(m_showUpdates);
    }

    m_saveButton->setText(texts.config(m_saving ? QStringLiteral("saving") : QStringLiteral("saveEnter")));
    m_saveButton->setEnabled(!m_saving);
    m_updating = false;
}

void ConfigScreen::refreshPrinter() {
    m_printerKind->button(m_printerType == PrinterType::bluetooth ? 0 : 1)->setChecked(true);
    m_paperWidth->button(m_paperSize == PrinterPaperSize::mm58 ? 0 : 1)->setChecked(true);
    const bool bluetooth = m_printerType == PrinterType::bluetooth;
    m_bluetoothPicker->setVisible(bluetooth);
    m_ipPicker->setVisible(!bluetooth);

    m_printerListBusy->setVisible(m_loadingPrinters);
    m_pairedPrinterLabel->setVisible(!m_loadingPrinters);
    m_pairedPrinter->setVisible(!m_loadingPrinters);
    m_refreshPrinters->setVisible(!m_loadingPrinters);
    QList<std::pair<QString, QString>> printers;
    for (const auto& [name, mac] : m_pairedPrinters) {
        printers.append({QStringLiteral("%1 (%2)").arg(name, mac), mac});
    }
    // The chosen printer shows only when it is listed.
    setItems(m_pairedPrinter, printers, m_bluetoothPrinterMac.value_or(QString()));
    m_pairedPrinter->setEnabled(!printers.isEmpty());
    m_printerListNote->setVisible(!m_loadingPrinters && !m_printerListKey.isEmpty());
    m_printerListNote->setText(m_printerListKey.isEmpty() ? QString() : strings().config(m_printerListKey));
}

void ConfigScreen::refreshSecurity() {
    const PosText texts = strings();
    {
        const QSignalBlocker blocker(m_biometric);
        m_biometric->setChecked(m_allowBiometricLogin);
    }
    m_biometricModeRow->setVisible(m_allowBiometricLogin);
    setItems(m_biometricModeBox,
             {{texts.config(QStringLiteral("biometricAutomatic")), nameOf(BiometricLoginMode::automatic)},
              {texts.config(QStringLiteral("biometricButton")), nameOf(BiometricLoginMode::button)}},
             nameOf(m_biometricMode));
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

void ConfigScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_lockedBack) {
        m_lockedBack->setText(toolkitBackText());
    }
    QWidget::changeEvent(event);
}

void ConfigScreen::showSnack(const QString& text) {
    m_lastSnack = text;
    m_snack->setText(text);
    m_snack->show();
    m_snackTimer->start();
    emit snackShown(text);
}

void ConfigScreen::requestClose() { emit closeRequested(); }

void ConfigScreen::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || !m_pinEnabled || m_loading || !m_unlocked) {
        return;
    }
    // Back from the background, the user meets the locked view; the edits stay.
    m_unlocked = false;
    refresh();
}

QCoro::Task<void> ConfigScreen::loadConfig() {
    QPointer<ConfigScreen> self(this);
    std::optional<AppConfig> stored;
    bool readFailed = false;
    try {
        QCoro::Task<std::optional<AppConfig>> reading = ConfigService::load();
        stored = co_await std::move(reading);
    } catch (...) {
        readFailed = true;
    }
    if (!self) {
        co_return;
    }

    bool pinEnabled = true;
    try {
        QCoro::Task<bool> asking = m_pinService->isEnabled();
        pinEnabled = co_await std::move(asking);
    } catch (...) {
        // A PIN that cannot be read counts as set.
        pinEnabled = true;
    }
    if (!self) {
        co_return;
    }

    try {
        ConfigVoiceValues voice;
        if (!stored) {
            m_testCountry = resolveTestCountry(PosLocaleController::deviceLocale().country);
            m_apis = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("POS"),
                                       NorvaneConfig::defaultHost(), true}};
            selectApi(QStringLiteral("api_1"), false, false);
        } else {
            const AppConfig& config = *stored;
            m_apis = config.normalizedApiConfigurations();
            selectApi(config.activeApi().id, false, false);
            m_showUpdates = config.showUpdates;
            m_allowBiometricLogin = config.allowBiometricLogin;
            m_biometricMode = config.biometricLoginMode;
            m_testCountry = config.testCountry;
            m_printerType = config.printerType;
            m_paperSize = config.printerPaperSize;
            m_bluetoothPrinterMac = config.bluetoothPrinterMac;
            m_printerIp->setText(config.printerIp.value_or(QString()));
            m_terminal = config.terminal;
            m_scaleComPort = config.scaleComPort;
            m_scaleBaudRate = QString::number(config.scaleBaudRate);
            m_scaleParity = config.scaleParity;
            m_scaleProtocol = config.scaleProtocol;
            m_certificate->setText(config.softwareCertificateNumber);
            m_ticketClosing->setText(config.ticketClosingLine);
            m_documentClosing->setText(config.documentClosingLine);
            m_emailFooter->setPlainText(config.documentEmailFooter.join(QLatin1Char('\n')));
            m_aiMode = config.aiMode;
            voice.aiModelProfile = config.aiModelProfile;
            voice.languageCode = PosLocaleCatalog::normalizeVisibleConfiguredCode(
                PosLocaleCatalog::normalizeConfiguredCode(config.speechLocale));
            voice.aiResource = config.aiResource;
            voice.inputMode = config.inputMode;
            voice.responseMode = config.responseMode;
            voice.ttsVoiceName = config.ttsVoiceName;
            voice.ttsVoiceLocale = config.ttsVoiceLocale;
        }
        m_voice->setValues(voice);

        m_pinEnabled = pinEnabled;
        m_unlocked = !pinEnabled;
        m_loading = false;
        retranslate();
        if (readFailed) {
            showSnack(loadFailedText);
        }

        if (m_pinEnabled) {
            QTimer::singleShot(0, this, [this] {
                if (m_pinEnabled && !m_unlocked) {
                    unlockConfiguration();
                }
            });
        }

        QCoro::Task<void> voices = m_voice->loadVoices();
        co_await std::move(voices);
        if (!self) {
            co_return;
        }
        if (m_printerType == PrinterType::bluetooth) {
            loadPairedPrinters();
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        m_loading = false;
        refresh();
    }
    emit loaded();
}

QCoro::Task<void> ConfigScreen::loadPairedPrinters() {
    QPointer<ConfigScreen> self(this);
    const int request = ++m_printerListRequest;
    m_loadingPrinters = true;
    refresh();
    QList<std::pair<QString, QString>> printers;
    QString note;
    try {
        if (!QtBluetoothPrinterLink::hasAdapter()) {
            throw BluetoothUnavailableError(QString());
        }
        auto link = std::make_shared<QtBluetoothPrinterLink>();
        QCoro::Task<QList<PairedBluetoothDevice>> listing = link->pairedDevices();
        const QList<PairedBluetoothDevice> devices = co_await std::move(listing);
        for (const PairedBluetoothDevice& device : devices) {
            printers.append({device.name, device.mac});
        }
        if (printers.isEmpty()) {
            note = QStringLiteral("noPairedPrinters");
        }
    } catch (const BluetoothUnavailableError&) {
        note = QStringLiteral("pluginMissing");
    } catch (const std::exception&) {
        note = QStringLiteral("printerListError");
    }
    if (!self || request != m_printerListRequest) {
        co_return;
    }
    m_pairedPrinters = printers;
    m_printerListKey = note;
    m_loadingPrinters = false;
    refresh();
    emit pairedPrintersLoaded();
}

QCoro::Task<void> ConfigScreen::unlockConfiguration() {
    if (!m_pinEnabled || m_unlocked || m_pinBusy) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    try {
        QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
        const bool valid = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (valid) {
            m_unlocked = true;
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

QCoro::Task<void> ConfigScreen::setConfigurationPinEnabled(bool value) {
    if (m_pinBusy) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    refresh();
    bool storeFailed = false;
    try {
        if (value) {
            QCoro::Task<bool> creating = ConfigurationPinDialog::create(this, *m_pinService, strings());
            const bool created = co_await std::move(creating);
            if (!self) {
                co_return;
            }
            m_pinEnabled = created;
        } else {
            QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
            const bool valid = co_await std::move(asking);
            if (!self) {
                co_return;
            }
            if (valid) {
                QCoro::Task<void> disabling = m_pinService->disable();
                co_await std::move(disabling);
                if (!self) {
                    co_return;
                }
            }
            m_pinEnabled = !valid;
        }
        m_unlocked = true;
    } catch (...) {
        storeFailed = true;
    }
    if (!self) {
        co_return;
    }
    if (storeFailed) {
        // The store failed part way: show what it holds now.
        bool enabled = true;
        try {
            QCoro::Task<bool> asking = m_pinService->isEnabled();
            enabled = co_await std::move(asking);
        } catch (...) {
            enabled = true;
        }
        if (!self) {
            co_return;
        }
        m_pinEnabled = enabled;
        m_unlocked = true;
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

QCoro::Task<void> ConfigScreen::changeConfigurationPin() {
    if (m_pinBusy || !m_pinEnabled) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    refresh();
    try {
        QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
        const bool valid = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (valid) {
            // Cancelling the new PIN keeps the old one.
            QCoro::Task<bool> creating = ConfigurationPinDialog::create(this, *m_pinService, strings());
            co_await std::move(creating);
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

bool ConfigScreen::validateForm() {
    bool valid = true;
    const auto check = [&valid](QLineEdit* field, QLabel* message, const std::optional<QString>& error) {
        field->setProperty("error", error.has_value());
        field->style()->unpolish(field);
        field->style()->polish(field);
        message->setText(error.value_or(QString()));
        message->setVisible(error.has_value());
        if (error) {
            valid = false;
        }
    };
    check(m_description, m_descriptionError, validateDescription(m_description->text()));
    check(m_server, m_serverError, validateServer(m_server->text()));
    return valid;
}

QCoro::Task<void> ConfigScreen::save() {
    if (m_saving) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    try {
        if (!validateForm()) {
            emit saveFinished(false);
            co_return;
        }
        const QList<ApiConfiguration> apis = updatedApiConfigurations();
        ApiConfiguration active = apis.first();
        for (const ApiConfiguration& entry : apis) {
            if (m_selectedApiId && entry.id == *m_selectedApiId) {
                active = entry;
                break;
            }
        }

        std::optional<QString> printerName;
        for (const auto& [name, mac] : m_pairedPrinters) {
            if (m_bluetoothPrinterMac && mac == *m_bluetoothPrinterMac) {
                printerName = name;
                break;
            }
        }

        const ConfigVoiceValues voice = m_voice->values();
        AppConfig record;
        record.server = active.server;
        record.useHttps = active.useHttps;
        record.showUpdates = m_showUpdates;
        record.allowBiometricLogin = m_allowBiometricLogin;
        record.biometricLoginMode = m_biometricMode;
        record.testCountry = m_testCountry;
        record.apiConfigurations = apis;
        record.activeApiId = active.id;
        record.printerType = m_printerType;
        record.printerPaperSize = m_paperSize;
        record.bluetoothPrinterName = printerName;
        record.bluetoothPrinterMac = m_bluetoothPrinterMac;
        record.printerIp = m_printerIp->text().trimmed();
        record.terminal = m_terminal;
        record.aiMode = m_aiMode;
        record.aiModelProfile = voice.aiModelProfile;
        record.speechLocale = m_voice->selectedLanguageCode();
        record.aiResource = voice.aiResource;
        record.inputMode = voice.inputMode;
        record.responseMode = voice.responseMode;
        record.ttsVoiceName = voice.ttsVoiceName;
        record.ttsVoiceLocale = voice.ttsVoiceLocale;
        record.scaleComPort = m_scaleComPort.trimmed();
        bool isNumber = false;
        const int baudRate = m_scaleBaudRate.trimmed().toInt(&isNumber);
        record.scaleBaudRate = isNumber ? baudRate : 9600;
        record.scaleParity = m_scaleParity;
        record.scaleProtocol = m_scaleProtocol;
        const QString certificate = m_certificate->text().trimmed();
        record.softwareCertificateNumber =
            certificate.isEmpty() ? AppConfig::defaultSoftwareCertificateNumber() : certificate;
        record.ticketClosingLine = m_ticketClosing->text().trimmed();
        record.documentClosingLine = m_documentClosing->text().trimmed();
        record.documentEmailFooter = footerLines(m_emailFooter->toPlainText());

        if (!record.isComplete()) {
            showSnack(strings().config(QStringLiteral("requiredConfig")));
            emit saveFinished(false);
            co_return;
        }

        m_saving = true;
        refresh();
        const QString language = record.speechLocale;
        QCoro::Task<void> writing = ConfigService::save(std::move(record));
        co_await std::move(writing);
        // The stored language applies at once, also when the screen has closed meanwhile.
        PosLocaleController::useConfiguredCode(language);
        if (!self) {
            co_return;
        }
        m_saving = false;
        refresh();
        emit saveFinished(true);
        requestClose();
    } catch (...) {
        // The record was not written: the user may try again.
        if (!self) {
            co_return;
        }
        m_saving = false;
        refresh();
        showSnack(saveFailedText);
        emit saveFinished(false);
    }
}
