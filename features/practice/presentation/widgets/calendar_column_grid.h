#pragma once
// A layout of equal columns: the number of columns follows the width it is
// given, every item is one column wide, rows are as tall as their tallest
// item, with one gap between columns and rows.
#include <QLayout>
#include <QList>

#include <functional>

namespace verdane {

class CalendarColumnGrid : public QLayout {
public:
    using Columns = std::function<int(int width)>;
    CalendarColumnGrid(Columns columns, int gap, QWidget* parent = nullptr);
    ~CalendarColumnGrid() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The columns at `width`, at least 1.
    int columnsAt(int width) const;
    // One column's width at `width`.
    int columnWidth(int width) const;

private:
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    Columns columns_;
    int gap_;
};

}  // namespace verdane
