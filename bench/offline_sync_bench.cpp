// 1,000 actions, each with a commitment, queued offline and synced against the
// local test service over loopback HTTPS: the whole engine run (probe, two
// batches, receipts into the action and commitment caches, acknowledgement),
// beside the same requests posted with plain libcurl easy in one run.
//
// The engine case reports "max_stall_ms": the longest gap beyond its interval
// between two firings of a 1 ms timer on the UI thread during the run.
//
// The receipt of one batch (500 actions, 500 commitments) checked and read into
// cache records straight from its text, in one walk, beside the bare parse of that text into a
// document with nlohmann, which the reading used to begin with.
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/request_extra.h"
#include "core/network/upload/file_api_service.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/application/offline_sync_engine_apply.h"
#include "features/offline_records/application/offline_sync_engine_receipt.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"
#include "tests/support/async.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

// Compares delivery of offline records through the sync engine with raw libcurl, and receipt
// reading with a bare JSON parse. Record builders indexed by number feed all of it: the drafts
// queued for the engine, the ready-made bodies libcurl posts and the receipt text. The two network
// cases share one lazily built environment, and each of their runs starts by emptying the service
// and signing in again, so the token must be read after that step. The two receipt cases build
// their own text and need no service.
constexpr int kActions = 1000;
// Record i is stamped i milliseconds after this, so creation times are distinct and ascending. The
// receipt uses kCreatedAt + kActions as its sync time, which is later than any record made here:
// the last one is at +999, the sync at +1000.
constexpr qint64 kCreatedAt = 1767225600000;

// The index is zero-padded to twelve digits to keep the UUID shape: 7 ends in 000000000007. Action
// i and commitment i differ only in their first character.
QString benchActionId(int i) { return QStringLiteral("a0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')); }
QString benchCommitmentId(int i) {
    return QStringLiteral("c0000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

// The same builder serves the queue, the libcurl bodies and the receipt, so a changed field
// changes all three alike. Empty lists are written as Json::array() because an empty brace pair
// would become null.
Json benchAction(int i) {
    return Json{{"actionId", json::toStd(benchActionId(i))},
                {"createdAt", kCreatedAt + i},
                {"title", "Helped a neighbour carry the shopping"},
                {"description", "At the market, in the rain"},
                {"type", "POSITIVE"},
                {"actionRank", 2},
                {"seedIds", Json::array({1, 3})},
                {"customSeedIds", Json::array()},
                {"goalIds", Json::array()},
                {"imageNames", Json::array()},
                {"pluginName", nullptr},
                {"pluginContent", nullptr},
                {"seedPartnerUserId", nullptr},
                {"seedPartnerPermission", nullptr},
                {"seedPartner", nullptr}};
}

// Points at the action with the same index, so that action must travel in the same batch or an
// earlier one. The deadline lies 86,400,000 ms, one day, after the creation time.
Json benchCommitment(int i) {
    return Json{{"commitmentId", json::toStd(benchCommitmentId(i))},
                {"createdAt", kCreatedAt + i},
                {"deadlineAt", kCreatedAt + i + 86400000},
                {"actionId", json::toStd(benchActionId(i))},
                {"content", "Ask again tomorrow whether she needs help"}};
}

// The service, its signed-in user and the batches the engine will send.
struct OfflineSyncBenchEnv {
    OfflineSyncBenchEnv() {
        // The variable holds for the whole process, and the directory behind it lives as long as
        // this environment. Being the first member, it is removed last, after the service is gone.
        qputenv("VERDANE_HOME", home.path().toUtf8());
        service.start();
        // The limit counts each type separately, so a batch carries up to that many actions and as
        // many commitments. With 500 the index ranges are 0 to 499 and 500 to 999; std::min
        // shortens the last batch if the total does not divide evenly.
        for (int first = 0; first < kActions; first += OfflineSyncEngine::maxRecordsPerType) {
            Json batch{{"goals", Json::array()}, {"actions", Json::array()}, {"commitments", Json::array()}};
            for (int i = first; i < std::min(kActions, first + OfflineSyncEngine::maxRecordsPerType); ++i) {
                batch["actions"].push_back(benchAction(i));
                batch["commitments"].push_back(benchCommitment(i));
            }
            batches.push_back(json::dump(batch).toUtf8());
        }
    }
    // An empty service with the user signed in again.
    void freshService() {
        // The order matters: the reset comes first because it would wipe the user, and the login
        // needs that user in place.
        service.reset();
        service.setState(
            "auth",
            Json{{"users",
                  Json::array({Json{{"userId", "u1"}, {"phoneNumber", "13800000001"}, {"password", "secret1"}}})}});
        // This chain carries no Authorization header, since the token only comes with the answer.
        test::ServiceChain chain(service.url("/api"));
        const HttpResponse answer =
            test::await(chain.client->post("/auth/login", Json{{"phoneNumber", "13800000001"},
                                                               {"password", "secret1"},
                                                               {"session", Json{{"installationId", "bench"}}}}));
        token = json::toQt(answer.json()["data"]["token"].get<std::string>());
    }

    QTemporaryDir home;
    test::TestService service;
    // Serialized once, so the libcurl case spends no measured time on building JSON. libcurl reads
    // a POST body from the caller's memory without copying it, so these must stay unchanged while
    // a request runs.
    std::vector<QByteArray> batches;
    QString token;
};

// Built on the first call, not during static initialization, so that main has already created the
// QCoreApplication. Cases that never call this start no service.
OfflineSyncBenchEnv& benchEnv() {
    static OfflineSyncBenchEnv env;
    return env;
}

void BM_Engine_Sync1000ActionsWithCommitments(benchmark::State& state) {
    OfflineSyncBenchEnv& env = benchEnv();
    double longestStall = 0;
    for (auto _ : state) {
        // Set-up stays outside the measured time: a sync empties the queue, so each run needs a
        // fresh service, a new database file and 2,000 newly saved drafts.
        state.PauseTiming();
        env.freshService();
        QTemporaryDir folder;
        auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath("verdane_app.db")));
        auto queue = std::make_shared<OfflineQueueStore>(database, "u1");
        for (int i = 0; i < kActions; ++i) {
            const Json action = benchAction(i);
            test::await(queue->saveDraft(action, action, benchActionId(i), OfflineEntityType::action));
            OfflineDraftOptions linked;
            // The commitment's draft names its action as a dependency, and that action was saved
            // just before: commitment 7 depends on action 7.
            linked.dependencyIds = {benchActionId(i)};
            const Json commitment = benchCommitment(i);
            test::await(
                queue->saveDraft(commitment, commitment, benchCommitmentId(i), OfflineEntityType::commitment, linked));
        }
        // The header is fixed when the chain is built, so a chain is made for each run, after the
        // new login; one from an earlier run would still carry the old token.
        HttpBaseOptions base;
        base.headers.set("Authorization", "Bearer " + env.token);
        test::ServiceChain chain(env.service.url("/api"), base);
        auto storage = std::make_shared<SharedPreferencesStorageService>(test::await(PreferencesStore::open()));
        const auto origin = *HttpsOrigin::parse(env.service.baseUrl());
        OfflineSyncEngine engine(
            queue, chain.client,
            std::make_shared<FileApiService>(chain.client, MediaUrlPolicy(ApiConfig(origin, origin))),
            offlineSyncCacheApply(std::make_shared<GoalLocalDatasourceImpl>(storage, "u1"),
                                  std::make_shared<domain::ActionLocalDatasourceImpl>(database, "u1"),
                                  std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, "u1")),
            chain.store);
        QElapsedTimer sinceLastTick;
        double stall = 0;
        QTimer ticker;
        // Qt's default coarse timers may drift from their interval to save wake-ups, which would
        // show up here as stalls.
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        // Ticks are delivered by the event loop, so work that blocks this thread delays them. If 9
        // ms pass between two ticks, the stall is 9.0 - 1.0 = 8.0 ms; a tick on time gives about
        // zero. Restarting the clock makes each gap count by itself.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            stall = std::max(stall, double(sinceLastTick.nsecsElapsed()) / 1e6 - 1.0);
            sinceLastTick.restart();
        });
        state.ResumeTiming();

        // The clock must run before the first tick reads it, because the elapsed time of a
        // QElapsedTimer that was never started is undefined.
        sinceLastTick.start();
        ticker.start();
        test::await(engine.synchronize());
        ticker.stop();

        state.PauseTiming();
        longestStall = std::max(longestStall, stall);
        // Both ends are checked: the queue must be empty, and the service itself must hold all
        // 1,000 actions for this user. A fast run that delivered nothing would otherwise count as
        // a result.
        if (!test::await(queue->list()).empty() || env.service.state("actions")["u1"].size() != kActions) {
            state.SkipWithError("the queue was not delivered");
        }
        // Closed explicitly while the temporary folder still exists, as the queue and the caches
        // hold shared references to the database too.
        database->close();
        state.ResumeTiming();
    }
    // The worst stall over all runs, not an average.
    state.counters["max_stall_ms"] = longestStall;
}

// Returning the full byte count tells libcurl the data was consumed; a smaller count would abort
// the transfer. Without a callback libcurl would write the body to standard output.
size_t benchDiscard(char*, size_t size, size_t count, void*) { return size * count; }

// The probe and the two batches, posted one after the other with libcurl easy.
void BM_Curl_Post1000ActionsWithCommitments(benchmark::State& state) {
    OfflineSyncBenchEnv& env = benchEnv();
    QLibrary library(QStringLiteral("curl"), 4);
    auto init = reinterpret_cast<CURL* (*)()>(library.resolve("curl_easy_init"));
    // The pointer types keep the ellipsis because these two functions are variadic, and variadic
    // arguments may be passed differently from fixed ones. It also means the compiler converts no
    // argument to the type an option expects.
    auto setopt = reinterpret_cast<CURLcode (*)(CURL*, CURLoption, ...)>(library.resolve("curl_easy_setopt"));
    auto perform = reinterpret_cast<CURLcode (*)(CURL*)>(library.resolve("curl_easy_perform"));
    auto getinfo = reinterpret_cast<CURLcode (*)(CURL*, CURLINFO, ...)>(library.resolve("curl_easy_getinfo"));
    auto cleanup = reinterpret_cast<void (*)(CURL*)>(library.resolve("curl_easy_cleanup"));
    auto append = reinterpret_cast<curl_slist* (*)(curl_slist*, const char*)>(library.resolve("curl_slist_append"));
    auto freeAll = reinterpret_cast<void (*)(curl_slist*)>(library.resolve("curl_slist_free_all"));
    // resolve returns null if the library or the symbol is not found, so all seven pointers are
    // tested before the first call.
    if (!init || !setopt || !perform || !getinfo || !cleanup || !append || !freeAll) {
        state.SkipWithError("libcurl not found");
        return;
    }
    const QByteArray ca = env.service.caPath().toUtf8();
    const QByteArray probe = env.service.url("/api/seeds/all").toUtf8();
    const QByteArray sync = env.service.url("/api/offline-records/sync").toUtf8();
    for (auto _ : state) {
        state.PauseTiming();
        env.freshService();
        // Built inside the loop because freshService has just replaced the token.
        const QByteArray authorization = ("Authorization: Bearer " + env.token).toUtf8();
        state.ResumeTiming();
        curl_slist* headers = append(nullptr, authorization.constData());
        headers = append(headers, "Content-Type: application/json");
        // Each call makes and destroys its own handle, and the connection goes with it, so the
        // three requests of a run each pay for a new TLS handshake.
        const auto send = [&](const QByteArray& url, const QByteArray* body) {
            CURL* easy = init();
            setopt(easy, CURLOPT_URL, url.constData());
            setopt(easy, CURLOPT_CAINFO, ca.constData());
            // libcurl keeps only the pointer to this list, so it may be freed only after the last
            // request.
            setopt(easy, CURLOPT_HTTPHEADER, headers);
            setopt(easy, CURLOPT_WRITEFUNCTION, &benchDiscard);
            // Setting a body turns the request into a POST; the probe passes null and stays a GET.
            // The explicit size spares libcurl from searching for a terminating zero.
            if (body) {
                setopt(easy, CURLOPT_POSTFIELDS, body->constData());
                setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
            }
            const CURLcode result = perform(easy);
            // The response code must be read into a long. It is tested separately because libcurl
            // reports CURLE_OK for an HTTP error status as well.
            long status = 0;
            getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            cleanup(easy);
            return result == CURLE_OK && status == 200;
        };
        bool delivered = send(probe, nullptr);
        for (const QByteArray& batch : env.batches) {
            // After a failure the && keeps the remaining batches from being sent.
            delivered = delivered && send(sync, &batch);
        }
        // Freed before the check, so the early return does not leak the list.
        freeAll(headers);
        if (!delivered) {
            state.SkipWithError("curl request failed");
            return;
        }
    }
}

// One batch's receipt as the test service answers it, and the records it confirms.
struct ReceiptBenchEnv {
    ReceiptBenchEnv() {
        Json data{{"goals", Json::array()}, {"actions", Json::array()}, {"commitments", Json::array()}};
        for (int i = 0; i < OfflineSyncEngine::maxRecordsPerType; ++i) {
            Json action = benchAction(i);
            action["userId"] = "u1";
            // Copied from the record's own field so both times agree; the record is moved into the
            // receipt only after its last field is set.
            action["timestamp"] = action["createdAt"];
            action["syncedAt"] = kCreatedAt + kActions;
            action["commitmentCount"] = 0;
            action["commitments"] = Json::array();
            data["actions"].push_back(std::move(action));
            Json commitment = benchCommitment(i);
            commitment["userId"] = "u1";
            commitment["timestamp"] = commitment["createdAt"];
            commitment["syncedAt"] = kCreatedAt + kActions;
            commitment["deadline"] = commitment["deadlineAt"];
            // 1440 minutes are the same 86,400,000 ms that separate this record's deadline from
            // its creation time.
            commitment["timeFrame"] = 1440;
            commitment["status"] = "PENDING";
            commitment["completedAt"] = nullptr;
            data["commitments"].push_back(std::move(commitment));
            // The operations alternate between action and commitment, while the receipt lists the
            // two types in separate arrays; both hold the same 1,000 ids.
            for (const auto& [type, id] : {std::pair{OfflineEntityType::action, benchActionId(i)},
                                           std::pair{OfflineEntityType::commitment, benchCommitmentId(i)}}) {
                OfflineOperation operation;
                operation.operationId = id;
                operation.recordId = id;
                operation.entityType = type;
                frozen.push_back(std::move(operation));
            }
        }
        text = json::dump(Json{{"code", 200}, {"message", "ok"}, {"data", std::move(data)}}).toStdString();
    }
    std::string text;
    std::vector<OfflineOperation> frozen;
};

void BM_Engine_ReadReceiptOf500ActionsWithCommitments(benchmark::State& state) {
    const ReceiptBenchEnv env;
    // The caches can be null because this case only takes the text reader from the result and
    // never applies the records.
    const OfflineSyncApply apply = offlineSyncCacheApply(nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // A new reader for each run, so its construction is part of the measured time.
        const std::unique_ptr<OfflineReceiptTextReader> reader = apply.textReader();
        // The records are taken only if the check accepts the text. A refusal ends the case with
        // an error, so a rejected receipt is never timed as a read one.
        std::optional<std::any> records =
            checkedOfflineSyncText(env.text, env.frozen, "u1", reader.get()) ? std::optional(reader->records())
                                                                              : std::nullopt;
        if (!records) {
            state.SkipWithError("the receipt was not read from its text");
            return;
        }
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(env.text.size()));
}

void BM_Nlohmann_ParseReceiptOf500ActionsWithCommitments(benchmark::State& state) {
    const ReceiptBenchEnv env;
    for (auto _ : state) {
        // The document is also destroyed within the iteration, so freeing it counts, as it does
        // for the records in the case above.
        Json parsed = Json::parse(env.text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(env.text.size()));
}

BENCHMARK(BM_Engine_ReadReceiptOf500ActionsWithCommitments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nlohmann_ParseReceiptOf500ActionsWithCommitments)->Unit(benchmark::kMillisecond);
// A fixed count, because the library otherwise picks one from the measured time alone, and the
// long set-up of each run would not be seen in it.
BENCHMARK(BM_Engine_Sync1000ActionsWithCommitments)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Curl_Post1000ActionsWithCommitments)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
