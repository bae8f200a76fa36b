// Start of the goal controller over 1,000 cached goals with milestones: from
// the controller's construction to its first filtered list, beside decoding
// the same cache text with nlohmann alone, in one run. The controller's figure
// includes the key-value read, the decode on a worker (the text is far above
// the worker threshold; the counter "decodesOnUiThread" must stay 0), reading
// every goal, and filtering and sorting them.
#include "bench/process_usage.h"
#include "core/error/app_exceptions.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"
#include "features/goals/infrastructure/goal_repository_impl.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace verdane {
namespace {

using test::await;

constexpr int benchGoalCount = 1000;

// The service out of reach: every page read fails at once, so the controller
// keeps the cached goals, as it does offline.
class UnreachableGoalService : public GoalRemoteDatasource {
public:
    QCoro::Task<GoalsPageResponse> getAllGoals(int, int) override { throw NetworkException(QStringLiteral("offline")); }
    QCoro::Task<Goal> createGoal(CreateGoalRequest) override { throw NetworkException(QStringLiteral("offline")); }
    QCoro::Task<Goal> updateGoal(UpdateGoalRequest) override { throw NetworkException(QStringLiteral("offline")); }
    QCoro::Task<> deleteGoal(QString) override { throw NetworkException(QStringLiteral("offline")); }
    QCoro::Task<> permanentlyDeleteGoal(QString) override { throw NetworkException(QStringLiteral("offline")); }
    QCoro::Task<> restoreGoal(QString) override { throw NetworkException(QStringLiteral("offline")); }
};

QList<Goal> benchGoals() {
    QList<Goal> goals;
    for (int i = 0; i < benchGoalCount; ++i) {
        Goal goal;
        goal.id = QStringLiteral("0f8c7a52-6d7e-4b8e-9a61-%1").arg(i, 12, 10, QLatin1Char('0'));
        goal.name = QStringLiteral("每天阅读三十分钟 %1").arg(i);
        goal.description = QStringLiteral("Read a chapter before sleeping, and note one idea worth keeping.");
        goal.deadline = QDateTime::fromMSecsSinceEpoch(1780000000000 + qint64(i % 97) * 86400000);
        goal.seedIds = {i % 10 + 1, (i + 3) % 10 + 1};
        goal.customSeedIds = {QStringLiteral("custom-%1").arg(i % 7)};
        goal.status = i % 5 == 0 ? GoalStatus::completed : GoalStatus::inProgress;
        goal.createdAt = QDateTime::fromMSecsSinceEpoch(1760000000000 + qint64(i) * 60000);
        goal.updatedAt = goal.createdAt.addSecs(3600);
        goal.deleted = i % 11 == 0;
        for (int m = 0; m < 4; ++m) {
            goal.milestones.append({QStringLiteral("2026-0%1-1%2").arg(m + 1).arg(i % 10),
                                    QStringLiteral("第 %1 阶段：完成 %2 章").arg(m + 1).arg((m + 1) * 5)});
        }
        goals.append(goal);
    }
    return goals;
}

struct GoalBenchFixture {
    QTemporaryDir home;
    std::shared_ptr<StorageService> storage;
    int decodesOnUiThread = 0;
    int decodesOnWorker = 0;
    std::string cacheText;

    GoalBenchFixture() {
        auto prefs = await(PreferencesStore::open(home.filePath(QStringLiteral("prefs.json"))));
        storage = std::make_shared<SharedPreferencesStorageService>(prefs);
        GoalLocalDatasourceImpl cache(storage, QStringLiteral("bench"));
        await(cache.cacheGoals(benchGoals()));
        cacheText = await(storage->get<QString>(cache.goalsKey()))->toStdString();
    }
    std::shared_ptr<GoalRepository> repository() {
        return std::make_shared<GoalRepositoryImpl>(
            std::make_shared<UnreachableGoalService>(),
            std::make_shared<GoalLocalDatasourceImpl>(storage, QStringLiteral("bench"),
                                                      [this](GoalCacheCodecStep step, bool onWorker) {
                                                          if (step == GoalCacheCodecStep::decode) {
                                                              ++(onWorker ? decodesOnWorker : decodesOnUiThread);
                                                          }
                                                      }));
    }
};

GoalBenchFixture& goalBenchFixture() {
    static GoalBenchFixture fixture;
    return fixture;
}

// Local times go through the one zone core/platform/local_time reads once,
// so TZ does not change the figure.
void BM_GoalControllerFirstFilteredList(benchmark::State& state) {
    GoalBenchFixture& fixture = goalBenchFixture();
    qsizetype shown = 0;
    const bench::ProcessUsage usage;
    for (auto _ : state) {
        bool ready = false;
        bool settled = false;
        int published = 0;
        auto controller = std::make_shared<GoalController>(fixture.repository());
        QObject::connect(controller.get(), &StateNotifierBase::stateChanged, controller.get(), [&] {
            const GoalState& s = controller->state();
            ready = ready || !s.filteredGoals.isEmpty();
            // The start, the cached goals, then the download's fallback on them.
            settled = ++published >= 3 && !s.isLoading;
        });
        test::detail::spinUntilDone(ready, std::source_location::current());
        shown = controller->state().filteredGoals.size();
        state.PauseTiming();
        test::detail::spinUntilDone(settled, std::source_location::current());  // the failed download ends before the next round
        controller.reset();
        state.ResumeTiming();
    }
    usage.report(state);
    state.counters["goalsShown"] = double(shown);
    state.counters["decodesOnUiThread"] = fixture.decodesOnUiThread;
    state.counters["decodesOnWorker"] = fixture.decodesOnWorker;
    state.counters["cacheBytes"] = double(fixture.cacheText.size());
}

void BM_NlohmannDecodeOfTheSameCache(benchmark::State& state) {
    const std::string& text = goalBenchFixture().cacheText;
    const bench::ProcessUsage usage;
    for (auto _ : state) {
        nlohmann::ordered_json decoded = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(decoded);
    }
    usage.report(state);
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_GoalControllerFirstFilteredList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_NlohmannDecodeOfTheSameCache)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
