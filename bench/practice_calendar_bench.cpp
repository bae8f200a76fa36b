// The practice calendar, each case beside the plain way of doing the same in
// one run:
// - a full calendar definition (100 plans, 1,000 time entries) checked by
//   validateCalendarDefinition and edited by removeCalendarPlanAssignments
//   (one plan switched off, its slots dealt to the others), beside nlohmann
//   decoding the same definition from its text. Goal: each within 1.5x of the
//   decoding, and one timetable edit well under 16 ms;
// - the schedule list of a calendar of 2,000 slots (1,000 missed) built,
//   laid out and painted, beside two bare QListViews showing the same rows
//   read from the same calendar object. Goal: within 1.5x; the longest
//   build ("max_ms", what the page's periodic refresh does in one go on the
//   UI thread) under 16 ms.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/practice/domain/calendar_week_edit.h"
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace verdane;

constexpr int kPlans = 100;
constexpr int kTimes = 1000;

// 1,000 times spread over the week (distinct weekday and minute), dealt to 100 plans in turn.
Json fullDefinition() {
    Json plans = Json::array();
    for (int p = 0; p < kPlans; ++p) {
        plans.push_back(Json{{"planId", "plan-" + std::to_string(p)},
                             {"repeat", true},
                             {"missPolicy", "KEEP"},
                             {"groupId", nullptr}});
    }
    Json times = Json::array();
    for (int t = 0; t < kTimes; ++t) {
        times.push_back(Json{{"id", "time-" + std::to_string(t)},
                             {"minute", (t * 7) % 1440},
                             {"weekdays", {1 + t % 7}},
                             {"planId", "plan-" + std::to_string(t % kPlans)}});
    }
    return Json{{"earlyMinutes", 15}, {"lastWindowMinutes", 60}, {"plans", plans}, {"times", times}};
}

const Json& definition() {
    static const Json value = fullDefinition();
    return value;
}

void BM_NlohmannDecodeDefinition(benchmark::State& state) {
    const std::string text = definition().dump();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Json::parse(text));
    }
}

void BM_ValidateCalendarDefinition(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(validateCalendarDefinition(definition()));
    }
}

void BM_RemoveCalendarPlanAssignments(benchmark::State& state) {
    const CalendarWeek week = calendarTimeEntries(definition()["times"].get<std::vector<Json>>());
    std::set<QString> remaining;
    for (int p = 1; p < kPlans; ++p) {
        remaining.insert(QStringLiteral("plan-%1").arg(p));
    }
    int next = 0;
    const CalendarIdMaker makeId = [&next] { return QStringLiteral("new-%1").arg(++next); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            removeCalendarPlanAssignments(week, QStringLiteral("plan-0"), remaining, makeId, 600, 3));
    }
}

constexpr int kSlots = 2000;
constexpr int kMissed = 1000;
constexpr int kSlotPlans = 10;
constexpr qint64 kListNow = 1'765'000'000'000;
constexpr qint64 kQuarterHour = 900'000;

// 1,000 slots that closed in the last ten days and 1,000 coming in the next ten,
// every quarter of an hour apart, dealt to ten plans.
Json scheduleCalendar() {
    Json plans = Json::array();
    for (int p = 0; p < kSlotPlans; ++p) {
        plans.push_back(Json{{"planId", "plan-" + std::to_string(p)},
                             {"name", "Plan " + std::to_string(p)},
                             {"type", "CUSTOM"},
                             {"status", "ACTIVE"}});
    }
    Json schedule = Json::array();
    for (int s = 0; s < kSlots; ++s) {
        const qint64 at = s < kMissed ? kListNow - (kMissed - s) * kQuarterHour - 3'600'000
                                      : kListNow + (s - kMissed + 1) * kQuarterHour;
        schedule.push_back(Json{{"slotId", "slot-" + std::to_string(s)},
                                {"planId", "plan-" + std::to_string(s % kSlotPlans)},
                                {"occurrenceId", "occ-" + std::to_string(s)},
                                {"allocationId", "alloc-" + std::to_string(s % kSlotPlans)},
                                {"status", s < kMissed ? "MISSED" : "OPEN"},
                                {"scheduledAt", at},
                                {"opensAt", at - kQuarterHour},
                                {"closesAt", at + kQuarterHour},
                                {"itemName", "Item " + std::to_string(s % 37)},
                                {"itemVersionId", "version-" + std::to_string(s % 37)}});
    }
    return Json{{"enabled", true}, {"available", true}, {"version", 3}, {"plans", plans}, {"schedule", schedule}};
}

const PracticeCalendar& listCalendar() {
    static const PracticeCalendar value(scheduleCalendar());
    return value;
}

struct ListWindow {
    ListWindow() : window(std::make_unique<QWidget>()) {
        AppTheme::apply(window.get(), AppThemeFactory::build(AppThemePreset::classicLight));
        window->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        setAppProviderContainer(window.get(), &container);
        layout = new QVBoxLayout(window.get());
        window->resize(900, 800);
        window->show();
        QCoreApplication::processEvents();
    }
    ~ListWindow() {
        window.reset();
        container.dispose();
    }
    // Shows `content` in place of the last one, laid out and painted.
    void show(QWidget* content) {
        layout->addWidget(content);
        QCoreApplication::processEvents();
        window->repaint();
    }
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
};

void reportLongest(benchmark::State& state, double longestMs) { state.counters["max_ms"] = longestMs; }

void BM_CalendarScheduleList2000Slots(benchmark::State& state) {
    ListWindow window;
    double longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        CalendarScheduleList::Params params;
        params.calendar = listCalendar();
        params.now = kListNow;
        params.openMissed = [] {};
        auto* list = new CalendarScheduleList(window.container, std::move(params), window.window.get());
        window.show(list);
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (list->sets().missed.size() != size_t(kMissed) || list->sets().upcoming.size() != size_t(kSlots - kMissed)) {
            state.SkipWithError("wrong schedule sets");
        }
        delete list;
        state.ResumeTiming();
    }
    reportLongest(state, longest);
}

// The same rows with nothing but nlohmann and Qt: missed (latest first) and
// upcoming (earliest first) read from the calendar object, each row its item
// name and time, in two horizontal list views.
void BM_BareListViews2000Slots(benchmark::State& state) {
    ListWindow window;
    double longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        std::vector<std::pair<qint64, QString>> missed, upcoming;
        for (const Json& slot : listCalendar().json()["schedule"]) {
            const qint64 at = slot["scheduledAt"].get<qint64>();
            const QString row = QString::fromStdString(slot["itemName"].get<std::string>()) + QLatin1Char('\n') +
                                QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(QStringLiteral("MM-dd HH:mm"));
            const bool late = slot["status"] == "MISSED" || kListNow >= slot["closesAt"].get<qint64>();
            (late ? missed : upcoming).emplace_back(at, row);
        }
        std::stable_sort(missed.begin(), missed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::stable_sort(upcoming.begin(), upcoming.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto* column = new QWidget(window.window.get());
        auto* rows = new QVBoxLayout(column);
        for (const auto* group : {&missed, &upcoming}) {
            QStringList texts;
            for (const auto& [at, text] : *group) {
                texts.append(text);
            }
            auto* view = new QListView;
            view->setFlow(QListView::LeftToRight);
            view->setWrapping(false);
            view->setModel(new QStringListModel(texts, view));
            rows->addWidget(view);
        }
        window.show(column);
        longest = std::max(longest, timer.nsecsElapsed() / 1e6);
        state.PauseTiming();
        if (missed.size() != size_t(kMissed)) {
            state.SkipWithError("wrong rows");
        }
        delete column;
        state.ResumeTiming();
    }
    reportLongest(state, longest);
}

BENCHMARK(BM_NlohmannDecodeDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateCalendarDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveCalendarPlanAssignments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalendarScheduleList2000Slots)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareListViews2000Slots)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
