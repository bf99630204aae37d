/*
 * Runs one barcode scan as a page: frames from the camera feed are painted, one in kReadEvery is
 * also decoded, and the first text that is not blank ends the page. Control runs from showFrame
 * through readPicture and detect to finish, which the back button reaches too, with no result.
 * They share m_done: once it is set, later frames and codes are dropped and the result is not
 * written again. While the message label is shown, paintEvent leaves the page black, so a failure
 * text stands in for both the picture and the aiming frame.
 */
#include "pos/screen/shared/pos_barcode_scanner_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "pos/services/barcode/camera_scanner_plugin.h"
#include "plugins/norvane_plugins.h"
#include "pos/services/barcode/pos_barcode_reader.h"
#include "pos/services/texts/pos_text.h"
#include "widgets/page_stack.h"

namespace {

// Every how many camera frames one is read for barcodes: reading takes longer than a
// frame lasts, and a code stays in view for many frames.
constexpr int kReadEvery = 3;

// The text is just a symbol, so the tip is also set as the accessible name for screen readers. The
// checked colour shows only on a button made checkable, here the torch.
QToolButton* barButton(const QString& objectName, const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background: transparent; border: none; color: white; font-size: 20px; padding: 6px 10px; }"
        "QToolButton:checked { color: #FFD54F; }"));
    return button;
}

}  // namespace

// The labels and buttons are built before the feed, because the feed's callbacks and startCamera
// use them.
PosBarcodeScannerScreen::PosBarcodeScannerScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barcodeScanner"));
    const PosText text = PosText::of();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("scannerBar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("#scannerBar { background: black; }"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 4, 6, 4);
    m_back = barButton(QStringLiteral("scannerBack"), QStringLiteral("←"), text.ui(QStringLiteral("back")), bar);
    m_title = new QLabel(text.ui(QStringLiteral("scanBarcode")), bar);
    m_title->setObjectName(QStringLiteral("scannerTitle"));
    m_title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    m_torch = barButton(QStringLiteral("scannerTorch"), QStringLiteral("⚡"), text.ui(QStringLiteral("flash")), bar);
    m_torch->setCheckable(true);
    m_switch = barButton(QStringLiteral("scannerSwitch"), QStringLiteral("⇄"),
                         text.ui(QStringLiteral("switchCamera")), bar);
    barLayout->addWidget(m_back);
    barLayout->addWidget(m_title, 1);
    barLayout->addWidget(m_torch);
    barLayout->addWidget(m_switch);
    layout->addWidget(bar);

    // The picture is painted by the page itself; the help and the message lie over it.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 24, 24, 34);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("scannerMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
    m_message->hide();
    m_help = new QLabel(text.ui(QStringLiteral("scanBarcodeHelp")), this);
    m_help->setObjectName(QStringLiteral("scannerHelp"));
    m_help->setTextFormat(Qt::PlainText);
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignCenter);
    m_help->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 184); color: white; font-weight: bold;"
                                         "font-size: 14px; border-radius: 18px; padding: 12px 16px;"));
    body->addStretch(1);
    body->addWidget(m_message);
    body->addStretch(1);
    body->addWidget(m_help);
    layout->addLayout(body, 1);

    // Connected before the plugin is loaded: the early return below leaves the page open, and this
    // button is then the way out.
    connect(m_back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    QString missing;
    CameraScannerPlugin* plugin = NorvanePlugins::load<CameraScannerPlugin>(QStringLiteral("norvane_camera"), &missing);
    // From here on m_feed stays null, which is why finish tests it. The torch and switch buttons
    // are hidden and never connected, so their handlers cannot reach the missing feed.
    if (!plugin) {
        m_torch->hide();
        m_switch->hide();
        m_help->hide();
        showMessage(QStringLiteral("A câmara não está disponível: %1.").arg(missing));
        return;
    }
    // Both callbacks capture the page itself. That holds because the page owns the feed and a
    // CameraFeed makes no calls after it is destroyed.
    m_feed = plugin->createFeed([this](const QImage& picture) { showFrame(picture); },
                                [this](const QString& description) {
                                    m_help->hide();
                                    showMessage(PosText::of().ui(QStringLiteral("cameraError"),
                                                                 {{QStringLiteral("error"), description}}));
                                });
    connect(m_torch, &QToolButton::toggled, this, [this](bool on) {
        if (m_cameraOn)
            m_feed->setTorch(on);
    });
    // Steps through the cameras in a ring: with two cameras, index 1 goes to (1 + 1) % 2 = 0.
    connect(m_switch, &QToolButton::clicked, this, [this] {
        const int count = m_feed->cameraCount();
        if (count > 1)
            startCamera((m_cameraIndex + 1) % count);
    });
    startCamera(0);
}

// Defined here because the header only forward-declares CameraFeed, and the unique_ptr needs the
// full type to delete it.
PosBarcodeScannerScreen::~PosBarcodeScannerScreen() = default;

// The result is copied to shared storage when finished is emitted, so it can be read after the
// wait without touching the page. If the page goes away without emitting finished, the storage
// still holds none.
QCoro::Task<std::optional<QString>> PosBarcodeScannerScreen::scan(QPointer<QWidget> owner) {
    auto* page = new PosBarcodeScannerScreen;
    const auto result = std::make_shared<std::optional<QString>>();
    connect(page, &PosBarcodeScannerScreen::finished, page, [page, result] { *result = page->result(); });
    QCoro::Task<void> shown = PageStack::show(std::move(owner), page);
    co_await shown;
    co_return *result;
}

bool PosBarcodeScannerScreen::hasCamera() const { return m_cameraOn; }

// isVisible is also false while the page itself is not on screen, so the text is then empty even
// if a message is set. paintEvent asks isHidden instead, which depends on the label alone.
QString PosBarcodeScannerScreen::message() const { return m_message->isVisible() ? m_message->text() : QString(); }

void PosBarcodeScannerScreen::startCamera(int index) {
    // Set before the start is tried, so with several cameras the switch stays available even when
    // this one fails.
    m_switch->setVisible(m_feed->cameraCount() > 1);
    m_cameraOn = m_feed->start(index);
    if (!m_cameraOn) {
        m_torch->hide();
        m_help->hide();
        showMessage(PosText::of().ui(QStringLiteral("noCamera")));
        return;
    }
    // Recorded only after a successful start, so it names the last camera that ran.
    m_cameraIndex = index;
    // If the torch button was checked, this emits toggled, and its handler sends setTorch(false)
    // to the camera just started.
    m_torch->setChecked(false);
    m_torch->setVisible(m_feed->hasTorch());
    // Hiding an earlier failure text also lets paintEvent draw the picture and the frame again.
    m_message->hide();
    m_help->show();
}

void PosBarcodeScannerScreen::showFrame(const QImage& picture) {
    if (m_done)
        return;
    // The count rises before the test, so frames 1 and 2 are only painted and frame 3 is read.
    // readPicture paints its frame as well, so no frame is skipped on screen.
    if (++m_frameCount % kReadEvery == 0)
        readPicture(picture);
    else {
        m_picture = picture;
        update();
    }
}

void PosBarcodeScannerScreen::readPicture(const QImage& picture) {
    if (m_done)
        return;
    m_picture = picture;
    // Only schedules the repaint. The decoding below runs first, on the same thread, so a slow
    // read delays the picture.
    update();
    QStringList codes;
    for (const PosScannedCode& code : PosBarcodeReader::read(picture))
        codes.append(code.text);
    if (!codes.isEmpty())
        detect(codes);
}

// For the codes "  " and " 123 " the first is passed over and the page finishes with "123". When
// all are blank, scanning goes on.
void PosBarcodeScannerScreen::detect(const QStringList& codes) {
    if (m_done)
        return;
    for (const QString& code : codes) {
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty()) {
            finish(trimmed);
            return;
        }
    }
}

void PosBarcodeScannerScreen::showMessage(const QString& text) {
    m_message->setText(text);
    m_message->show();
}

void PosBarcodeScannerScreen::finish(std::optional<QString> result) {
    if (m_done)
        return;
    // Set before the feed is stopped and the signal is sent, so a frame or a second call arriving
    // during either is ignored.
    m_done = true;
    m_result = std::move(result);
    if (m_feed)
        m_feed->stop();
    // m_result must be filled by now, since the handler in scan reads it during this signal. The
    // page is closed only afterwards.
    emit finished();
    PageStack::closePage(this);
}

void PosBarcodeScannerScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_picture.isNull() && m_message->isHidden()) {
        // The picture covers the page, cropped to keep its proportions.
        const QSize covered = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 1600x1200 picture on a 300x600 page scales to 800x600, so x is (300 - 800) / 2 = -250
        // and 250 units are cut off at each side.
        const QRect target((width() - covered.width()) / 2, (height() - covered.height()) / 2, covered.width(),
                           covered.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }
    if (m_message->isHidden()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The frame is just an aiming aid: readPicture hands the whole picture to the reader, so a
        // code outside the frame can be taken too.
        const QRectF frame((width() - frameWidth) / 2.0, (height() - frameHeight) / 2.0, frameWidth, frameHeight);
        painter.drawRoundedRect(frame, 14, 14);
    }
}
