#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>

// The sprite-image button of the classic till screens. Its sheet (a picture under
// "assets/classic/") holds three looks stacked, each as high as the button: the top one is
// the normal look, the middle one the selected look, the bottom one is never shown. The
// sheet is stretched to the button's width and three times its height and shifted up by
// one height when selected, so exactly one look shows. Over it sits the caption (dark grey
// Arial, bold, with a light shadow) or a child widget in its place.
//
// Without an action the button ignores taps and is announced as disabled, yet looks the
// same as an active one.
class ClassicButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double defaultFontSize = 12.0;
    static constexpr const char* defaultSprite = "pos_botoes_cinza_peq.png";

    explicit ClassicButton(const QString& label, const QString& sprite = QString::fromLatin1(defaultSprite),
                           std::function<void()> onTap = {}, QWidget* parent = nullptr);

    QString label() const { return text(); }
    QString sprite() const { return m_sprite; }
    bool isSelected() const { return m_selected; }
    double fontSize() const { return m_fontSize; }
    QWidget* child() const { return m_child; }
    bool hasAction() const { return bool(m_onTap); }

    void setLabel(const QString& label);
    void setSprite(const QString& sprite);
    void setOnTap(std::function<void()> onTap);
    void setSelected(bool selected);
    void setFontSize(double size);
    // Shown instead of the caption, filling the button; the button takes ownership. Taps
    // on it reach the button.
    void setChild(QWidget* child);

    // Where the sheet is drawn, in the button's pixels: the full width, three heights,
    // its top at 0 or, when selected, one height above the button.
    QRectF spriteRect() const;
    // The most lines the caption may take (0: as many as it needs).
    int maxCaptionLines() const;
    // The size the caption is drawn at, in canvas units: the font size, or less (down to
    // 7) where a word of a caption that wraps would not fit the button's width, so that
    // lines break between words and not inside one.
    double captionFontSize() const;
    // The caption's lines as they are drawn.
    QStringList captionLines() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool captionWraps() const;
    void tapped();

    QString m_sprite;
    std::function<void()> m_onTap;
    bool m_selected = false;
    double m_fontSize = defaultFontSize;
    QPointer<QWidget> m_child;
};
