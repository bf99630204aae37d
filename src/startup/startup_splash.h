#pragma once

#include <QWidget>

class QPaintEvent;

// The page shown while the program starts: the product's mark, the name below it and the
// loading words around them. It has no controls and takes no input. It needs Qt Widgets
// and the theme's colours only, so that the executable shows it before it loads the rest
// of the program.
class StartupSplash : public QWidget {
    Q_OBJECT

public:
    explicit StartupSplash(QWidget* parent = nullptr);

    bool hasPainted() const { return m_painted; }

signals:
    // Emitted once, when the first frame of the splash has been drawn.
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF markSquare() const;
    void paintBackground(QPainter& painter) const;
    void paintTitle(QPainter& painter, const QRectF& mark) const;

    bool m_painted = false;
};
