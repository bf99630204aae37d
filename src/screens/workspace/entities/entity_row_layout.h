#pragma once

#include <QLayout>
#include <QList>

// A row of groups of the record tab: side by side in equal shares, 14 apart and aligned
// at their tops when the row is at least 900 wide, else stacked 12 apart at full width.
class EntityRowLayout : public QLayout {
public:
    static constexpr int sideBySideWidth = 900;

    explicit EntityRowLayout(QWidget* parent = nullptr);
    ~EntityRowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
};
