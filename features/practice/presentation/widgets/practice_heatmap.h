#pragma once
// Business days (UTC+8) as a Monday-first month-calendar grid, each day a
// rounded cell shaded by how many practice records it has, from the
// primary-container colour at few records to the primary colour at the most.
// Narrower than its minimum width it scrolls sideways.
#include <QMap>
#include <QString>
#include <QWidget>

class QScrollArea;

namespace verdane {

class PracticeHeatmap : public QWidget {
    Q_OBJECT
public:
    // `rangeStart`: 00:00 UTC+8 of the first day; `rangeEnd`: exclusive.
    PracticeHeatmap(QMap<QString, qint64> counts, qint64 rangeStart, qint64 rangeEnd, bool posterStyle,
                    QWidget* parent = nullptr);

    int days() const;
    // Empty cells before the first day (its weekday, Monday 0).
    int blanks() const;
    qint64 maximum() const;
    // The cell's fill and text colours for a count.
    QColor fillFor(qint64 count) const;
    QColor textFor(qint64 count) const;
    int minimumGridWidth() const;
    int rowHeight() const;
    QScrollArea* scroll() const { return scroll_; }

private:
    class Grid;
    QMap<QString, qint64> counts_;
    qint64 rangeStart_;
    qint64 rangeEnd_;
    bool posterStyle_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace verdane
