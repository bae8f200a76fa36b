#pragma once
// The row of filter chips above the goal list: All and the ten seeds scroll
// sideways, Completed and Deleted stay pinned at the right end. A tap selects
// the chip's filter on the goal controller; the selection follows the
// controller's current filter. A fade with an arrow marks each end beyond
// which more chips lie.
#include "features/goals/application/goal_state.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class QHBoxLayout;
class QScrollArea;

namespace verdane {

class GoalController;
class ProviderContainer;

// One chip: a text (or, for the status filters, an icon) on a rounded surface.
class GoalFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    GoalFilterChip(GoalFilter filter, QWidget* parent = nullptr);
    GoalFilter filter() const { return filter_; }
    void setLarge(bool large);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool iconOnly() const { return filter_ == GoalFilter::completed || filter_ == GoalFilter::deleted; }
    GoalFilter filter_;
    bool large_ = false;
};

class GoalFilterChips : public QWidget {
    Q_OBJECT
public:
    explicit GoalFilterChips(ProviderContainer& container, QWidget* parent = nullptr);
    GoalFilterChip* chip(GoalFilter filter) const;
    QScrollArea* scrollingPart() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void placeScrollHints();
    std::shared_ptr<GoalController> controller_;
    QList<GoalFilterChip*> chips_;
    // Fades at the ends of the scrolling part that show more chips lie beyond.
    QList<QAbstractButton*> hints_;
    QScrollArea* scroll_ = nullptr;
    QHBoxLayout* outer_ = nullptr;
    QWidget* inside_ = nullptr;
    QPointer<QWidget> platter_;
};

}  // namespace verdane
