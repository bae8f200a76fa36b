// The coffee review history of a heavy account: 2,000 request documents and
// 1,000 older daily summaries of the local analysis tables through
// CoffeeRepository::history (both reads on the database worker, the summaries
// checked and turned into entries, everything sorted newest first; the entries
// let go at the end of each read are freed by a job on the worker that runs
// before the next read, so that cost stays inside the measured loop), beside
// raw SQLite running the same two statements and nlohmann decoding the
// documents, in one run (goal: at most 1.5x).
#include "core/database/account_document_store.h"
#include "core/database/app_database.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace {

using namespace verdane;

constexpr int kDocuments = 2000;
constexpr int kLegacyRows = 1000;
constexpr qint64 kStart = 1767225600000;

struct CoffeeHistoryEnv {
    CoffeeHistoryEnv() {
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(path()));
        store = std::make_shared<AccountDocumentStore>(database, QStringLiteral("u1"));
        test::await(store->transaction([](AccountDocumentTransaction& tx) {
            for (int d = 0; d < kDocuments; ++d) {
                const std::string id = "coffee-" + std::to_string(d);
                Json actionIds = Json::array();
                for (int a = 0; a < 5; ++a) {
                    actionIds.push_back("action-" + std::to_string(d * 5 + a));
                }
                tx.put(kCoffeeRequests, QString::fromStdString(id),
                       Json{{"requestId", id},
                            {"kind", d % 2 == 0 ? "DAILY" : "PRO"},
                            {"status", "SUCCEEDED"},
                            {"createdAt", kStart + qint64(d) * 3'600'000},
                            {"body", {{"requestId", id}, {"actionIds", actionIds}, {"maximumAcceptedCharge", 2.5}}},
                            {"result",
                             {{"output", "A calm and kind day: you kept your word and helped a neighbour twice."},
                              {"analysisActionCount", 5}}}});
            }
        }));
        const QDate first(2023, 1, 1);
        for (int r = 0; r < kLegacyRows; ++r) {
            const QString actionId =
                QStringLiteral("user_u1::daily_") + first.addDays(r).toString(QStringLiteral("yyyyMMdd"));
            const qint64 id = test::await(database->insert(
                database->actionLlmAnalysesTable(),
                ActionLlmAnalysesTableCompanion::insert("daily_summary", "",
                                                        QStringLiteral("An older summary of a day of small, steady kindness."),
                                                        "unknown", 0, 0)));
            test::await(database->insert(database->actionLlmAnalysesMapTable(),
                                         ActionLlmAnalysesMapTableCompanion::insert(actionId, id)));
        }
        repository = std::make_shared<CoffeeRepository>(nullptr, nullptr, store, database);
    }
    QString path() const { return scratch.filePath(QStringLiteral("coffee.db")); }

    QTemporaryDir scratch{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/verdane-coffee-XXXXXX")
                                                                    : QDir::tempPath() + "/verdane-coffee-XXXXXX"};
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<AccountDocumentStore> store;
    std::shared_ptr<CoffeeRepository> repository;
};

CoffeeHistoryEnv& coffeeEnv() {
    static CoffeeHistoryEnv instance;
    return instance;
}

void BM_Coffee_History(benchmark::State& state) {
    CoffeeHistoryEnv& env = coffeeEnv();
    for (auto _ : state) {
        const std::shared_ptr<const std::vector<Json>> entries = test::await(env.repository->history());
        if (entries->size() != std::size_t(kDocuments + kLegacyRows)) {
            state.SkipWithError("entries missing");
            break;
        }
    }
}

// The same statements with the SQLite C interface on this thread, the documents decoded by nlohmann.
void BM_RawSqlite_CoffeeHistory(benchmark::State& state) {
    CoffeeHistoryEnv& env = coffeeEnv();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(env.path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the database");
        return;
    }
    sqlite3_stmt* documents = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT json FROM account_documents WHERE user_id = 'u1' AND collection = 'coffee_requests' "
                       "ORDER BY rowid",
                       -1, &documents, nullptr);
    sqlite3_stmt* legacy = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT m.action_id, a.response FROM action_llm_analyses_map m JOIN action_llm_analyses a "
                       "ON a.analysis_id = m.analysis_id WHERE m.action_id LIKE 'user!_u1::daily!_%' ESCAPE '!' "
                       "AND a.system_prompt = 'daily_summary'",
                       -1, &legacy, nullptr);
    for (auto _ : state) {
        std::vector<Json> decoded;
        decoded.reserve(kDocuments);
        while (sqlite3_step(documents) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(documents, 0));
            decoded.push_back(Json::parse(text, text + sqlite3_column_bytes(documents, 0)));
        }
        sqlite3_reset(documents);
        std::vector<std::pair<std::string, std::string>> rows;
        rows.reserve(kLegacyRows);
        while (sqlite3_step(legacy) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(legacy, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(legacy, 1)));
        }
        sqlite3_reset(legacy);
        if (decoded.size() != std::size_t(kDocuments) || rows.size() != std::size_t(kLegacyRows)) {
            state.SkipWithError("rows missing");
            break;
        }
    }
    sqlite3_finalize(documents);
    sqlite3_finalize(legacy);
    sqlite3_close(db);
}

BENCHMARK(BM_Coffee_History)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RawSqlite_CoffeeHistory)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
