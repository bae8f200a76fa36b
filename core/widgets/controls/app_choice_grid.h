#pragma once
// A grid of choices whose column count follows the width, built on demand.
#include <QScrollArea>

#include <functional>

class QGridLayout;

namespace verdane {

class AppChoiceGrid : public QScrollArea {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget*(int index)>;
    AppChoiceGrid(int itemCount, ItemBuilder builder, int minItemWidth, int itemHeight, int maxColumns = 5,
                  QWidget* parent = nullptr);
    // floor((width + 8) / (minItemWidth + 8)), within 1..maxColumns.
    static int columnsFor(double width, double minItemWidth, int maxColumns);
    int columns() const { return columns_; }
    // As tall as its rows; a layout with less room gets a scrolling grid.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    int itemCount_, minItemWidth_, itemHeight_, maxColumns_;
    ItemBuilder builder_;
    QList<QWidget*> items_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
    int contentHeight_ = 0;
};

}  // namespace verdane
