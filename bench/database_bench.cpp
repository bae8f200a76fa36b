// The database layer against raw SQLite C calls running the same statements,
// in one run. Every figure of the layer includes the hop to the worker thread
// and back to the awaiting coroutine on this (UI) thread.
#include "core/database/app_database.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>

namespace verdane {
namespace {

using test::await;

// Must divide insertedActions evenly, since the batch loops always run a full batch: 10,000
// actions make 20 transactions of 500. An uneven size would write more rows than SetItemsProcessed
// reports.
constexpr int actionsPerBatch = 500;
constexpr int insertedActions = 10000;
// Counts only the rows of user u1. pageFile() adds 10,000 newer rows of u2 after them, and the
// page check computes its expected newest timestamp from this number.
constexpr int pageActions = 100000;

// On tmpfs when there is one, so that disk flushes shared with other work on
// the machine do not drown the cost of the layer itself.
QTemporaryDir& scratch() {
    // Created on the first call and kept until the process exits, when QTemporaryDir deletes the
    // folder with the databases still in it.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/verdane-bench-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/verdane-bench-XXXXXX"));
    return dir;
}

// The counter is shared by every name and never goes back, so a benchmark function that the
// library calls several times to settle its iteration count still starts on a new file.
QString freshPath(const char* name) {
    static int counter = 0;
    return scratch().filePath(QStringLiteral("%1-%2.db").arg(QString::fromLatin1(name)).arg(++counter));
}

// Deletes the database and the rollback journal SQLite may leave beside it. A file that does not
// exist is no error here, as the result of the removal is ignored.
void removeFile(const QString& path) {
    for (const char* suffix : {"", "-journal"}) {
        QFile::remove(path + QString::fromLatin1(suffix));
    }
}

// ---- raw SQLite helpers

struct RawDb {
    explicit RawDb(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    // sqlite3_close refuses to close a connection that still has prepared statements, so whoever
    // calls prepare() must finalize the statement before the RawDb goes out of scope.
    ~RawDb() { sqlite3_close(db); }
    void exec(const QString& sql) const {
        // sqlite3_exec runs each statement of a string separated by semicolons, which the callers
        // use for "COMMIT; ANALYZE;" and the paired deletes.
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    // Compiles one statement and hands its ownership to the caller, who must call
    // sqlite3_finalize. The length of -1 makes SQLite read up to the terminating zero.
    sqlite3_stmt* prepare(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
        return statement;
    }
    sqlite3* db = nullptr;
};

void bindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The UTF-8 buffer dies when this function returns, so SQLITE_TRANSIENT is needed to make
    // SQLite take its own copy. The size is in bytes, not characters: "护生" is 2 characters but 6
    // bytes. Parameter indexes start at 1.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// ---- open + create

void BM_OpenAndCreate_Layer(benchmark::State& state) {
    for (auto _ : state) {
        const QString path = freshPath("create-layer");
        {
            // The inner scope closes the database while the timer still runs, so closing is part
            // of the figure, and no connection holds the file when it is removed. The raw variant
            // uses the same scope.
            AppDatabase db(DatabaseConnection::atPath(path));
            benchmark::DoNotOptimize(await(db.count(db.seedsTable())));
        }
        state.PauseTiming();
        removeFile(path);
        state.ResumeTiming();
    }
}

void BM_OpenAndCreate_Raw(benchmark::State& state) {
    // The table statements come from the layer's own schema and are built once, outside the
    // timing. The indexes, seed rows and version number below are written out by hand, so a schema
    // change has to be carried over to them to keep both variants doing equal work.
    QStringList tables;
    for (const TableInfo* table : AppDatabase::schemaTables()) {
        tables << table->createTableSql();
    }
    const char* const indexes[] = {
        "CREATE INDEX IF NOT EXISTS idx_actions_user_timestamp ON actions(user_id, timestamp DESC)",
        "CREATE INDEX IF NOT EXISTS idx_commitments_user_status_deadline ON commitments(user_id, status, deadline)",
        "CREATE INDEX IF NOT EXISTS idx_commitments_user_action ON commitments(user_id, action_id)",
        "CREATE INDEX IF NOT EXISTS idx_offline_operations_user_created ON offline_operations(user_id, created_at_ms, "
        "operation_id)"};
    for (auto _ : state) {
        const QString path = freshPath("create-raw");
        {
            RawDb raw(path);
            sqlite3_stmt* version = raw.prepare("PRAGMA user_version");
            sqlite3_step(version);
            benchmark::DoNotOptimize(sqlite3_column_int(version, 0));
            sqlite3_finalize(version);
            // One transaction covers tables, seed rows, indexes and version, so they reach the
            // file in a single commit. Without it each statement would commit, and flush, on its
            // own.
            raw.exec("BEGIN");
            for (const QString& sql : tables) {
                raw.exec(sql);
            }
            sqlite3_stmt* seed = raw.prepare(
                "INSERT OR IGNORE INTO \"seeds\" (\"id\", \"name\", \"full_name\", \"negative_name\") VALUES (?, ?, ?, ?)");
            for (int id = 1; id <= 10; ++id) {
                // A statement that has been stepped must be reset before new values can be bound
                // to it. On the first round the reset does nothing.
                sqlite3_reset(seed);
                sqlite3_bind_int64(seed, 1, id);
                bindText(seed, 2, QStringLiteral("护生"));
                bindText(seed, 3, QStringLiteral("保护生命"));
                bindText(seed, 4, QStringLiteral("杀生"));
                sqlite3_step(seed);
            }
            sqlite3_finalize(seed);
            for (const char* sql : indexes) {
                raw.exec(QString::fromLatin1(sql));
            }
            raw.exec("PRAGMA user_version = 11");
            raw.exec("COMMIT");
            sqlite3_stmt* count = raw.prepare("SELECT COUNT(*) FROM \"seeds\"");
            sqlite3_step(count);
            benchmark::DoNotOptimize(sqlite3_column_int(count, 0));
            sqlite3_finalize(count);
        }
        state.PauseTiming();
        removeFile(path);
        state.ResumeTiming();
    }
}

// ---- 10,000 actions with two seed links each, in batches of 500

QString actionId(int i) { return QStringLiteral("action-%1").arg(i, 6, 10, QLatin1Char('0')); }

void BM_InsertActions_Layer(benchmark::State& state) {
    const QString path = freshPath("insert-layer");
    AppDatabase db(DatabaseConnection::atPath(path));
    // Waiting for one query before the loop keeps opening the database and creating its schema out
    // of the insert figure.
    await(db.count(db.actionsTable()));
    const ActionsTable actions = db.actionsTable();
    const ActionSeedsTable links = db.actionSeedsTable();
    for (auto _ : state) {
        for (int first = 0; first < insertedActions; first += actionsPerBatch) {
            // The closure copies the batch start and both table objects, because it runs on the
            // worker thread and should not depend on this loop's variables.
            auto batch = db.transaction([=](DatabaseSession& s) {
                for (int i = first; i < first + actionsPerBatch; ++i) {
                    const QString id = actionId(i);
                    auto row = ActionsTableCompanion::insert(id, QStringLiteral("walked to work"), ActionType::positive,
                                                             QStringLiteral("u1"));
                    row.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
                    // The cast comes before the multiplication because 1700000000 * 1000 does not
                    // fit in an int. The sum itself does: its largest value here is 1700009999.
                    row.createdAtMs = OptInt(qint64(1700000000 + i) * 1000);
                    s.upsert(actions, row);
                    // Old links go before the new ones are written, so the action ends up with
                    // exactly the two below even if it had others.
                    s.remove(links, equals("action_id", id));
                    // Both ids stay within 1 to 10 and never coincide, being 3 apart modulo 10.
                    // Action 0 links to seeds 1 and 4; action 7 links to 8 and, after wrapping
                    // round, 1.
                    for (qint64 seed : {qint64(1 + i % 10), qint64(1 + (i + 3) % 10)}) {
                        s.insert(links, ActionSeedsTableCompanion{.actionId = id, .seedId = seed},
                                 InsertMode::insertOrIgnore);
                    }
                }
            });
            await(std::move(batch));
        }
        // The next iteration uses the same action ids again. Emptying both tables, untimed, makes
        // it insert new rows rather than take the update path of the upsert.
        state.PauseTiming();
        await(db.customStatement("DELETE FROM actions"));
        await(db.customStatement("DELETE FROM action_seeds"));
        state.ResumeTiming();
    }
    // An item is one action with its links, so the reported rate is actions per second, not rows
    // per second.
    state.SetItemsProcessed(state.iterations() * insertedActions);
}

void BM_InsertActions_Raw(benchmark::State& state) {
    const QString path = freshPath("insert-raw");
    {
        // The layer creates the schema, so both variants write to the same tables and indexes. Its
        // connection is closed at the end of this block, before the raw one opens.
        AppDatabase db(DatabaseConnection::atPath(path));
        await(db.count(db.actionsTable()));
    }
    RawDb raw(path);
    for (auto _ : state) {
        for (int first = 0; first < insertedActions; first += actionsPerBatch) {
            raw.exec("BEGIN");
            // The three statements are prepared afresh for each batch, so compiling them is paid
            // 20 times per iteration and belongs to the raw figure.
            sqlite3_stmt* upsert = raw.prepare(
                "INSERT INTO \"actions\" (\"action_id\", \"title\", \"timestamp\", \"type\", \"user_id\", \"created_at_ms\") "
                "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (\"action_id\") DO UPDATE SET \"title\" = excluded.\"title\", "
                "\"timestamp\" = excluded.\"timestamp\", \"type\" = excluded.\"type\", \"user_id\" = excluded.\"user_id\", "
                "\"created_at_ms\" = excluded.\"created_at_ms\"");
            sqlite3_stmt* unlink = raw.prepare("DELETE FROM \"action_seeds\" WHERE \"action_id\" = ?");
            sqlite3_stmt* link =
                raw.prepare("INSERT OR IGNORE INTO \"action_seeds\" (\"action_id\", \"seed_id\") VALUES (?, ?)");
            for (int i = first; i < first + actionsPerBatch; ++i) {
                const QString id = actionId(i);
                sqlite3_reset(upsert);
                bindText(upsert, 1, id);
                bindText(upsert, 2, QStringLiteral("walked to work"));
                sqlite3_bind_int64(upsert, 3, 1700000000 + i);
                sqlite3_bind_int64(upsert, 4, 0);
                bindText(upsert, 5, QStringLiteral("u1"));
                sqlite3_bind_int64(upsert, 6, qint64(1700000000 + i) * 1000);
                sqlite3_step(upsert);
                sqlite3_reset(unlink);
                bindText(unlink, 1, id);
                sqlite3_step(unlink);
                for (qint64 seed : {qint64(1 + i % 10), qint64(1 + (i + 3) % 10)}) {
                    sqlite3_reset(link);
                    bindText(link, 1, id);
                    sqlite3_bind_int64(link, 2, seed);
                    sqlite3_step(link);
                }
            }
            sqlite3_finalize(upsert);
            sqlite3_finalize(unlink);
            sqlite3_finalize(link);
            raw.exec("COMMIT");
        }
        state.PauseTiming();
        raw.exec("DELETE FROM actions; DELETE FROM action_seeds;");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * insertedActions);
}

// ---- newest page of 50 of 100,000 actions of one user

const QString& pageFile() {
    // The initializer runs on the first call only, and later callers share the finished file. The
    // benchmarks call this before their timed loops, so filling the table is not measured.
    static const QString path = [] {
        const QString file = freshPath("page");
        AppDatabase db(DatabaseConnection::atPath(file));
        // The raw insert below can only be prepared once the actions table exists, so the layer
        // must have answered before RawDb is used.
        await(db.count(db.actionsTable()));
        RawDb raw(file);
        raw.exec("BEGIN");
        sqlite3_stmt* insert = raw.prepare(
            "INSERT INTO actions (action_id, title, description, timestamp, type, user_id, created_at_ms) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // Rows 0 to 99,999 belong to u1 and the last 10,000 to u2. Those of u2 have the later
        // timestamps, so a page that ignored the user would show the wrong rows.
        for (int i = 0; i < pageActions + 10000; ++i) {
            sqlite3_reset(insert);
            bindText(insert, 1, actionId(i));
            bindText(insert, 2, QStringLiteral("walked to work"));
            bindText(insert, 3, QStringLiteral("a short description of the action"));
            sqlite3_bind_int64(insert, 4, 1700000000 + i);
            sqlite3_bind_int64(insert, 5, i % 3);
            bindText(insert, 6, i < pageActions ? QStringLiteral("u1") : QStringLiteral("u2"));
            sqlite3_bind_int64(insert, 7, qint64(1700000000 + i) * 1000);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        // ANALYZE has to follow the inserts, as it records statistics of the rows present for the
        // query planner to use.
        raw.exec("COMMIT; ANALYZE;");
        return file;
    }();
    return path;
}

// Shared by the plan check and the raw benchmark. The layer's benchmark describes the same filter,
// order and limit through a Query, so a change here needs the same change there.
const char* const pageSql = "SELECT * FROM \"actions\" WHERE \"user_id\" = ? ORDER BY timestamp DESC LIMIT ?";

bool pageUsesIndex() {
    RawDb raw(pageFile());
    sqlite3_stmt* plan = raw.prepare((QByteArray("EXPLAIN QUERY PLAN ") + pageSql).constData());
    sqlite3_bind_text(plan, 1, "u1", -1, SQLITE_STATIC);
    sqlite3_bind_int64(plan, 2, 50);
    bool usesIndex = false;
    while (sqlite3_step(plan) == SQLITE_ROW) {
        // Column 3 of the plan output is its readable description. SQLite owns the text and may
        // discard it at the next step, so it is searched at once.
        const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
        usesIndex = usesIndex || QByteArray(detail).contains("USING INDEX idx_actions_user_timestamp");
    }
    sqlite3_finalize(plan);
    return usesIndex;
}

void BM_NewestPage_Layer(benchmark::State& state) {
    if (!pageUsesIndex()) {
        state.SkipWithError("idx_actions_user_timestamp does not serve the page query");
        return;
    }
    AppDatabase db(DatabaseConnection::atPath(pageFile()));
    const ActionsTable actions = db.actionsTable();
    // Opens the connection and completes a first query before timing, so the loop measures page
    // reads alone.
    await(db.count(actions));
    for (auto _ : state) {
        auto page =
            db.select(actions, Query{equals("user_id", QStringLiteral("u1")), QStringLiteral("timestamp DESC"), 50});
        std::vector<ActionEntity> rows = await(std::move(page));
        // The newest action of u1 has index 99,999, so the first row must carry 1700099999. An
        // ascending order or a row of u2 in front fails this test.
        if (rows.size() != 50 || rows.front().timestamp.toSecsSinceEpoch() != 1700000000 + pageActions - 1) {
            state.SkipWithError("wrong page");
        }
        benchmark::DoNotOptimize(rows);
    }
}

// The same rows decoded into the same kinds of values.
struct RawAction {
    QString actionId, title, description, userId;
    QDateTime timestamp;
    qint64 type, commitmentCount, createdAtMs;
};

QString columnText(sqlite3_stmt* statement, int index) {
    // A NULL column gives a null pointer and zero bytes, which become a null QString. The text is
    // copied, so it outlives the next step.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, index)),
                             sqlite3_column_bytes(statement, index));
}

void BM_NewestPage_Raw(benchmark::State& state) {
    RawDb raw(pageFile());
    for (auto _ : state) {
        // Prepared anew for each page, so parsing and planning the query count towards the raw
        // figure.
        sqlite3_stmt* statement = raw.prepare(pageSql);
        bindText(statement, 1, QStringLiteral("u1"));
        sqlite3_bind_int64(statement, 2, 50);
        std::vector<RawAction> rows;
        rows.reserve(50);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // SELECT * returns columns in table order, so these indexes depend on the schema:
            // moving a column, or adding one before index 14, shifts the values. Column 3 holds
            // seconds, while createdAtMs is in milliseconds.
            rows.push_back({columnText(statement, 0), columnText(statement, 1), columnText(statement, 2),
                            columnText(statement, 6),
                            QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement, 3), Qt::LocalTime),
                            sqlite3_column_int64(statement, 4), sqlite3_column_int64(statement, 7),
                            sqlite3_column_int64(statement, 14)});
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows);
    }
}

}  // namespace
}  // namespace verdane

// Wall time is used because the layer's work happens on a worker thread, and the processor time of
// this thread alone would leave it out.
BENCHMARK(verdane::BM_OpenAndCreate_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_OpenAndCreate_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_InsertActions_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_InsertActions_Raw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(verdane::BM_NewestPage_Layer)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(verdane::BM_NewestPage_Raw)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    // The application object must exist before a benchmark runs, as awaited results come back to
    // this thread through Qt. It also takes Qt's own arguments out of argv before the benchmark
    // library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
