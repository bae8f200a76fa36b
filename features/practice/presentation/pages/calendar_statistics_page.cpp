/*
 * Shows practice figures for one plan or for all plans over a chosen range, as a metrics grid and
 * a heatmap below the selectors. The controller owns the chosen plan, the range and the data; the
 * selectors only pass choices to it, and its state changes bring render() back to rebuild the
 * whole body. Pull-to-refresh, the app bar and the retry button all go through refresh(), which
 * tells the user when a refresh was partial or failed.
 */
#include "features/practice/presentation/pages/calendar_statistics_page.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_message.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_feedback.h"
#include "core/messages/feature_error.h"
#include "features/practice/application/practice_calendar_statistics_controller.h"
#include "features/practice/presentation/pages/practice_page_links.h"
#include "features/practice/presentation/widgets/calendar_controls.h"
#include "features/practice/presentation/widgets/calendar_glyphs.h"
#include "features/practice/presentation/widgets/calendar_page_frame.h"
#include "features/practice/presentation/widgets/calendar_select_field.h"
#include "features/practice/presentation/widgets/calendar_text.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_heatmap.h"
#include "features/practice/presentation/widgets/practice_metrics_grid.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// An already finished task for the refresh callbacks to return once the page is gone; both
// branches of their conditional must have the same task type.
QCoro::Task<> statisticsNothing() { co_return; }

}  // namespace

PracticeCalendarStatisticsPage::PracticeCalendarStatisticsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container),
      controller_(std::make_shared<PracticeCalendarStatisticsController>(container)) {
    setObjectName(QStringLiteral("calendar-statistics-page"));
    frame_ = new CalendarPageFrame(900, [this] { render(); });
    list_ = frame_->body();
    // Goes through the page rather than straight to the controller, so that a partial or failed
    // result is reported. The guard covers a call that comes after the page was deleted.
    new AppPullToRefresh(frame_->scroll(), [guard = QPointer<PracticeCalendarStatisticsPage>(this)] {
        return guard ? guard->refresh() : statisticsNothing();
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    controller_->listen(this, [this](const PracticeCalendarStatisticsState&) { render(); });
    render();
    // Runs once the constructor has returned and the starting state is drawn. The captured shared
    // pointer keeps the controller alive for the call, and deleting the page before then cancels
    // the timer.
    QTimer::singleShot(0, this, [controller = controller_] {
        auto starting = controller->start();
        Q_UNUSED(starting);
    });
}

// Button handlers and pending timers hold their own shares of the controller, so its end cannot be
// left to the last pointer.
PracticeCalendarStatisticsPage::~PracticeCalendarStatisticsPage() { controller_->dispose(); }

// Waits for the controller and reports only partial and failed results; any other result ends
// silently. New figures are not drawn from here but by render(), when the controller announces a
// state change.
QCoro::Task<> PracticeCalendarStatisticsPage::refresh() {
    const auto self = QPointer<PracticeCalendarStatisticsPage>(this);
    auto refreshing = controller_->refresh(false);
    const auto result = co_await std::move(refreshing);
    // The page may have been closed during the wait, and the feedback calls below need it as their
    // widget.
    if (!self) {
        co_return;
    }
    using Result = PracticeCalendarStatisticsController::RefreshResult;
    if (result == Result::partial) {
        showRefreshFeedback(this, RefreshOutcome::partial);
    } else if (result == Result::failed) {
        showRefreshFeedback(this, RefreshOutcome::failed);
    }
}

void PracticeCalendarStatisticsPage::render() {
    AppRefreshAppBar::Params bar;
    bar.title = calendarManagementText(AppLocalizations::of(this), QStringLiteral("statistics"));
    bar.refreshTooltip = appInlineText(this, "刷新", "重新整理", "Refresh");
    bar.refresh = [guard = QPointer<PracticeCalendarStatisticsPage>(this)] {
        return guard ? guard->refresh() : statisticsNothing();
    };
    frame_->setAppBar(std::move(bar));
    frame_->clearBody();
    QWidget* parent = frame_->bodyWidget();
    // The body is already cleared at this point, so with the owner signed out only the app bar
    // remains and no earlier figures stay visible.
    if (!controller_->ownerSignedIn()) {
        return;
    }
    const PracticeCalendarStatisticsState& state = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    const std::optional<CalendarStatistics> statistics = controller_->statistics();
    // Without statistics the page shows either the error with a retry button or, when there is no
    // error, a placeholder. An error that arrives while statistics exist is not shown in the body;
    // the figures stay instead.
    if (!statistics) {
        if (state.error) {
            auto* error = new QLabel(featureError(texts, state.error));
            error->setObjectName(QStringLiteral("calendar-statistics-error"));
            error->setWordWrap(true);
            list_->addWidget(error);
            auto* retry = new QPushButton(appFeatureText(this, QStringLiteral("重试")));
            connect(retry, &QPushButton::clicked, this, [this] {
                auto refreshing = refresh();
                Q_UNUSED(refreshing);
            });
            list_->addWidget(retry, 0, Qt::AlignLeft);
        } else {
            list_->addWidget(new QuietReadPlaceholder);
        }
        list_->addStretch(1);
        return;
    }
    // nullopt stands for all plans. It is the first choice and also the field's value when no plan
    // is chosen, so the two match; picking it hands nullopt to choosePlan().
    std::vector<CalendarChoice> choices{{std::nullopt, appInlineText(this, "全部计划", "全部計劃", "All plans")}};
    for (const PracticePlan& plan : statistics->plans) {
        choices.push_back({plan.id(), calendarPlanName(plan)});
    }
    auto* filter = new CalendarSelectField(
        {.label = appInlineText(this, "践行计划", "踐行計劃", "Plan"),
         .value = statistics->chosen ? std::optional<QString>(statistics->chosen->id()) : std::nullopt,
         .choices = choices,
         .onChanged = [controller = controller_](std::optional<QString> value) { controller->choosePlan(value); },
         .glyph = calendar_glyph::filterList}, parent);
    filter->setObjectName(QStringLiteral("calendar-statistics-plan"));
    list_->addWidget(filter);
    auto* periods = new QWidget;
    auto* wrap = new AppWrapLayout(8, 8, periods);
    // A label's position is cast to CalendarStatisticsRange below, so the labels must keep the
    // order of the enum's values. The third button, for example, has range 2 and sends
    // CalendarStatisticsRange(2); reordering the enum alone would mislabel the buttons.
    const QString labels[] = {appFeatureText(this, QStringLiteral("本周")), appFeatureText(this, QStringLiteral("本月")),
                              appFeatureText(this, QStringLiteral("累计"))};
    for (int range = 0; range < 3; ++range) {
        auto* button = new AppSelectionButton(labels[range], int(state.range) == range, [controller = controller_, range] {
            // A range change can lead to render(), which clears the body that holds this very
            // button. The zero timer lets the click handler return before that happens.
            QTimer::singleShot(0, controller.get(), [controller, range] {
                controller->chooseRange(CalendarStatisticsRange(range));
            });
        });
        button->setObjectName(QStringLiteral("calendar-statistics-period-%1").arg(range));
        wrap->addWidget(button);
    }
    list_->addWidget(periods);
    // The page does not stop here: the filter then offers only the all-plans entry, and the grid
    // and heatmap are still built.
    if (statistics->plans.empty()) {
        list_->addWidget(new QLabel(calendarManagementText(texts, QStringLiteral("empty"))));
    }
    // An incomplete history has two effects: this note appears, and the rate and streaks are left
    // out of the grid below, since missing records could distort them. The plain counts stay.
    if (!statistics->trustworthy) {
        auto* note = new QLabel(appFeatureText(
            this, QStringLiteral("部分历史尚未完整下载，当前数字仅代表已确认的本机记录；完整刷新后再查看连续纪录。")));
        note->setWordWrap(true);
        auto* card = new PracticeCardSurface(note, {});
        card->setObjectName(QStringLiteral("calendar-statistics-incomplete"));
        list_->addWidget(card);
    }
    const PracticeAchievements& totals = statistics->totals;
    if (totals.pendingSync > 0) {
        list_->addWidget(new QLabel(featureMessage(texts, QStringLiteral("含 {p0} 次待同步记录，最终状态以同步结果为准"),
                                                   {QString::number(totals.pendingSync)})));
    }
    // These four are shown in every case. The recorded days are the number of entries in
    // dailyCounts, not their sum: two entries of 3 and 2 give 2, not 5.
    PracticeMetricsGrid::Metrics metrics{
        {QString::number(totals.recorded), appInlineText(this, "已记录", "已紀錄", "Recorded")},
        {QString::number(totals.dailyCounts.size()), calendarManagementText(texts, QStringLiteral("recordDays"))},
        {QString::number(totals.onTime), appFeatureText(this, QStringLiteral("按时记录"))},
        {QString::number(totals.missed), appInlineText(this, "待补记", "待補記", "Missed")},
    };
    // The grid's size follows from these two conditions: four metrics for an incomplete history,
    // five for a complete one across all plans, and eight when a single plan is chosen as well.
    if (statistics->trustworthy) {
        // Only the on-time and missed counts go into the rate; the recorded total is not an input.
        metrics.push_back({calendarOnTimeRate(totals.onTime, totals.missed),
                           calendarManagementText(texts, QStringLiteral("onTimeRate"))});
        if (statistics->chosen) {
            metrics.push_back({QString::number(totals.currentStreak), appFeatureText(this, QStringLiteral("当前连续记录"))});
            metrics.push_back({QString::number(totals.bestStreak), calendarManagementText(texts, QStringLiteral("bestStreak"))});
            metrics.push_back({QString::number(totals.bestOnTimeStreak),
                               appFeatureText(this, QStringLiteral("最高连续按时记录"))});
        }
    }
    auto* grid = new PracticeMetricsGrid(metrics, parent);
    grid->setObjectName(QStringLiteral("calendar-statistics-metrics"));
    list_->addWidget(grid);
    auto* heat = new QWidget(parent);
    auto* heatColumn = new QVBoxLayout(heat);
    heatColumn->setContentsMargins(0, 0, 0, 0);
    // The map covers heatmapStart to heatmapEnd, whatever span the figures above have. For the
    // all-time range the heading therefore switches to the recent-weeks text, so that the map is
    // not taken for the whole history.
    heatColumn->addWidget(new QLabel(state.range == CalendarStatisticsRange::allTime
                                         ? calendarManagementText(texts, QStringLiteral("recentWeeks"))
                                         : appFeatureText(this, QStringLiteral("日历热度图"))));
    heatColumn->addWidget(
        new PracticeHeatmap(totals.dailyCounts, statistics->heatmapStart, statistics->heatmapEnd, false, heat));
    list_->addWidget(new PracticeCardSurface(heat, {}));
    // The details tile needs one plan's type and id to open the achievements page, so the
    // all-plans view gets a hint in its place.
    if (!statistics->chosen) {
        auto* hint = new QLabel(calendarManagementText(texts, QStringLiteral("allPlanHint")));
        hint->setWordWrap(true);
        list_->addWidget(hint);
    } else {
        // Copied because the statistics are a local of render(), while the tap handler runs long
        // after it has returned.
        const PracticePlan plan = *statistics->chosen;
        auto* details = new CalendarNavigationTile(
            {.glyph = calendar_glyph::history,
             .title = calendarManagementText(texts, QStringLiteral("details")),
             .subtitle = calendarPlanName(plan),
             .onTap = [this, plan] {
                 auto opening = pushAppPage(
                     this, container_.read(practicePageLinksProvider)->achievements(container_, plan.type(), plan.id()));
                 Q_UNUSED(opening);
             }}, parent);
        details->setObjectName(QStringLiteral("calendar-statistics-details"));
        list_->addWidget(details);
    }
    // Takes up the spare height so that a short page keeps its content at the top.
    list_->addStretch(1);
}

}  // namespace verdane
