/*
 * Turns a goal and the current time into horizontal positions and paints them. Free functions
 * parse milestone dates, work out shares of the span from creation to deadline and list candidate
 * markers; the widget supplies its width, a theme grey and the clock, then passes the candidates
 * through decrowdTimeMarkers. Painting runs back to front: track, segments, dots, then pointers
 * and labels. The candidates, the dots and the track each apply the same 4-pixel inset, so a
 * change to it must be made in all three.
 */
#include "features/goals/presentation/widgets/goal_timeline.h"

#include "core/localization/app_localizations.h"
#include "core/localization/date_formatting.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "features/goals/presentation/widgets/goal_view_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

qint64 goalTimelineRound(double value) { return qint64(std::llround(value)); }

QString goalTimelineLabel(const AppLocalizations& texts, const char* simplified, const char* traditional,
                          const char* english, const QDateTime& at) {
    // The newline matters to paintEvent, which measures the two lines separately and reserves
    // height for two.
    return texts.pick(QString::fromUtf8(simplified), QString::fromUtf8(traditional), QString::fromUtf8(english)) +
           u'\n' + formatLocalizedDate(texts, at);
}

QFont goalTimelineLabelFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setPixelSize(9);
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

// Tries the strictest reading first and falls back: date-time with milliseconds, plain ISO
// date-time, then a bare day taken as its midnight. Surrounding blanks are ignored.
std::optional<QDateTime> goalMilestoneTime(const QString& date) {
    const QString text = date.trimmed();
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) {
            time = QDateTime(day, QTime(0, 0));
        }
    }
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

GoalTimelineValues goalTimelineValues(const Goal& goal, const QDateTime& now) {
    GoalTimelineValues values;
    // Without a deadline there is no span to measure against, so the defaults go back: nothing
    // filled and no completion.
    if (!goal.deadline) {
        return values;
    }
    const qint64 span = goal.createdAt.msecsTo(*goal.deadline);
    values.progress = goalTimelineRatio(goal.createdAt.msecsTo(now), span);
    // The deadline is a picked day: the goal is overdue once that day has passed.
    values.overdue = now > goalDeadlineEnd(*goal.deadline);
    // A finished goal can be past its deadline too; this narrower flag keeps the red for goals
    // still in progress.
    values.overdueInProgress = values.overdue && goal.status == GoalStatus::inProgress;
    // The last update stands for the moment of completion. A completed goal without one gets no
    // completion value and is drawn by elapsed time in the branch below.
    if (goal.status == GoalStatus::completed && goal.updatedAt) {
        values.completion = goalTimelineRatio(goal.createdAt.msecsTo(*goal.updatedAt), span);
    }
    if (values.completion) {
        // Shares are rounded to thousandths: 0.33349 becomes 333 and then 0.333.
        values.filled = goalTimelineRound(*values.completion * 1000) / 1000.0;
        values.filledColor = goalView::blue;
        values.completedRest = true;
    } else {
        values.filled = goalTimelineRound(values.progress * 1000) / 1000.0;
        values.filledColor = values.overdueInProgress ? goalView::red : goalView::blue;
    }
    return values;
}

std::vector<TimeMarkerData> goalTimelineCandidates(const Goal& goal, const QDateTime& now, double width,
                                                   const AppLocalizations& texts, const QColor& deadlineGrey) {
    std::vector<TimeMarkerData> candidates;
    if (!goal.deadline) {
        return candidates;
    }
    const GoalTimelineValues values = goalTimelineValues(goal, now);
    // Positions are marker centres, inset 4 pixels at both ends. In a box 408 wide the length is
    // 400, so a ratio of 0.25 lands at 104 and the deadline at 404.
    const double length = width - 8;
    candidates.push_back(
        {4, true, goalView::blue, goalTimelineLabel(texts, "开始", "開始", "Start", goal.createdAt), 1});
    if (goal.status == GoalStatus::inProgress) {
        candidates.push_back({values.progress * length + 4, false, values.overdue ? goalView::red : goalView::orange,
                              goalTimelineLabel(texts, "现在", "現在", "Now", now), 3});
    }
    // A completion value is set only when updatedAt exists, which makes the dereference of
    // updatedAt below valid.
    if (goal.status == GoalStatus::completed && values.completion) {
        candidates.push_back({*values.completion * length + 4, false, goalView::green,
                              goalTimelineLabel(texts, "完成", "完成", "Done", *goal.updatedAt), 4});
    }
    candidates.push_back({length + 4, true, values.overdueInProgress ? goalView::red : deadlineGrey,
                          goalTimelineLabel(texts, "截止", "截止", "Deadline", *goal.deadline), 2});
    const qint64 span = goal.createdAt.msecsTo(*goal.deadline);
    for (const MilestoneItem& milestone : goal.milestones) {
        const std::optional<QDateTime> at = goalMilestoneTime(milestone.date);
        if (!at) {
            // An unreadable date drops the milestone here, and milestoneDots() skips it by the
            // same test, so no marker appears without its dot.
            continue;
        }
        const double ratio = goalTimelineRatio(goal.createdAt.msecsTo(*at), span);
        // The label shows the date as stored, not the localized form the other markers use.
        candidates.push_back({ratio * length + 4, true, goalView::purple,
                              milestoneMarkerText(milestone.content) + u'\n' + milestone.date, 3});
    }
    return candidates;
}

GoalTimeline::GoalTimeline(Goal goal, GoalClock clock, QWidget* parent)
    : QWidget(parent), goal_(std::move(goal)), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("goal-detail-timeline"));
    setFixedHeight(80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GoalTimeline::setGoal(Goal goal) {
    goal_ = std::move(goal);
    // The markers and segments are derived from goal_ while painting, so a repaint is all that a
    // new goal needs.
    update();
}

std::vector<TimeMarkerData> GoalTimeline::markers() const {
    const QColor grey = isClassicLightTheme(this) ? goalView::grey600 : appThemeSecondaryTextColor(this);
    return decrowdTimeMarkers(
        goalTimelineCandidates(goal_, goalClockNow(clock_), width(), AppLocalizations::of(this), grey));
}

std::vector<double> GoalTimeline::milestoneDots() const {
    std::vector<double> dots;
    if (!goal_.deadline) {
        return dots;
    }
    const qint64 span = goal_.createdAt.msecsTo(*goal_.deadline);
    for (const MilestoneItem& milestone : goal_.milestones) {
        if (const auto at = goalMilestoneTime(milestone.date)) {
            // The same mapping as in goalTimelineCandidates, so a dot sits exactly at its
            // milestone's candidate position.
            dots.push_back((width() - 8) * goalTimelineRatio(goal_.createdAt.msecsTo(*at), span) + 4);
        }
    }
    return dots;
}

void GoalTimeline::paintEvent(QPaintEvent*) {
    if (!goal_.deadline) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const GoalTimelineValues values = goalTimelineValues(goal_, goalClockNow(clock_));
    // The track and its segments.
    const QRectF track(4, 40, w - 8, 4);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, 2, 2);
    painter.fillPath(trackShape, appThemeNeutralBorderColor(this));
    painter.save();
    // Clipping to the rounded track lets the segments be plain rectangles and still end in round
    // corners.
    painter.setClipPath(trackShape);
    // With a width of 408 and a filled share of 0.25 the split is at 104: the first segment runs
    // from 4 to 104, and after a completion green covers 104 to 404.
    const double split = track.left() + track.width() * values.filled;
    painter.fillRect(QRectF(track.left(), track.top(), split - track.left(), track.height()), values.filledColor);
    if (values.completedRest) {
        painter.fillRect(QRectF(split, track.top(), track.right() - split, track.height()), goalView::green);
    }
    // Lifts the clip before the dots and labels, which reach above and below the track and would
    // otherwise be cut to it.
    painter.restore();
    // The milestone dots.
    for (double centre : milestoneDots()) {
        const QRectF dot(centre - 5, 38, 10, 10);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(goalView::purple);
        // Shrunk by half the pen's width, so the white ring's outer edge stays within the 10-pixel
        // dot.
        painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
    }
    // The markers.
    const QFont font = goalTimelineLabelFont(this);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Every kept marker draws its pointer; a label that would cover another on
    // its side of the track is left out, the time markers' labels before the
    // milestones' (the milestones are listed in full below the timeline).
    std::vector<TimeMarkerData> drawn = markers();
    // True sorts ahead of false here, which puts the non-purple markers first. The colour is what
    // identifies a milestone, so another marker given that purple would lose its precedence. The
    // stable sort keeps the order within both groups.
    std::stable_sort(drawn.begin(), drawn.end(), [](const TimeMarkerData& a, const TimeMarkerData& b) {
        return (a.color != goalView::purple) > (b.color != goalView::purple);
    });
    std::vector<std::pair<bool, QRectF>> labels;
    for (const TimeMarkerData& marker : drawn) {
        // The wider of the label's lines decides the room it needs.
        double measured = 0;
        for (const QString& line : marker.label.split(u'\n')) {
            measured = std::max(measured, metrics.horizontalAdvance(line));
        }
        const TimeMarkerPlacement place = placeTimeMarker(marker.position, measured, w);
        const double lineHeight = 9 * 1.2;
        const double labelHeight = lineHeight * 2 + 4;
        const double labelTop = marker.labelBelow ? 52 : 0;
        // The pointer's tip touches the track, at 40 from above or 44 from below, and its flat
        // side faces the label.
        const double triangleTop = marker.labelBelow ? 44 : 32;
        QPainterPath triangle;
        if (marker.labelBelow) {
            triangle.moveTo(place.triangleLeft + 4, triangleTop);
            triangle.lineTo(place.triangleLeft + 8, triangleTop + 8);
            triangle.lineTo(place.triangleLeft, triangleTop + 8);
        } else {
            triangle.moveTo(place.triangleLeft, triangleTop);
            triangle.lineTo(place.triangleLeft + 8, triangleTop);
            triangle.lineTo(place.triangleLeft + 4, triangleTop + 8);
        }
        triangle.closeSubpath();
        painter.fillPath(triangle, marker.color);
        // Two lines take 2 * 10.8 + 4 = 25.6 pixels; the cap of 28 keeps a lower label, starting
        // at 52, within the widget's height of 80.
        const QRectF label(place.labelLeft, labelTop, place.labelWidth, std::min(labelHeight, 28.0));
        const bool covers = std::any_of(labels.begin(), labels.end(), [&](const auto& placed) {
            // Placed labels are widened by 2 pixels on both sides, so neighbours closer than that
            // count as covering. Labels on opposite sides of the track never conflict.
            return placed.first == marker.labelBelow && placed.second.adjusted(-2, 0, 2, 0).intersects(label);
        });
        if (covers) {
            // Only the label is skipped, as the pointer is already painted; a skipped label is not
            // recorded and so blocks no later one.
            continue;
        }
        labels.emplace_back(marker.labelBelow, label);
        QPainterPath box;
        box.addRoundedRect(label, 4, 4);
        painter.fillPath(box, withAlpha(marker.color, 0.12));
        painter.setPen(marker.color);
        painter.drawText(label, Qt::AlignCenter, marker.label);
    }
}

}  // namespace verdane
