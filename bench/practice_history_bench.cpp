// The practice history of a heavy account read from the local cache: 300
// plans, 20,000 occurrences and 5,000 entries through
// PracticeHistoryService.load(refresh: false) (one transaction decoding every
// document on the database worker, the queue laid over the entries), beside
// raw SQLite reading the same rows and nlohmann decoding them, in one run;
// and PracticeAchievements.calculate over the whole history (goal: under 50 ms).
#include "core/database/account_document_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/application/practice_history_service.h"
#include "features/practice/infrastructure/practice_repository_impl.h"
#include "tests/support/async.h"
#include "tests/support/service_chain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

using namespace verdane;

// Entry e completes occurrence e, so kEntries must not exceed kOccurrences, or the later entries
// would name occurrences that don't exist. The three counts are also what each benchmark checks
// its result against.
constexpr int kPlans = 300;
constexpr int kOccurrences = 20000;
constexpr int kEntries = 5000;
constexpr qint64 kStart = 1767225600000;
constexpr qint64 kHour = 3'600'000;

// The constructor body opens the database through path(), so scratch must already exist by then;
// being declared first, it does. It is also destroyed last, after the repository, store and
// database have dropped their references, and only then is the directory removed.
struct PracticeHistoryBenchEnv {
    PracticeHistoryBenchEnv() {
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(path()));
        documents = std::make_shared<AccountDocumentStore>(database, "u1");
        // All 25,300 documents go into one transaction, and the await holds the constructor until
        // it has finished, so no benchmark starts on a half-filled history.
        test::await(documents->transaction([](AccountDocumentTransaction& tx) {
            for (int p = 0; p < kPlans; ++p) {
                const std::string id = "plan-" + std::to_string(p);
                tx.put("practice_plans", QString::fromStdString(id),
                       Json{{"planId", id}, {"type", p % 3 == 0 ? "CUSTOM" : "STANDARD"}, {"status", "ACTIVE"},
                            {"version", 1}, {"name", "Morning practice " + std::to_string(p)},
                            {"createdAt", kStart}, {"startedAt", kStart}, {"scheduleMode", "DAILY"}});
            }
            for (int o = 0; o < kOccurrences; ++o) {
                const std::string id = "occurrence-" + std::to_string(o);
                // Occurrences are dealt round-robin over the plans, one hour apart. Occurrence 301
                // gets plan-1 (301 % 300) and stepNo 1 (301 / 300). As 20,000 is not a multiple of
                // 300, the first 200 plans hold 67 occurrences and the other 100 hold 66.
                Json occurrence{{"occurrenceId", id},
                                {"planId", "plan-" + std::to_string(o % kPlans)},
                                {"scheduledAt", kStart + qint64(o) * kHour},
                                {"status", o < kEntries ? "COMPLETED" : "PENDING"},
                                {"stepNo", o / kPlans},
                                {"seedId", 1 + o % 10}};
                // The first 5,000 occurrences and the entries point at each other: occurrence-o
                // names entry-o, and the entry below names occurrence-o and the same plan, as both
                // use the index modulo kPlans.
                if (o < kEntries) {
                    occurrence["completedEntryId"] = "entry-" + std::to_string(o);
                }
                tx.put("practice_occurrences", QString::fromStdString(id), occurrence);
            }
            for (int e = 0; e < kEntries; ++e) {
                const std::string id = "entry-" + std::to_string(e);
                // Each entry is created 0 to 60 minutes after its occurrence's scheduled time.
                // Entry 6 is a full hour late and so shares its createdAt with entry 7, which is
                // on time; the history therefore contains ties.
                tx.put("practice_entries", QString::fromStdString(id),
                       Json{{"entryId", id}, {"type", "STANDARD"}, {"status", "ACTIVE"},
                            {"createdAt", kStart + qint64(e) * kHour + (e % 7) * 600000}, {"version", 1},
                            {"note", "A calm period; kept the promise made in the morning."},
                            {"planId", "plan-" + std::to_string(e % kPlans)},
                            {"occurrenceId", "occurrence-" + std::to_string(e)},
                            {"actions", Json::array({Json{{"actionId", id + "-a"}, {"title", "Helped a neighbour"}}})},
                            {"commitments", Json::array({Json{{"commitmentId", id + "-c"}, {"content", "Call again"}}})}});
            }
        }));
        // The HTTP client is null, which fits only because every load here passes false for
        // refresh. The queue store shares the database and the user id with the documents.
        repository = std::make_shared<PracticeRepositoryImpl>(
            UserApi(std::shared_ptr<HttpClient>(), QStringLiteral("u1")), documents,
            std::make_shared<OfflineQueueStore>(database, "u1"), PracticeRepositoryImpl::Options{});
    }
    QString path() const { return scratch.filePath("history.db"); }

    // On Linux /dev/shm is held in memory, which keeps disk speed out of the timings; elsewhere
    // the system's temporary directory is used.
    QTemporaryDir scratch{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/verdane-history-XXXXXX")
                                                                    : QDir::tempPath() + "/verdane-history-XXXXXX"};
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AccountDocumentStore> documents;
    std::shared_ptr<PracticeRepositoryImpl> repository;
};

// Built on the first call and then shared. Each benchmark calls it before its timing loop, so the
// seeding is never measured.
PracticeHistoryBenchEnv& historyEnv() {
    static PracticeHistoryBenchEnv instance;
    return instance;
}

void BM_PracticeHistory_LoadWithoutRefresh(benchmark::State& state) {
    PracticeHistoryBenchEnv& env = historyEnv();
    // The clock is fixed one hour after the last scheduled occurrence, so all 20,000 lie in the
    // past.
    PracticeHistoryService history(env.repository, [] { return kStart + qint64(kOccurrences) * kHour; });
    for (auto _ : state) {
        const PracticeHistorySnapshot snapshot = test::await(history.load(false));
        if (snapshot.occurrences.size() != std::size_t(kOccurrences) || snapshot.entries.size() != std::size_t(kEntries) ||
            snapshot.plans.size() != std::size_t(kPlans)) {
            state.SkipWithError("incomplete history");
            break;
        }
    }
}

// The same rows with the SQLite C interface and nlohmann alone, on this thread.
void BM_RawSqlite_ReadAndDecodeHistory(benchmark::State& state) {
    PracticeHistoryBenchEnv& env = historyEnv();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(env.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_stmt* statement = nullptr;
    // Prepared once, outside the timed loop. Three of the listed collections are not seeded above,
    // so the expected total remains plans plus occurrences plus entries.
    sqlite3_prepare_v2(db,
                       "SELECT json FROM account_documents WHERE user_id = 'u1' AND collection IN "
                       "('practice_plans', 'practice_calendar_plans', 'practice_occurrences', "
                       "'practice_calendar_occurrences', 'practice_entries', 'practice_history_state') ORDER BY rowid",
                       -1, &statement, nullptr);
    for (auto _ : state) {
        std::vector<Json> decoded;
        decoded.reserve(kPlans + kOccurrences + kEntries);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The text is fetched before its byte count, so the count refers to the UTF-8 form.
            // SQLite owns the buffer only until the next step, so it is parsed at once.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            decoded.push_back(Json::parse(text, text + sqlite3_column_bytes(statement, 0)));
        }
        // Rewinds the statement so that the next iteration starts again from the first row.
        sqlite3_reset(statement);
        if (decoded.size() != std::size_t(kPlans + kOccurrences + kEntries)) {
            state.SkipWithError("missing rows");
            break;
        }
    }
    // The statement must be finalized first, because sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void BM_PracticeAchievements_CalculateHistory(benchmark::State& state) {
    PracticeHistoryBenchEnv& env = historyEnv();
    const qint64 now = kStart + qint64(kOccurrences) * kHour;
    PracticeHistoryService history(env.repository, [now] { return now; });
    // Loaded once before the loop, so only the calculation is timed.
    const PracticeHistorySnapshot snapshot = test::await(history.load(false));
    qint64 recorded = 0;
    for (auto _ : state) {
        recorded = PracticeAchievements::calculate(snapshot.entries, snapshot.occurrences, now).recorded;
        benchmark::DoNotOptimize(recorded);
    }
    if (recorded != kEntries) {
        state.SkipWithError("wrong count");
    }
}

// Iterations are counted in wall time: the load runs on the database worker,
// so the calling thread's own time would leave out nearly all of it.
BENCHMARK(BM_PracticeHistory_LoadWithoutRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_RawSqlite_ReadAndDecodeHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_PracticeAchievements_CalculateHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
