// A full calendar definition (100 plans, 1,000 time entries) checked by
// validateCalendarDefinition and edited by removeCalendarPlanAssignments (one
// plan switched off, its slots dealt to the others), beside nlohmann decoding
// the same definition from its text, in one run. Goal: each within 1.5x of
// the decoding, and one timetable edit well under 16 ms.
#include "core/json/json.h"
#include "features/practice/domain/calendar_week_edit.h"
#include "features/practice/domain/practice_calendar.h"

#include <benchmark/benchmark.h>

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
    const CalendarWeek week = definition()["times"].get<CalendarWeek>();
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

BENCHMARK(BM_NlohmannDecodeDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateCalendarDefinition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveCalendarPlanAssignments)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
