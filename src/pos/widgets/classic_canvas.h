#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

// The fixed surface of the till screens: 970 by 600 units, scaled to the widget with its
// proportions kept and centred (the rest is filled with the margin colour), drawn over a
// base picture. Controls sit at absolute canvas coordinates (place()); the canvas moves
// and sizes them whenever its scale changes. Texts of the till are sized in canvas units
// (font()), never by the system's text scaling.
class ClassicCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr double unitsWide = 970.0;
    static constexpr double unitsHigh = 600.0;
    static constexpr const char* defaultBase = ":/assets/classic/pos_base.png";

    // `baseImage` is drawn over the whole canvas; an empty name leaves the background
    // colour alone.
    explicit ClassicCanvas(const QString& baseImage = QString::fromLatin1(defaultBase),
                           QWidget* parent = nullptr);

    void setBackground(const QColor& colour);
    void setMarginColour(const QColor& colour);

    // Makes `child` a child of the canvas at `units` (canvas coordinates).
    void place(QWidget* child, const QRectF& units);
    QRectF unitsOf(const QWidget* child) const;

    // Pixels per unit and where the canvas starts in the widget.
    double scale() const { return m_scale; }
    QPointF origin() const { return m_origin; }
    // The pixels of a rectangle in canvas coordinates, rounded to whole pixels.
    QRect toPixels(const QRectF& units) const;

    // The scale of the canvas that holds `widget` (1 when none does).
    static double scaleFor(const QWidget* widget);
    // Arial of `units` pixels at `scale`: the till's fonts ignore the system's text size.
    static QFont font(double units, double scale, QFont::Weight weight = QFont::Normal);

signals:
    void scaleChanged(double scale);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();

    QString m_baseImage;
    QPixmap m_base;  // read at the first paint
    bool m_baseRead = false;
    QColor m_background;
    QColor m_margin{0x2b, 0x2e, 0x3a};
    double m_scale = 1.0;
    QPointF m_origin;
    struct Placed {
        QPointer<QWidget> widget;
        QRectF units;
    };
    QList<Placed> m_placed;
};
