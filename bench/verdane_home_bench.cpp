// The home list's start from the cache: with 10,000 cached actions of one
// user, the time from building the action controller to its first page being
// published from the cache, beside raw SQLite reading the same rows (the
// newest 50 actions with their links, the count and the commitments) in the
// same run; and the resident memory once the controller has settled with
// that cache. The service is unreachable, as on a machine that starts offline.
#include "core/database/app_database.h"
#include "core/database/database_provider.h"
#include "core/di/provider.h"
#include "core/network/http/http_client.h"
#include "core/network/windows_http/native_windows_http_exchange.h"
#include "core/network/windows_http/windows_http_adapter.h"
#include "features/auth/application/auth_providers.h"
#include "features/verdane/application/action_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/verdane_api_service.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace verdane {
namespace {

using test::await;
using test::spinUntil;

constexpr int cachedActions = 10000;
const QString benchUser = QStringLiteral("u1");

QTemporaryDir& scratch() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/verdane-home-bench-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/verdane-home-bench-XXXXXX"));
    return dir;
}

QString databasePath() { return scratch().filePath(QStringLiteral("verdane_app.db")); }

domain::ActionEntity benchAction(int i) {
    domain::ActionEntity action;
    action.id = QStringLiteral("action-%1").arg(i, 6, 10, QLatin1Char('0'));
    action.userId = benchUser;
    action.title = QStringLiteral("今天走路上班，顺手帮邻居提了东西 %1").arg(i);
    action.description = QStringLiteral("记录一下当时的想法和感受。");
    action.timestamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL + qint64(i) * 60'000);
    action.createdAt = action.timestamp;
    action.type = i % 3 == 0 ? domain::ActionType::negative : domain::ActionType::positive;
    action.actionRank = 1 + i % 4;
    action.seedIds = {qint64(1 + i % 10), qint64(1 + (i + 3) % 10)};
    action.goalIds = {QStringLiteral("goal-%1").arg(i % 7)};
    return action;
}

// The cache the benchmarks read, written once through the real store.
void fillCache() {
    static bool filled = false;
    if (filled) {
        return;
    }
    filled = true;
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(databasePath()));
    domain::ActionLocalDatasourceImpl store(database, benchUser);
    QList<domain::ActionEntity> snapshot;
    snapshot.reserve(cachedActions);
    for (int i = 0; i < cachedActions; ++i) {
        snapshot.append(benchAction(i));
    }
    await(store.cacheActions(snapshot, std::nullopt));
    database->close();
}

// A container for user u1 over the cached database, with a REST client whose
// service refuses connections.
std::unique_ptr<ProviderContainer> offlineContainer() {
    auto client = std::make_shared<HttpClient>(
        HttpBaseOptions{.baseUrl = QStringLiteral("https://127.0.0.1:9/api")},
        std::make_shared<WindowsHttpAdapter>([] { return std::make_unique<NativeWindowsHttpExchange>(); }));
    return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        currentUserIdProvider.overrideWithValue(std::make_shared<QString>(benchUser)),
        databaseProvider.overrideWith([](Ref& ref) {
            auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(databasePath()));
            ref.onDispose([database] { database->close(); });
            return database;
        }),
        verdaneApiServiceProvider.overrideWithValue(std::make_shared<domain::VerdaneApiService>(client, benchUser)),
    });
}

bool firstPageShown(const ActionController& controller) {
    return controller.state().actions.size() == 50 && !controller.state().isLoadingCommitments;
}

void BM_HomeFirstPageFromCache_Controller(benchmark::State& state) {
    fillCache();
    for (auto _ : state) {
        state.PauseTiming();
        auto container = offlineContainer();
        // The database file is opened beforehand, as the app's start-up does.
        await(container->read(databaseProvider)->count(container->read(databaseProvider)->seedsTable()));
        state.ResumeTiming();
        const auto controller = container->read(verdaneControllerProvider);
        if (!spinUntil([&] { return firstPageShown(*controller); }, 10000)) {
            state.SkipWithError("the first page never appeared");
            return;
        }
        state.PauseTiming();
        container->dispose();
        container.reset();
        state.ResumeTiming();
    }
}

struct RawDb {
    explicit RawDb(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~RawDb() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        return statement;
    }
    sqlite3* db = nullptr;
};

// Steps every row, touching each column as a reader building values would.
int stepAll(sqlite3_stmt* statement) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
        }
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

void BM_HomeFirstPageFromCache_RawSqlite(benchmark::State& state) {
    fillCache();
    RawDb raw(databasePath());
    const QByteArray user = benchUser.toUtf8();
    sqlite3_stmt* page =
        raw.prepare("SELECT * FROM actions WHERE user_id = ? ORDER BY timestamp DESC, action_id ASC LIMIT 50 OFFSET 0");
    sqlite3_stmt* seeds = raw.prepare(
        "SELECT action_id, seed_id FROM action_seeds WHERE action_id IN (SELECT action_id FROM actions WHERE "
        "user_id = ? ORDER BY timestamp DESC, action_id ASC LIMIT 50)");
    sqlite3_stmt* customSeeds = raw.prepare(
        "SELECT action_id, custom_seed_id FROM action_custom_seeds WHERE action_id IN (SELECT action_id FROM actions "
        "WHERE user_id = ? ORDER BY timestamp DESC, action_id ASC LIMIT 50)");
    sqlite3_stmt* goals = raw.prepare(
        "SELECT action_id, goal_id FROM action_goals WHERE action_id IN (SELECT action_id FROM actions WHERE "
        "user_id = ? ORDER BY timestamp DESC, action_id ASC LIMIT 50)");
    sqlite3_stmt* count = raw.prepare("SELECT COUNT(*) FROM actions WHERE user_id = ?");
    sqlite3_stmt* commitments = raw.prepare("SELECT * FROM commitments WHERE user_id = ? ORDER BY deadline");
    for (sqlite3_stmt* statement : {page, seeds, customSeeds, goals, count, commitments}) {
        sqlite3_bind_text(statement, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    }
    for (auto _ : state) {
        int rows = 0;
        for (sqlite3_stmt* statement : {page, seeds, customSeeds, goals, count, commitments}) {
            rows += stepAll(statement);
        }
        benchmark::DoNotOptimize(rows);
    }
    for (sqlite3_stmt* statement : {page, seeds, customSeeds, goals, count, commitments}) {
        sqlite3_finalize(statement);
    }
}

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// Once: the controller settles offline (its synchronisation falls back to the
// whole cache of 10,000 actions), then the process's resident memory is read.
// A 5 ms timer on the UI thread meanwhile gives the longest time the thread
// was busy between two of its ticks: how long the list would have frozen.
void BM_HomeSettledFromCache_ResidentMemory(benchmark::State& state) {
    fillCache();
    for (auto _ : state) {
        auto container = offlineContainer();
        QElapsedTimer sinceTick;
        qint64 longestGapMs = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        sinceTick.start();
        ticker.start(5);
        const auto controller = container->read(verdaneControllerProvider);
        const bool settled =
            spinUntil([&] { return firstPageShown(*controller) && !controller->state().isSyncingInBackground; }, 60000);
        ticker.stop();
        state.PauseTiming();
        if (!settled) {
            state.SkipWithError("the controller never settled");
            return;
        }
        state.counters["resident_MB"] = residentMegabytes();
        state.counters["total_items"] = double(controller->state().totalItems);
        state.counters["longest_ui_gap_ms"] = double(longestGapMs);
        container->dispose();
        state.ResumeTiming();
    }
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_HomeFirstPageFromCache_Controller)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_HomeFirstPageFromCache_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_HomeSettledFromCache_ResidentMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
