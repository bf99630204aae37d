#pragma once

#include "widgets/item_list_layout.h"

// The layout of one group of the record tab. Its children flow in wrapping lines; the
// scale factor is the inner width over 630 (at most 1), every child with a wanted width
// (its "nvWidth" property) takes min(width, 630) times the factor, the others keep their
// size; the gap between children is 12 times the factor, 10 between lines.
class EntityGroupLayout : public ItemListLayout {
public:
    static constexpr int fullWidth = 630;

    explicit EntityGroupLayout(QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The factor for an inner width.
    static double factor(int innerWidth);

private:
    int arrange(const QRect& rect, bool apply) const;
};
