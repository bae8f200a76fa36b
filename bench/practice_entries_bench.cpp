// A full refresh of 5,000 practice entries (50 pages of 100) from the test
// service through PracticeRepositoryImpl (every page checked against the
// first, then one transaction replacing the account's entries, then the
// entries read back with the queue laid over them), beside plain libcurl
// fetching the same 50 pages one after another on one connection, in one run.
// The parts follow: the pages through the client chain with their checks, and
// the cache (the replace and the read back) alone.
//
// The repository case reports "max_stall_ms": the longest gap beyond its
// interval between two firings of a 1 ms timer on the UI thread during the refresh.
#include "core/database/account_document_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/infrastructure/practice_paged_read.h"
#include "features/practice/infrastructure/practice_repository_impl.h"
#include "tests/support/async.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <map>
#include <memory>

namespace {

using namespace verdane;

// Measures a practice entry refresh as a whole and in parts against one local service that is
// filled once and then only read. The environment stores the generated entries, signs in and keeps
// both a ready client chain and the bare token, which the libcurl case needs for its own header.
// The repository case downloads and stores in one call, the page case only downloads, and the
// cache case downloads once before timing and then only writes and reads the database. Downloads
// are checked for completeness, so a short answer ends as an error and not as a good time.
constexpr int kEntries = 5000;
constexpr int kPageSize = 100;
constexpr qint64 kCreatedAt = 1767225600000;

// Adding the index to a twelve-digit number keeps the id's last group at full width: 7 gives
// 100000000007. Entries are one minute apart. The product i * 60000 is computed as int, which is
// fine up to 4,999 (299,940,000) but would overflow from i = 35,792 on.
Json benchEntry(int i) {
    const std::string id = "e0000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    Json actions = Json::array();
    // Two actions per entry, one of each type, both pointing back to the entry through
    // practiceEntryId.
    for (int a = 0; a < 2; ++a) {
        actions.push_back(Json{{"actionId", id + "-a" + std::to_string(a)},
                               {"userId", "u1"},
                               {"title", "Helped a neighbour carry the shopping home"},
                               {"description", "At the market, in the rain"},
                               {"type", a == 0 ? "POSITIVE" : "NEGATIVE"},
                               {"createdAt", kCreatedAt + i * 60000},
                               {"seedIds", Json::array({1 + i % 10})},
                               {"practiceEntryId", id}});
    }
    // The remainders vary the fields: entry 50 is VOID with version 3, plan-20 and seed 1. One
    // entry in fifty is void, 100 in all, and the downloads ask for them with includeVoid=true, so
    // the expected total is the full 5,000.
    return Json{{"entryId", id},
                {"type", "STANDARD"},
                {"status", i % 50 == 0 ? "VOID" : "ACTIVE"},
                {"createdAt", kCreatedAt + i * 60000},
                {"version", 1 + i % 3},
                {"note", "A calm period; kept the promise made in the morning."},
                {"planId", "plan-" + std::to_string(i % 30)},
                {"occurrenceId", "occurrence-" + std::to_string(i)},
                {"seedId", 1 + i % 10},
                {"actions", std::move(actions)},
                {"commitments",
                 Json::array({Json{{"commitmentId", id + "-c"},
                                   {"content", "Call again tomorrow"},
                                   {"deadline", kCreatedAt + i * 60000 + 86400000},
                                   {"practiceEntryId", id}}})}};
}

struct PracticeEntriesBenchEnv {
    PracticeEntriesBenchEnv() {
        service.start();
        service.setState("auth", Json::parse(R"({"users":[{"userId":"u1","phoneNumber":"13800000001",
                                                          "password":"pw-one"}]})"));
        Json entries = Json::object();
        for (int i = 0; i < kEntries; ++i) {
            Json entry = benchEntry(i);
            // The id is copied out first, because the next line moves the entry away.
            const std::string id = entry["entryId"].get<std::string>();
            entries[id] = std::move(entry);
        }
        // The nested braces form an object, not arrays, since each inner pair starts with a
        // string: user id, then "entries", then the entries by id.
        service.setState("practice", Json{{"u1", {{"entries", std::move(entries)}}}});
        // A separate chain for the login, as the lasting one needs the token in its headers from
        // the start.
        test::ServiceChain login(service.url("/api"));
        const HttpResponse answer = test::await(login.client->post(
            QStringLiteral("/auth/login"), Json{{"phoneNumber", "13800000001"},
                                                {"password", "pw-one"},
                                                {"session", {{"installationId", "bench"}, {"deviceName", "bench"}}}}));
        token = QByteArray::fromStdString(answer.json()["data"]["token"].get<std::string>());
        HttpBaseOptions base;
        base.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(token));
        chain = std::make_unique<test::ServiceChain>(service.url("/api"), std::move(base));
    }

    // /dev/shm is held in memory on Linux, so where it exists the database files do not depend on
    // the speed of a disk. Declared first, the directory outlives the service and the chain.
    QTemporaryDir scratch{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/verdane-practice-XXXXXX")
                                                                    : QDir::tempPath() + "/verdane-practice-XXXXXX"};
    test::TestService service;
    QByteArray token;
    std::unique_ptr<test::ServiceChain> chain;
};

// Created on first use, after main has set up the QCoreApplication, and then shared by all four
// cases, so the service is filled only once.
PracticeEntriesBenchEnv& practiceEntriesEnv() {
    static PracticeEntriesBenchEnv instance;
    return instance;
}

void BM_PracticeRepository_RefreshEntries5k(benchmark::State& state) {
    PracticeEntriesBenchEnv& env = practiceEntriesEnv();
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(env.scratch.filePath("entries.db")));
    // The document store and the queue work on the same database and, like the API, under the
    // account that signed in. The database stays for the whole case: the first refresh fills it,
    // later ones replace what is there.
    auto repository = std::make_shared<PracticeRepositoryImpl>(
        UserApi(env.chain->client, QStringLiteral("u1")), std::make_shared<AccountDocumentStore>(database, "u1"),
        std::make_shared<OfflineQueueStore>(database, "u1"), PracticeRepositoryImpl::Options{});
    double longestStall = 0;
    for (auto _ : state) {
        QElapsedTimer sinceLastTick;
        double stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // Only the part beyond the timer's own interval counts, so a tick that comes after 3.5
            // ms adds a stall of 2.5 ms.
            stall = std::max(stall, double(sinceLastTick.nsecsElapsed()) / 1e6 - 1.0);
            sinceLastTick.restart();
        });
        sinceLastTick.start();
        ticker.start();
        std::vector<Json> entries = test::await(repository->entries(true));
        ticker.stop();
        longestStall = std::max(longestStall, stall);
        if (entries.size() != std::size_t(kEntries)) {
            state.SkipWithError("incomplete refresh");
            break;
        }
        state.PauseTiming();
        // Destroys the 5,000 documents while the clock is paused, so that freeing them is not
        // taken for refresh time.
        entries = {};
        state.ResumeTiming();
    }
    state.counters["entries"] = kEntries;
    state.counters["max_stall_ms"] = longestStall;
    database->close();
}

// The parts of the refresh: the 50 pages through the client chain and the checks alone ...
void BM_PracticePages_Fetch5k(benchmark::State& state) {
    PracticeEntriesBenchEnv& env = practiceEntriesEnv();
    for (auto _ : state) {
        // The result is already one flat list with an element per entry, not per page, which is
        // why its size is compared with 5,000 and not 50.
        const std::vector<Json> pages = test::await(readAllPracticePages(
            UserApi(env.chain->client, QStringLiteral("u1")), QStringLiteral("/practice/entries"),
            {{QStringLiteral("includeVoid"), QStringLiteral("true")}}));
        if (pages.size() != std::size_t(kEntries)) {
            state.SkipWithError("incomplete pages");
            break;
        }
    }
}

// ... and the cache: the downloaded entries replacing the stored ones, then read back with the queue over them.
void BM_PracticeCache_ReplaceAndListEntries5k(benchmark::State& state) {
    PracticeEntriesBenchEnv& env = practiceEntriesEnv();
    // Downloaded once before the loop, so no network time enters this case.
    const std::vector<Json> pages = test::await(readAllPracticePages(
        UserApi(env.chain->client, QStringLiteral("u1")), QStringLiteral("/practice/entries"),
        {{QStringLiteral("includeVoid"), QStringLiteral("true")}}));
    std::map<QString, Json> byId;
    for (const Json& entry : pages) {
        // Keyed by entry id, as the store's replace takes a map; emplace would keep the first of
        // two entries with the same id.
        byId.emplace(QString::fromStdString(entry["entryId"].get<std::string>()), entry);
    }
    // A file of its own, so this case does not touch what the repository case stored.
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(env.scratch.filePath("cache.db")));
    auto documents = std::make_shared<AccountDocumentStore>(database, "u1");
    auto repository = std::make_shared<PracticeRepositoryImpl>(
        UserApi(env.chain->client, QStringLiteral("u1")), documents, std::make_shared<OfflineQueueStore>(database, "u1"),
        PracticeRepositoryImpl::Options{});
    for (auto _ : state) {
        // The first run writes into an empty store, the later ones over the same 5,000 ids. The
        // read back passes false, in contrast to the refresh, and so measures the cache and not
        // the service.
        test::await(documents->replace(QStringLiteral("practice_entries"), byId, QDateTime::currentMSecsSinceEpoch()));
        benchmark::DoNotOptimize(test::await(repository->entries(false)).size());
    }
    database->close();
}

// libcurl may deliver a body in several pieces without a terminating zero, so each is appended by
// its length.
size_t collectEntryPage(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void BM_Curl_FetchEntryPages5k(benchmark::State& state) {
    PracticeEntriesBenchEnv& env = practiceEntriesEnv();
    const QByteArray ca = env.service.caPath().toUtf8();
    const QByteArray authorization = "Authorization: Bearer " + env.token;
    // One handle for all pages and runs lets libcurl keep the connection open, so the handshake is
    // paid once and not 50 times.
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectEntryPage);
    for (auto _ : state) {
        // Pages are counted from 1, and 5000 / 100 makes 50 the last.
        for (int page = 1; page <= kEntries / kPageSize; ++page) {
            std::string body;
            const QByteArray url =
                env.service
                    .url(QStringLiteral("/api/practice/entries?includeVoid=true&page=%1&size=%2").arg(page).arg(kPageSize))
                    .toUtf8();
            curl_easy_setopt(easy, CURLOPT_URL, url.constData());
            // Set again for each page, because the body is a new string inside the loop and the
            // pointer from the page before is no longer valid.
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
            long status = 0;
            // The status is fetched only after a successful transfer, and the comma operator fills
            // it before the comparison reads it. The size limit asks for at least 100 bytes per
            // entry on average, so an empty or cut page does not pass.
            if (curl_easy_perform(easy) != CURLE_OK ||
                (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200) || body.size() < 10000) {
                state.SkipWithError("curl request failed");
                break;
            }
        }
    }
    // The handle still refers to this list during transfers, so it is released only after the last
    // one.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.counters["entries"] = kEntries;
}

// Iterations are counted in wall time: these cases wait on the service, the
// transport's worker and the database's, so the calling thread's own time says
// little (libcurl waiting on the socket uses next to none of it, and a minimum
// of five seconds of it took thousands of iterations).
BENCHMARK(BM_PracticeRepository_RefreshEntries5k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_Curl_FetchEntryPages5k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_PracticePages_Fetch5k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PracticeCache_ReplaceAndListEntries5k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the first case runs, since the timers and the awaited calls rely on Qt's
    // event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
