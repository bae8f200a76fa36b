#pragma once
// A goal's timeline from creation to deadline: the track filled to the share
// of time elapsed (or to the completion point), a dot per dated milestone and
// the labelled markers Start, Now, Done, Deadline and the milestones, crowded
// ones giving way. Computed at each paint from the given now.
#include "features/goals/domain/entities/goal_entities.h"
#include "features/goals/presentation/widgets/goal_deadline_progress.h"
#include "features/goals/presentation/widgets/goal_timeline_markers.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace verdane {

class AppLocalizations;

// The values the timeline draws for a goal with a deadline.
struct GoalTimelineValues {
    double progress = 0;
    bool overdue = false;
    bool overdueInProgress = false;
    std::optional<double> completion;
    // The first segment's share of the track and its colour; the second is
    // green after a completion, else empty.
    double filled = 0;
    QColor filledColor;
    bool completedRest = false;
};
GoalTimelineValues goalTimelineValues(const Goal& goal, const QDateTime& now);

// A milestone date as a time: ISO-8601 date or date-time; none when it does not parse.
std::optional<QDateTime> goalMilestoneTime(const QString& date);

// The candidates in their order, for a box `width` wide.
std::vector<TimeMarkerData> goalTimelineCandidates(const Goal& goal, const QDateTime& now, double width,
                                                   const AppLocalizations& texts, const QColor& deadlineGrey);

class GoalTimeline : public QWidget {
    Q_OBJECT
public:
    GoalTimeline(Goal goal, GoalClock clock, QWidget* parent = nullptr);
    void setGoal(Goal goal);
    // The markers drawn at the current width, in drawing order.
    std::vector<TimeMarkerData> markers() const;
    // The horizontal centres of the milestone dots at the current width.
    std::vector<double> milestoneDots() const;
    QSize sizeHint() const override { return {400, 80}; }
    QSize minimumSizeHint() const override { return {120, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Goal goal_;
    GoalClock clock_;
};

}  // namespace verdane
