#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A text of the till screens, drawn in canvas units (ClassicCanvas::font) at the scale of
// the canvas that holds it, so it grows and shrinks with the canvas and ignores the
// system's text size. Outside text is drawn as it stands, never as markup. With
// `shrink` the text is made smaller until it fits; otherwise it is elided.
class ClassicCanvasLabel : public QWidget {
    Q_OBJECT

public:
    explicit ClassicCanvasLabel(const QString& text = {}, double size = 13.0, bool bold = false,
                                Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setColour(const QColor& colour);
    // A filled box behind the text (none by default).
    void setBox(const QColor& colour, double radius = 3.0);
    void setShrinkToFit(bool shrink);
    void setWordWrap(bool wrap);
    // What a line of text is drawn as: the text, or elided where it does not fit.
    QString shownText() const;
    // The size the text is drawn at, in canvas units (smaller than set when it shrinks).
    double shownSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_size;
    bool m_bold;
    Qt::Alignment m_alignment;
    QColor m_colour{0x33, 0x35, 0x40};
    QColor m_box;
    double m_radius = 3.0;
    bool m_shrink = false;
    bool m_wrap = false;
};
