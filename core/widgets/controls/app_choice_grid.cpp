/*
 * Lays a fixed number of equally tall items out in a scrolling grid whose column count follows the
 * viewport's width. The constructor and resizeEvent() call relayout(), which gets the count from
 * columnsFor(), builds the items still lacking and places them all again when the count changes.
 * The resulting content height caps the widget and serves as its height hint.
 */
#include "core/widgets/controls/app_choice_grid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <cmath>

namespace verdane {

AppChoiceGrid::AppChoiceGrid(int itemCount, ItemBuilder builder, int minItemWidth, int itemHeight, int maxColumns,
                             QWidget* parent)
    : QScrollArea(parent),
      itemCount_(itemCount),
      minItemWidth_(minItemWidth),
      itemHeight_(itemHeight),
      maxColumns_(maxColumns),
      builder_(std::move(builder)) {
    setObjectName(QStringLiteral("app-choice-grid"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    grid_ = new QGridLayout(content);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    setWidget(content);
    relayout();
}

int AppChoiceGrid::columnsFor(double width, double minItemWidth, int maxColumns) {
    // The last column has no gap after it, hence the 8 added to the width: two columns of 150 fit
    // from 308.
    const int columns = int(std::floor((width + 8.0) / (minItemWidth + 8.0)));
    return std::clamp(columns, 1, std::max(1, maxColumns));
}

void AppChoiceGrid::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void AppChoiceGrid::relayout() {
    const int columns = columnsFor(viewport()->width(), minItemWidth_, maxColumns_);
    if (columns == columns_ && items_.size() == itemCount_) {
        return;
    }
    columns_ = columns;
    for (QWidget* item : items_)
        grid_->removeWidget(item);
    // Items are built once and kept; later passes only move them.
    for (int i = int(items_.size()); i < itemCount_; ++i) {
        QWidget* item = builder_(i);
        item->setFixedHeight(itemHeight_);
        items_.append(item);
    }
    for (int i = 0; i < itemCount_; ++i) {
        grid_->addWidget(items_[i], i / columns_, i % columns_);
    }
    // Runs to the maximum so that columns left empty by a narrower layout lose their stretch.
    for (int c = 0; c < maxColumns_; ++c)
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    // Shrink-wrapped: as tall as its rows.
    const int rows = (itemCount_ + columns_ - 1) / columns_;
    // Seven items in three columns make 3 rows; at height 40 that is 120 + 16 + 2 = 138.
    contentHeight_ = rows * itemHeight_ + std::max(0, rows - 1) * 8 + 2;
    setMaximumHeight(contentHeight_);
    updateGeometry();
}

QSize AppChoiceGrid::sizeHint() const { return {QScrollArea::sizeHint().width(), contentHeight_}; }

}  // namespace verdane
