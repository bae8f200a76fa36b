/*
 * Declares a wrapping layout that owns the items it holds, makes its height depend on its width
 * and uses one gap both between neighbours and between lines.
 */
#pragma once
// Lays its items out left to right, wrapping onto new lines.
#include <QLayout>

namespace verdane {

class GoalFlowLayout : public QLayout {
public:
    explicit GoalFlowLayout(int spacing = 6, QWidget* parent = nullptr);
    ~GoalFlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override;
    // Covers just the largest item minimums, so the height of several lines reaches the parent
    // only through heightForWidth.
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

}  // namespace verdane
