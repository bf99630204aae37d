#pragma once

#include "widgets/item_list_layout.h"

// Lays its items out side by side and starts a new line when the next one does not fit
// (the filter bars, which wrap when the window is narrow). Items keep their size hints;
// an item whose minimum is narrower may shrink to the line's width when alone on it.
// setAlignment(Qt::AlignRight) puts each line at the right end, Qt::AlignJustify spreads
// the items of a line over its width.
class WorkspaceFlowLayout : public ItemListLayout {
public:
    explicit WorkspaceFlowLayout(QWidget* parent = nullptr, int spacing = 12);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    int m_spacing;
};
