#pragma once

#include <QImage>
#include <QList>
#include <QWidget>
#include <chrono>

class ClockTimer;

// The loading animation of the till: "assets/classic/pos_loading_paga.gif", centred in a
// square of `size` canvas units, scaled to fit, at 80 % opacity. Its frames are read when it
// is first shown and turned on the program's clock, each after its own delay; the frame
// shown stays until the next is ready.
class PosLoadingGif : public QWidget {
    Q_OBJECT

public:
    static constexpr double opacity = 0.8;
    static constexpr const char* animation = ":/assets/classic/pos_loading_paga.gif";

    explicit PosLoadingGif(double size, QWidget* parent = nullptr);
    ~PosLoadingGif() override;

    double size() const { return m_size; }
    int frameCount() const { return int(m_frames.size()); }
    int currentFrame() const { return m_current; }
    // Where the animation is drawn in this widget's pixels.
    QRectF pictureRect() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Frame {
        QImage image;
        std::chrono::milliseconds delay;
    };

    void readFrames();
    void next();

    double m_size;
    QList<Frame> m_frames;
    bool m_read = false;
    int m_current = 0;
    ClockTimer* m_timer;
};
