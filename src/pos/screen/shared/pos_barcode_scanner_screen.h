#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class CameraFeed;
class QLabel;
class QToolButton;

// The full-page camera scanner of the till: the camera picture fills the page under a
// frame that shows where to hold the code, and the first barcode read (EAN-13, EAN-8,
// Code 39, Code 128, UPC-A or UPC-E) closes the page with its text. The title bar holds
// the way back, the torch and the switch to another camera where the device has them.
// Without a camera, or when the camera fails, the page says so and waits for the way back.
// The camera and the decoder come from the camera plugin, loaded when the page first opens.
class PosBarcodeScannerScreen : public QWidget {
    Q_OBJECT

public:
    // The frame over the picture, in units of the page.
    static constexpr int frameWidth = 280;
    static constexpr int frameHeight = 150;

    explicit PosBarcodeScannerScreen(QWidget* parent = nullptr);
    ~PosBarcodeScannerScreen() override;

    // Shows the scanner over `owner` and completes with the trimmed text of the first code
    // read, or none when the user went back (or `owner` went away).
    static QCoro::Task<std::optional<QString>> scan(QPointer<QWidget> owner);

    bool hasCamera() const;
    // The text shown instead of the picture (no camera, a camera failure), else empty.
    QString message() const;
    const std::optional<QString>& result() const { return m_result; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* torchButton() const { return m_torch; }
    QToolButton* switchButton() const { return m_switch; }

    // A picture from the camera: shown, and read for barcodes.
    void readPicture(const QImage& picture);
    // Codes found in a picture, in the order the reader gives them: the first with a
    // text that is not blank closes the page. Ignored once a code has been taken.
    void detect(const QStringList& codes);

signals:
    // The page has its result (a code, or none).
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startCamera(int index);
    void showFrame(const QImage& picture);
    void showMessage(const QString& text);
    void finish(std::optional<QString> result);

    QToolButton* m_back;
    QToolButton* m_torch;
    QToolButton* m_switch;
    QLabel* m_title;
    QLabel* m_help;
    QLabel* m_message;
    std::unique_ptr<CameraFeed> m_feed;
    bool m_cameraOn = false;
    int m_cameraIndex = 0;
    int m_frameCount = 0;
    QImage m_picture;
    bool m_done = false;
    std::optional<QString> m_result;
};
