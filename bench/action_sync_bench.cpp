// A complete snapshot synchronisation of 10,000 actions from the test service
// through ActionRepositoryImpl (pages of 100; after the first, six reads stay
// under way ahead of the page being checked, then one transaction replaces
// the cache) and, side by side,
// the same 100 pages fetched one after another with plain libcurl, over one
// reused connection (what the service takes just to serve them) and with a
// fresh connection per page (what the client's transport does). The parts of
// the synchronisation follow: the pages through the client chain and through
// the bare transport, and the cache replace alone.
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/action_repository_impl.h"
#include "features/verdane/infrastructure/verdane_remote_datasource_impl.h"
#include "core/network/http/platform_client.h"
#include "core/utils/page_read_ahead.h"
#include "tests/support/async.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

// The count has to be a multiple of the page size: 10,000 / 100 gives the 100 pages the loops ask
// for. With a remainder the integer division would leave out the last, shorter page, and the
// totals compared with kActions would fall short.
constexpr int kActions = 10000;
constexpr int kPageSize = 100;
// As in the synchronisation: reads under way at once, and how far past the page being checked they may go.
constexpr int kReadAhead = 6;
// 2 * 6 = 12 pages, so the reading ahead stays far below the 100 pages of the whole snapshot.
constexpr int kReadWindow = 2 * kReadAhead;

// The test service filled with one user's actions, and a signed-in client for it. The steps build
// on one another: the login needs the user stored before it, and the lasting client chain needs
// the token that the login returns.
struct SyncEnvironment {
    SyncEnvironment() {
        service.start();
        service.setState("auth", Json::parse(R"({"users":[{"userId":"u1","phoneNumber":"13800000001",
                                                          "password":"pw-one"}]})"));
        Json mine = Json::object();
        for (int i = 1; i <= kActions; ++i) {
            const std::string id = "action-" + std::to_string(i);
            // For i = 3 this gives type NEGATIVE, rank 1 + 3 = 4, seeds 4 and 1 + 6 = 7, and
            // goal-3. The timestamps fall by one second per action, so action-1 is the newest.
            mine[id] = Json{{"actionId", id},
                            {"userId", "u1"},
                            {"title", "A recorded action with an ordinary length of text " + std::to_string(i)},
                            {"description", "What happened, and what was learned from it."},
                            {"timestamp", 1'750'000'000'000 - i * 1000},
                            {"createdAt", 1'750'000'000'000 - i * 1000},
                            {"type", i % 3 == 0 ? "NEGATIVE" : "POSITIVE"},
                            {"actionRank", 1 + i % 4},
                            {"seedIds", Json::array({1 + i % 10, 1 + (i + 3) % 10})},
                            {"customSeedIds", Json::array()},
                            {"goalIds", Json::array({"goal-" + std::to_string(i % 7)})},
                            {"imageNames", Json::array()}};
        }
        service.setState("actions", Json{{"u1", std::move(mine)}});
        // This chain has no token. It serves the login alone and ends with the constructor.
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

    // On Linux /dev/shm lies in memory, so where it exists the speed of the disk stays out of the
    // database figures. As the first field the folder is destroyed last, after the service and the
    // chain.
    QTemporaryDir scratch{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/verdane-sync-XXXXXX")
                                                                    : QDir::tempPath() + "/verdane-sync-XXXXXX"};
    test::TestService service;
    QByteArray token;
    // Declared after the service, so it is destroyed before the service it talks to.
    std::unique_ptr<test::ServiceChain> chain;
};

// The first case to call this pays for the setup, ahead of its timed loop; later cases share the
// same service and token.
SyncEnvironment& syncEnvironment() {
    static SyncEnvironment instance;
    return instance;
}

void BM_Repository_SynchronizeActions10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    // The benchmark library may call this function several times, with more iterations, to reach
    // the minimum time. Each call opens the same file, so only the very first pass can meet an
    // empty cache; the later ones replace a full one.
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(env.scratch.filePath("sync.db")));
    auto cache = std::make_shared<domain::ActionLocalDatasourceImpl>(database, QStringLiteral("u1"));
    auto api = std::make_shared<domain::VerdaneApiService>(env.chain->client, QStringLiteral("u1"));
    domain::ActionRepositoryImpl repository(cache, std::make_shared<domain::ActionRemoteDatasourceImpl>(api));
    for (auto _ : state) {
        const QList<domain::ActionEntity> synced = test::await(repository.synchronizeActions(kPageSize));
        // A short snapshot would pass for a fast run, so it is reported as an error and not as a
        // time.
        if (synced.size() != kActions) {
            state.SkipWithError("incomplete snapshot");
            return;
        }
    }
    state.counters["actions"] = kActions;
    database->close();
}

// The parts of the synchronisation: the pages through the client chain, read a
// few ahead as the synchronisation reads them ...
void BM_ApiService_FetchPagesReadAhead10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    auto api = std::make_shared<domain::VerdaneApiService>(env.chain->client, QStringLiteral("u1"));
    constexpr int kPages = kActions / kPageSize;
    for (auto _ : state) {
        // Created anew in each iteration, so no page read ahead is carried over from the one
        // before.
        PageReadAhead<domain::ActionsPageResponse> ahead(
            [api](qint64 page) { return api->getActions(int(page), kPageSize); }, kReadAhead, kReadWindow);
        // The number of pages is known here, so all 100 are allowed from the start and only the
        // two limits above hold reads back.
        ahead.allowThrough(kPages);
        qint64 read = 0;
        for (int page = 1; page <= kPages; ++page) {
            read += test::await(ahead.next()).actions.size();
        }
        // The page sizes must add up to 100 * 100 = 10,000; a missing or short page shows as a
        // smaller sum.
        if (read != kActions) {
            state.SkipWithError("incomplete pages");
            return;
        }
    }
}

// ... one after another ...
void BM_ApiService_FetchPages10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    auto api = std::make_shared<domain::VerdaneApiService>(env.chain->client, QStringLiteral("u1"));
    for (auto _ : state) {
        qint64 read = 0;
        for (int page = 1; page <= kActions / kPageSize; ++page) {
            // Each page is awaited before the next is requested, so the time is the sum of 100
            // round trips. Compared with the case above, it shows what overlapping reads save.
            read += test::await(api->getActions(page, kPageSize)).actions.size();
        }
        if (read != kActions) {
            state.SkipWithError("incomplete pages");
            return;
        }
    }
}

// ... the same over the bare transport (no interceptor steps) ...
void BM_Transport_FetchPages10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    HttpBaseOptions base{.baseUrl = env.service.url("/api")};
    // The same bearer header as in the shared chain, so the two clients send the same
    // authorisation and differ in the steps around the request.
    base.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromLatin1(env.token));
    auto api = std::make_shared<domain::VerdaneApiService>(createPlatformClient(std::move(base)), QStringLiteral("u1"));
    for (auto _ : state) {
        for (int page = 1; page <= kActions / kPageSize; ++page) {
            // Keeps the compiler from dropping the size as an unused value.
            benchmark::DoNotOptimize(test::await(api->getActions(page, kPageSize)).actions.size());
        }
    }
}

// ... and the one transaction that replaces the cache with the snapshot.
void BM_Cache_ReplaceWith10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    auto api = std::make_shared<domain::VerdaneApiService>(env.chain->client, QStringLiteral("u1"));
    QList<domain::ActionEntity> snapshot;
    // The pages are fetched before the timed loop, so the measured time holds the cache write and
    // no network traffic.
    for (int page = 1; page <= kActions / kPageSize; ++page) {
        snapshot += test::await(api->getActions(page, kPageSize)).actions;
    }
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(env.scratch.filePath("replace.db")));
    domain::ActionLocalDatasourceImpl cache(database, QStringLiteral("u1"));
    for (auto _ : state) {
        test::await(cache.cacheActions(snapshot, std::nullopt));
    }
    database->close();
}

// libcurl hands the body over in pieces, so each call appends. It must return the number of bytes
// it took: any other number makes libcurl abort the transfer with a write error.
size_t collectPage(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One page with a fresh easy handle, so a fresh connection, as the client's transport makes one per request.
bool curlFreshPage(const SyncEnvironment& env, const QByteArray& ca, curl_slist* headers, int page) {
    std::string body;
    const QByteArray url =
        env.service.url(QStringLiteral("/api/actions/all?page=%1&size=%2").arg(page).arg(kPageSize)).toUtf8();
    CURL* easy = curl_easy_init();
    // Has the service's certificate checked against the service's own CA file.
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
    // libcurl keeps a pointer to this list and makes no copy, so the caller must hold the list
    // until the transfer is over.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectPage);
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    long status = 0;
    // curl_easy_perform() also returns CURLE_OK for an answer such as 404, so the status is
    // checked on its own. The comma expression fills it in before the comparison, and only after a
    // completed transfer. The size test rejects a nearly empty body, since 100 actions with their
    // texts take far more than 1,000 bytes.
    const bool ok = curl_easy_perform(easy) == CURLE_OK &&
                    (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status == 200) && body.size() > 1000;
    // Cleaning up the handle closes its connection, which is why the next page has to connect
    // again.
    curl_easy_cleanup(easy);
    return ok;
}

void BM_Curl_FetchPagesFreshConnections10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    const QByteArray ca = env.service.caPath().toUtf8();
    const QByteArray authorization = "Authorization: Bearer " + env.token;
    curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
    for (auto _ : state) {
        for (int page = 1; page <= kActions / kPageSize; ++page) {
            if (!curlFreshPage(env, ca, headers, page)) {
                state.SkipWithError("curl request failed");
                break;
            }
        }
    }
    // Freed only here, since the requests of all iterations share the one list.
    curl_slist_free_all(headers);
}

void BM_Curl_FetchPages10k(benchmark::State& state) {
    SyncEnvironment& env = syncEnvironment();
    const QByteArray ca = env.service.caPath().toUtf8();
    const QByteArray authorization = "Authorization: Bearer " + env.token;
    // One handle serves the whole loop. libcurl keeps its connection open between transfers, so as
    // long as the service does too, only the first page pays for connecting.
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, authorization.constData());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collectPage);
    for (auto _ : state) {
        for (int page = 1; page <= kActions / kPageSize; ++page) {
            // A new string for each page, so the size test below counts this page alone.
            std::string body;
            const QByteArray url =
                env.service.url(QStringLiteral("/api/actions/all?page=%1&size=%2").arg(page).arg(kPageSize)).toUtf8();
            // The other options stay set on the handle from one transfer to the next. Only the
            // address and the target string change, and the target must be set each time because
            // the string is a new object.
            curl_easy_setopt(easy, CURLOPT_URL, url.constData());
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
            long status = 0;
            if (curl_easy_perform(easy) != CURLE_OK ||
                (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status), status != 200) || body.size() < 1000) {
                state.SkipWithError("curl request failed");
                break;
            }
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    state.counters["actions"] = kActions;
}

// Iterations are counted in wall time: these cases wait on the service and
// the transport's worker, so the calling thread's own time says little.
BENCHMARK(BM_Repository_SynchronizeActions10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
// This case and the repository one, which are compared side by side, run for at least five seconds
// and the rest for three, so their means cover a longer stretch of time.
BENCHMARK(BM_Curl_FetchPages10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_Curl_FetchPagesFreshConnections10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ApiService_FetchPagesReadAhead10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ApiService_FetchPages10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Transport_FetchPages10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Cache_ReplaceWith10k)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Created before any case runs, because the Qt classes they use rely on an application object
    // for their events.
    QCoreApplication app(argc, argv);
    // Takes the library's own flags, such as --benchmark_filter, out of the arguments. It must
    // come before the run, which depends on them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
