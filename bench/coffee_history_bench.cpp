// The coffee review history of a heavy account: 2,000 request documents and
// 1,000 older daily summaries of the local analysis tables through
// CoffeeRepository::history (both reads on the database worker, the summaries
// checked and turned into entries, everything sorted newest first; the entries
// let go at the end of each read are freed by a job on the worker that runs
// before the next read, so that cost stays inside the measured loop), beside
// raw SQLite and nlohmann making the same entries from the same two
// statements, in one run (goal: at most 1.5x).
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

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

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
        const std::shared_ptr<const std::vector<CoffeeRequest>> entries = test::await(env.repository->history());
        if (entries->size() != std::size_t(kDocuments + kLegacyRows)) {
            state.SkipWithError("entries missing");
            break;
        }
    }
}

// The start of a "yyyyMMdd" day at UTC+8 in ms, as the history dates an older summary; none unless it is a real day.
std::optional<qint64> rawDayStart(std::string_view digits) {
    if (digits.size() != 8 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = [digits](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            value = value * 10 + (digits[i] - '0');
        }
        return value;
    };
    const std::chrono::year_month_day day{std::chrono::year(number(0, 4)), std::chrono::month(unsigned(number(4, 2))),
                                          std::chrono::day(unsigned(number(6, 2)))};
    if (!day.ok()) {
        return std::nullopt;
    }
    return std::chrono::sys_days(day).time_since_epoch().count() * qint64(86'400'000) - qint64(28'800'000);
}

// The same history with the SQLite C interface and nlohmann on this thread: the same two statements, the
// documents decoded and dated by "createdAt", each older summary checked and made into the same entry,
// everything sorted newest first, and the entries freed at the end of each round.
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
    constexpr std::string_view prefix = "user_u1::daily_";
    const auto read = [&] {
        std::vector<std::pair<qint64, Json>> dated;
        dated.reserve(kDocuments);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(documents) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(documents, 0));
            Json document = Json::parse(text, text + sqlite3_column_bytes(documents, 0));
            const auto createdAt = document.find("createdAt");
            const qint64 at = createdAt != document.end() && createdAt->is_number() ? createdAt->get<qint64>() : 0;
            dated.emplace_back(at, std::move(document));
        }
        sqlite3_reset(documents);
        while (sqlite3_step(legacy) == SQLITE_ROW) {
            const std::string_view actionId(reinterpret_cast<const char*>(sqlite3_column_text(legacy, 0)),
                                            std::size_t(sqlite3_column_bytes(legacy, 0)));
            const std::optional<qint64> at =
                actionId.starts_with(prefix) ? rawDayStart(actionId.substr(prefix.size())) : std::nullopt;
            if (!at) {
                continue;
            }
            Json entry = Json::object();
            entry["requestId"] = std::string(actionId);
            entry["createdAt"] = *at;
            entry["status"] = "SUCCEEDED";
            entry["legacyLocal"] = true;
            entry["body"] = Json::object();
            entry["result"]["output"] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(legacy, 1)),
                                                    std::size_t(sqlite3_column_bytes(legacy, 1)));
            dated.emplace_back(*at, std::move(entry));
        }
        sqlite3_reset(legacy);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<Json> entries;
        entries.reserve(dated.size());
        for (auto& [at, entry] : dated) {
            entries.push_back(std::move(entry));
        }
        return entries;
    };
    // Before the measured rounds: both sides make the same entries.
    std::vector<Json> fromRepository;
    // Held here: a range over `*await(...)` would outlive the history it points into.
    const auto history = test::await(env.repository->history());
    for (const CoffeeRequest& entry : *history) {
        fromRepository.push_back(entry.toJson());
    }
    if (read() != fromRepository) {
        state.SkipWithError("the entries differ from the repository's");
    }
    for (auto _ : state) {
        if (read().size() != std::size_t(kDocuments + kLegacyRows)) {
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
