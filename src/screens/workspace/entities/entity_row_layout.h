#pragma once

#include "widgets/item_list_layout.h"

// A row of groups of the record tab: side by side in equal shares, 14 apart and aligned
// at their tops when the row is at least 900 wide, else stacked 12 apart at full width.
class EntityRowLayout : public ItemListLayout {
public:
    static constexpr int sideBySideWidth = 900;

    explicit EntityRowLayout(QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
};
