// The practice reminders and push payloads, each beside nlohmann alone on the
// same input in one run:
// - PracticeReminder::build over 200 active plans with two weeks of
//   occurrences (20,000 steps) from their JSON text, beside nlohmann decoding
//   the same text (goal: at most 1.5x);
// - PushPayload::parse of 10,000 wrapped payloads, beside nlohmann parsing
//   the same texts (goal: at most 1.5x);
// - a whole refresh of ReminderController over those 200 plans in the
//   signed-in app's container against the test service, scheduling on the
//   desktop facility over a private bus: "stall_ms" is the longest time the UI
//   thread went without running its 1 ms timer during a refresh (goal: at most
//   16 ms) and "stall_cpu_ms" the most processor time the thread spent between
//   two of its ticks, "max_ui_ms" and "max_ui_cpu_ms" the longest single event
//   of the thread as wall time and as its own processor time. On a loaded
//   machine the wall times also hold the time the thread waited for a processor.
#include "bench/bench_signed_in_app.h"
#include "bench/ui_thread_probe.h"
#include "core/platform/local_notifications.h"
#include "features/push/domain/push_payload.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/reminders/domain/practice_reminder.h"
#include "runner/desktop_notifications.h"
#include "tests/support/notification_bus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace verdane;

constexpr int kPlans = 200;
constexpr int kStepsPerPlan = 100;
constexpr int kPayloads = 10'000;
// The one "now" of these benchmarks, in milliseconds. The inputs, the payloads' expiry and both
// clocks of the refresh use it, so the results do not depend on the day of the run.
constexpr qint64 kBenchNow = 1'765'000'000'000;

std::string plansText() {
    Json plans = Json::array();
    for (int p = 0; p < kPlans; ++p) {
        Json steps = Json::array();
        for (int s = 0; s < kStepsPerPlan; ++s) {
            // Steps are 14 × 24 / 100 = 3.36 hours apart, or 12,096,000 ms: the first falls that
            // long after now and the last, with s = 99, exactly 14 days after it, so none is in
            // the past. The product comes before the division, and the LL keeps it in 64 bits, as
            // 100 × 3,600,000 × 336 is far beyond 32 bits. The plans all have the same times, so
            // 200 steps share each moment.
            steps.push_back(Json{{"stepId", "s" + std::to_string(p) + "-" + std::to_string(s)},
                                 {"scheduledAt", kBenchNow + (s + 1) * 3'600'000LL * 14 * 24 / kStepsPerPlan},
                                 {"status", "PENDING"},
                                 {"itemVersionId", "v" + std::to_string(s % 7)},
                                 {"seedId", s % 10 + 1}});
        }
        plans.push_back(Json{{"planId", "p" + std::to_string(p)},
                             {"name", "Plan " + std::to_string(p)},
                             {"status", "ACTIVE"},
                             {"type", "CUSTOM"},
                             {"steps", steps}});
    }
    return plans.dump();
}

PracticeReminderInputs benchInputs(std::vector<Json> plans) {
    PracticeReminderInputs inputs;
    inputs.bodyTemplate = [](const QString& name) { return QStringLiteral("Time to record “") + name + QStringLiteral("”"); };
    // The names cover v0 to v6, the ids that plansText hands out with s % 7, so each step has a
    // name to find.
    for (int i = 0; i < 7; ++i) {
        inputs.itemNames[QStringLiteral("v%1").arg(i)] = QStringLiteral("Item %1").arg(i);
    }
    inputs.now = kBenchNow;
    inputs.plans = std::move(plans);
    inputs.practiceName = QStringLiteral("Var-iruzu Rido");
    inputs.userId = QStringLiteral("u1");
    return inputs;
}

void BM_Reminders_Build200Plans(benchmark::State& state) {
    const std::string text = plansText();
    for (auto _ : state) {
        // Decoding is timed here too, since the plain run beside it does nothing else; the
        // difference is what build and its inputs add.
        Json decoded = Json::parse(text);
        std::vector<Json> plans;
        plans.reserve(decoded.size());
        for (Json& plan : decoded) {
            plans.push_back(std::move(plan));
        }
        const std::vector<PracticeReminder> reminders = PracticeReminder::build(benchInputs(std::move(plans)));
        benchmark::DoNotOptimize(reminders.data());
        // Each of the 200 × 100 steps has to yield a reminder; a build that dropped some would
        // look faster than it is.
        if (reminders.size() != size_t(kPlans * kStepsPerPlan)) {
            state.SkipWithError("unexpected reminder count");
        }
    }
}

void BM_Nlohmann_Decode200Plans(benchmark::State& state) {
    const std::string text = plansText();
    for (auto _ : state) {
        Json decoded = Json::parse(text);
        benchmark::DoNotOptimize(decoded);
    }
}

std::vector<std::string> payloadTexts() {
    std::vector<std::string> texts;
    for (int i = 0; i < kPayloads; ++i) {
        // Expiry is one minute after the now given to parse, so no payload has run out when it is
        // read.
        const Json inner{{"schemaVersion", 1},
                         {"expiresAt", kBenchNow + 60'000},
                         {"targetType", "MESSAGE_THREAD"},
                         {"notificationId", "n" + std::to_string(i)},
                         {"deliveryId", "d" + std::to_string(i)},
                         {"targetId", "t" + std::to_string(i)}};
        // The inner object goes in as text, not as an object, so a reader has to parse twice: the
        // outer text first, then the string it holds.
        texts.push_back(Json{{"verdane", Json{{"verdanePayload", inner.dump()}}}}.dump());
    }
    return texts;
}

void BM_Push_Parse10000Payloads(benchmark::State& state) {
    const std::vector<std::string> texts = payloadTexts();
    for (auto _ : state) {
        int parsed = 0;
        for (const std::string& text : texts) {
            // Json(text) makes a JSON string holding the text and parses nothing, so the decoding
            // is left to PushPayload::parse.
            parsed += PushPayload::parse(Json(text), kBenchNow).has_value() ? 1 : 0;
        }
        if (parsed != kPayloads) {
            state.SkipWithError("a payload did not parse");
        }
    }
}

void BM_Nlohmann_Parse10000Payloads(benchmark::State& state) {
    const std::vector<std::string> texts = payloadTexts();
    for (auto _ : state) {
        for (const std::string& text : texts) {
            Json outer = Json::parse(text);
            Json inner = Json::parse(outer["verdane"]["verdanePayload"].get<std::string>());
            benchmark::DoNotOptimize(inner);
        }
    }
}

// The service's practice state: the same 200 plans, each step with its item's name.
Json servicePlans() {
    // Plans sit in an object under their planId here, not in an array, and steps carry the item's
    // name in place of a version id. Ids and times follow plansText, so change the two together.
    Json plans = Json::object();
    for (int p = 0; p < kPlans; ++p) {
        Json steps = Json::array();
        for (int s = 0; s < kStepsPerPlan; ++s) {
            steps.push_back(Json{{"stepId", "s" + std::to_string(p) + "-" + std::to_string(s)},
                                 {"scheduledAt", kBenchNow + (s + 1) * 3'600'000LL * 14 * 24 / kStepsPerPlan},
                                 {"status", "PENDING"},
                                 {"itemName", "Item " + std::to_string(s % 7)}});
        }
        const std::string id = "p" + std::to_string(p);
        plans[id] = Json{{"planId", id}, {"name", "Plan " + std::to_string(p)}, {"status", "ACTIVE"},
                         {"type", "CUSTOM"}, {"version", 1}, {"steps", steps}};
    }
    // "u1" has to match the user that ReminderRefreshEnv signs in, since the plans are stored
    // under that id.
    return Json{{"u1", Json{{"plans", plans}}}};
}

// The order of the members matters: bus and folder exist before the constructor hands them to the
// notifications, and they are destroyed after the app and the notifications that use them.
struct ReminderRefreshEnv {
    ReminderRefreshEnv() {
        serving = bus.ok() && bus.serve();
        // The desktop facility gets the same fixed time as the app's reminder clock below; were
        // one of them to run on real time, the two would disagree on which reminders are still
        // ahead.
        notifications = std::make_shared<DesktopNotifications>(DesktopNotificationSettings{
            .scheduleFile = folder.filePath(QStringLiteral("scheduled.json")),
            .bus = bus.client(),
            .clock = [] { return kBenchNow; }});
        app = std::make_unique<bench::BenchSignedInApp>(
            [](test::TestService& service) { service.setState(QStringLiteral("practice"), servicePlans()); },
            test::SignedInAppOptions{
                .signIn = QStringLiteral("u1"),
                .overrides = {localNotificationsProvider.overrideWithValue(notifications),
                              reminderClockProvider.overrideWithValue(
                                  std::make_shared<ReminderClock>([] { return kBenchNow; }))}});
    }

    test::PrivateNotificationBus bus;
    bool serving = false;
    QTemporaryDir folder;
    std::shared_ptr<DesktopNotifications> notifications;
    std::unique_ptr<bench::BenchSignedInApp> app;
};

ReminderRefreshEnv& refreshEnv() {
    static ReminderRefreshEnv instance;
    return instance;
}

// Watches one refresh per round in two ways, by the gaps between ticks of a 1 ms timer and by the
// longest single event, and reports the worst over all rounds. Nothing is reset between rounds, so
// from the second on a refresh meets what the first one scheduled.
void BM_Reminders_RefreshStall(benchmark::State& state) {
    ReminderRefreshEnv& env = refreshEnv();
    if (!env.serving) {
        state.SkipWithError("no private session bus");
        return;
    }
    const std::shared_ptr<ReminderController> controller = env.app->container().read(reminderControllerProvider);
    qint64 longest = 0;
    double longestCpu = 0;
    bench::UiThreadHold hold;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        double cpuAtTick = bench::threadCpuMs();
        // restart returns the time since the last tick and starts the next gap in one step. The
        // processor time works the same way through cpuAtTick, so a long gap with little of it was
        // mostly waiting.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
            const double cpu = bench::threadCpuMs();
            longestCpu = std::max(longestCpu, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        sinceTick.start();
        ticks.start();
        bench::resetLongestUiEvent();
        QCoro::Task<> refreshing;
        // synchronize runs up to its first suspension inside this call, not in an event of the
        // loop, so that stretch is timed by itself and merged with the events seen while awaiting.
        hold.merge(bench::timeOnUiThread([&] { refreshing = controller->synchronize(); }));
        test::await(std::move(refreshing));
        hold.merge(bench::longestUiEvent());
        // The refresh can end between two ticks, so the stretch since the last tick is counted
        // here for both measures.
        longest = std::max(longest, sinceTick.elapsed());
        longestCpu = std::max(longestCpu, bench::threadCpuMs() - cpuAtTick);
        // All 20,000 reminders must be in the state, while the result has to report 60 scheduled;
        // a missing "scheduled" reads as 0 and fails. The return then leaves the counters unset.
        if (controller->state().reminders->size() != std::size_t(kPlans * kStepsPerPlan) ||
            controller->state().result.value("scheduled", 0) != 60) {
            state.SkipWithError("the refresh did not schedule every reminder");
            return;
        }
    }
    state.counters["stall_ms"] = benchmark::Counter(double(longest));
    state.counters["stall_cpu_ms"] = longestCpu;
    state.counters["max_ui_ms"] = hold.wallMs;
    state.counters["max_ui_cpu_ms"] = hold.cpuMs;
}

}  // namespace

BENCHMARK(BM_Reminders_Build200Plans)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Nlohmann_Decode200Plans)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Push_Parse10000Payloads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Nlohmann_Parse10000Payloads)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Reminders_RefreshStall)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    // The timers and the awaiting need an application object, so it is made before the benchmarks
    // run.
    verdane::bench::Probed<QCoreApplication> app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
