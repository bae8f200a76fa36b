// 200 queued inspiration drafts delivered by InspirationSync against the test
// service over loopback HTTPS (per draft: the journal's attempt written before
// sending, the POST, then one transaction caching the record, removing the
// draft and completing the journal entry), beside plain libcurl posting the
// same bodies one after another on one connection plus raw SQLite doing the
// same writes (an attempt update before each post, one transaction after it).
//
// The sync case reports "max_stall_ms": the longest gap beyond its interval
// between two firings of a 1 ms timer on the UI thread during the delivery.
// Goals: the sync at most 1.5 times the anchor, no stall over 16 ms.
#include "core/database/app_database.h"
#include "features/inspirations/application/inspiration_sync.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_store.h"
#include "tests/support/async.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace verdane;

// Both benchmarks share one environment, whose service is emptied and signed in again before each
// iteration, so the records counted at the end belong to that delivery. An iteration prepares its
// own temporary database while timing is paused, times the delivery, then pauses again to count
// what the service holds. The sync case is driven by the Qt event loop on the main thread, while
// the anchor blocks in libcurl and SQLite calls. The login token changes with the reset, so
// authorization headers are built after it.
constexpr int kDrafts = 200;
constexpr qint64 kRecordedAt = 1767225600000;

// Pads the index to twelve decimal digits: 7 gives d0000000-0000-4000-8000-000000000007. The raw
// case reuses this id as the requestId and, behind "save:", as the journal key.
QString benchLocalId(int i) { return QStringLiteral("d0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')); }

// Only the walk number varies, so the texts for 0 to 199 differ in length by at most two
// characters, and both cases send the same ones.
QString benchContent(int i) {
    return QStringLiteral("**Morning** walk %1: noticed three *small* things\n\n- the sky\n- [x] birds\n\n"
                          "Write down why they mattered before the day gets busy.")
        .arg(i);
}

// The service with its signed-in user, emptied before every delivery.
struct InspirationSyncBenchEnv {
    InspirationSyncBenchEnv() {
        // The folder belongs to the static environment, so the path stays valid while the
        // benchmarks run.
        qputenv("VERDANE_HOME", home.path().toUtf8());
        service.start();
    }
    // Must run before a caller reads token, because each call replaces it.
    void freshService() {
        service.reset();
        service.setState(
            "auth",
            Json{{"users",
                  Json::array({Json{{"userId", "u1"}, {"phoneNumber", "13800000001"}, {"password", "secret1"}}})}});
        // This chain carries no Authorization header and lives only for the login; the sync
        // benchmark builds its own chain with the token.
        test::ServiceChain chain(service.url("/api"));
        const HttpResponse answer =
            test::await(chain.client->post("/auth/login", Json{{"phoneNumber", "13800000001"},
                                                               {"password", "secret1"},
                                                               {"session", Json{{"installationId", "bench"}}}}));
        token = json::toQt(answer.json()["data"]["token"].get<std::string>());
    }
    // Counts on the service's side, so a draft that was merely removed locally does not pass for a
    // delivered one.
    qsizetype deliveredRecords() const { return qsizetype(service.state("inspirations")["u1"]["records"].size()); }

    QTemporaryDir home;
    test::TestService service;
    QString token;
};

// Built on the first call, which both benchmarks make ahead of their timed loop, so starting the
// service is not measured.
InspirationSyncBenchEnv& syncBenchEnv() {
    static InspirationSyncBenchEnv env;
    return env;
}

void BM_InspirationSync_Deliver200Drafts(benchmark::State& state) {
    InspirationSyncBenchEnv& env = syncBenchEnv();
    double longestStall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.freshService();
        QTemporaryDir folder;
        auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath("verdane_app.db")));
        HttpBaseOptions base;
        base.headers.set("Authorization", "Bearer " + env.token);
        test::ServiceChain chain(env.service.url("/api"), base);
        const auto store = InspirationStore::make(chain.client, QStringLiteral("u1"), database);
        const auto repository = std::make_shared<InspirationDrafts>(store, std::make_shared<InspirationReads>(store));
        // Each save and queue step is awaited with timing paused, so all 200 drafts are waiting
        // before resume() starts the delivery.
        for (int i = 0; i < kDrafts; ++i) {
            test::await(repository->saveDraft(benchContent(i), benchLocalId(i), std::nullopt, {},
                                              QStringLiteral("Walk %1").arg(i)));
            test::await(repository->queueDraft(benchLocalId(i)));
        }
        InspirationSync sync(repository);
        QElapsedTimer sinceLastTick;
        double stall = 0;
        QTimer ticker;
        // A precise timer aims at millisecond accuracy, so a long gap points to a busy thread
        // rather than to timer slack.
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The wanted 1 ms is taken off the gap: ticks 5.2 ms apart count as a stall of 4.2 ms.
            // A tick that comes early gives a negative value, which the maximum drops.
            stall = std::max(stall, double(sinceLastTick.nsecsElapsed()) / 1e6 - 1.0);
            sinceLastTick.restart();
        });
        state.ResumeTiming();

        // Started before the ticker, because the first tick already reads the time elapsed since
        // this point.
        sinceLastTick.start();
        ticker.start();
        sync.resume();
        // Remembers that a pass has been seen, so an idle moment between resume() and the first
        // pass is not taken for the end.
        bool started = false;
        QElapsedTimer limit;
        limit.start();
        // Gives up after two minutes; drafts still undelivered then show in the record count
        // below.
        while (limit.elapsed() < 120'000) {
            // Sleeps until the next event (the 1 ms ticker wakes it at the latest), as the app's loop does.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The condition below stops at passRunning() while a pass is active, so this loop does
            // not read the drafts during one.
            started = started || sync.passRunning();
            // Between passes: done once no draft is left.
            if (started && !sync.passRunning() && test::await(repository->drafts()).empty()) {
                break;
            }
        }
        // Stopped before the checks, so that no later tick can add to the stall.
        ticker.stop();

        state.PauseTiming();
        // The sync works through the repository on this database, so it is disposed before the
        // database closes.
        sync.dispose();
        longestStall = std::max(longestStall, stall);
        if (env.deliveredRecords() != kDrafts) {
            state.SkipWithError("the drafts were not delivered");
        }
        database->close();
        state.ResumeTiming();
    }
    // The worst stall of all iterations, not an average.
    state.counters["max_stall_ms"] = longestStall;
}

// Owns one prepared statement, which is reused by binding, stepping and resetting it. It must not
// be copied, as both copies would finalize the same statement.
struct RawStatement {
    sqlite3_stmt* statement = nullptr;
    RawStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~RawStatement() { sqlite3_finalize(statement); }
};

// The same bodies on one libcurl connection, and the same writes on raw SQLite.
void BM_CurlAndSqlite_Deliver200Drafts(benchmark::State& state) {
    InspirationSyncBenchEnv& env = syncBenchEnv();
    const QByteArray ca = env.service.caPath().toUtf8();
    const QByteArray url = env.service.url("/api/inspirations").toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        env.freshService();
        QTemporaryDir folder;
        sqlite3* db = nullptr;
        sqlite3_open(folder.filePath("raw.db").toUtf8().constData(), &db);
        // SQLite's defaults (rollback journal, full sync), as the app's database keeps them.
        sqlite3_exec(db,
                     "CREATE TABLE documents(owner TEXT, collection TEXT, key TEXT, body TEXT,"
                     " PRIMARY KEY(owner, collection, key));",
                     nullptr, nullptr, nullptr);
        // Filled before timing and then left unchanged: libcurl reads POSTFIELDS from these
        // strings without copying them, and the attempt update binds them as SQLITE_STATIC.
        std::vector<std::string> bodies;
        {
            RawStatement insert(db, "INSERT INTO documents VALUES('u1', ?1, ?2, ?3)");
            for (int i = 0; i < kDrafts; ++i) {
                const std::string id = benchLocalId(i).toStdString();
                const Json body{{"title", "Walk " + std::to_string(i)},
                                {"content", benchContent(i).toStdString()},
                                {"recordedAt", kRecordedAt},
                                {"tagIds", Json::array()},
                                {"requestId", id}};
                bodies.push_back(body.dump());
                const std::string draft = Json{{"localId", id}, {"content", body["content"]}}.dump();
                const std::string entry = Json{{"key", "save:" + id}, {"attempts", 0}, {"body", body}}.dump();
                // Each draft gives two rows, one under its id in "drafts" and one under "save:"
                // plus the id in "journal", the two that the timed loop later deletes.
                for (const auto& [collection, key, text] :
                     {std::tuple{"drafts", id, draft}, std::tuple{"journal", "save:" + id, entry}}) {
                    sqlite3_bind_text(insert.statement, 1, collection, -1, SQLITE_STATIC);
                    sqlite3_bind_text(insert.statement, 2, key.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_text(insert.statement, 3, text.c_str(), -1, SQLITE_TRANSIENT);
                    sqlite3_step(insert.statement);
                    sqlite3_reset(insert.statement);
                }
            }
        }
        const QByteArray authorization = ("Authorization: Bearer " + env.token).toUtf8();
        state.ResumeTiming();

        // Prepared once per iteration inside the timed part, then reused for all the drafts.
        RawStatement attempt(db, "UPDATE documents SET body = ?2 WHERE owner = 'u1' AND collection = 'journal' AND key = ?1");
        RawStatement cache(db, "INSERT OR REPLACE INTO documents VALUES('u1', 'records', ?1, ?2)");
        RawStatement remove(db, "DELETE FROM documents WHERE owner = 'u1' AND collection = ?1 AND key = ?2");
        curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
        headers = curl_slist_append(headers, "Content-Type: application/json");
        // A single handle for the whole loop lets libcurl keep the connection, so the TLS
        // handshake is not repeated for each draft.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.constData());
        // libcurl verifies the peer by default, so it needs the test service's own authority file.
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        bool delivered = true;
        for (int i = 0; i < kDrafts && delivered; ++i) {
            const std::string key = "save:" + benchLocalId(i).toStdString();
            // Without a BEGIN this update commits by itself. Each draft thus costs one commit
            // before its post and one after it, 400 for 200 drafts.
            sqlite3_bind_text(attempt.statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(attempt.statement, 2, bodies[i].c_str(), -1, SQLITE_STATIC);
            sqlite3_step(attempt.statement);
            sqlite3_reset(attempt.statement);

            std::string answer;
            // Setting POSTFIELDS also makes the request a POST.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodies[i].c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodies[i].size()));
            // The unary plus turns the lambda into a plain function pointer, which the variadic
            // curl_easy_setopt needs. Returning fewer bytes than were handed over would abort the
            // transfer.
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION,
                             +[](char* data, size_t size, size_t count, void* target) {
                                 static_cast<std::string*>(target)->append(data, size * count);
                                 return size * count;
                             });
            // Set again for every post, since answer is a new string each time round.
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
            long status = 0;
            // An HTTP error still returns CURLE_OK here, so the status is checked too; the comma
            // expression reads it only after a successful transfer.
            delivered = curl_easy_perform(easy) == CURLE_OK &&
                        (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status == 200);
            const Json record = Json::parse(answer, nullptr, false);
            const std::string recordId = record.is_object() && record["data"].is_object()
                                             ? record["data"].value("inspirationId", std::string())
                                             : std::string();
            // An answer whose data lacks an inspirationId counts as a failure and ends the loop
            // after this draft.
            delivered = delivered && !recordId.empty();

            // Takes the write lock at once and joins the insert and both deletes into one commit.
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string recordText = record["data"].dump();
            sqlite3_bind_text(cache.statement, 1, recordId.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(cache.statement, 2, recordText.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(cache.statement);
            sqlite3_reset(cache.statement);
            const std::string localId = benchLocalId(i).toStdString();
            for (const auto& [collection, documentKey] : {std::pair{"drafts", localId}, std::pair{"journal", key}}) {
                sqlite3_bind_text(remove.statement, 1, collection, -1, SQLITE_STATIC);
                sqlite3_bind_text(remove.statement, 2, documentKey.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(remove.statement);
                sqlite3_reset(remove.statement);
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        // The handle refers to the header list without copying it, so the list is freed second.
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);

        state.PauseTiming();
        sqlite3_close(db);
        if (!delivered || env.deliveredRecords() != kDrafts) {
            state.SkipWithError("curl delivery failed");
        }
        state.ResumeTiming();
    }
}

// Three fixed iterations make 600 posts per case, with no search for an iteration count.
BENCHMARK(BM_InspirationSync_Deliver200Drafts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CurlAndSqlite_Deliver200Drafts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The timers and the event loop need the application object before a benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
