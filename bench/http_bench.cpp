// A 1 KiB GET and a 16 MiB download over loopback HTTPS: through ApiClient's
// whole chain (steps, adapter, worker, native library) and, side by side,
// with plain libcurl easy against the same test service. libcurl is opened at
// run time so this benchmark needs no link of its own.
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api_client.h"
#include "core/network/platform_client.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>

namespace {

using namespace verdane;

constexpr qint64 kSmall = 1024;
constexpr qint64 kLarge = 16 * 1024 * 1024;

// One service and one client for the whole run.
struct Environment {
    Environment() {
        service.start();
        service.script({.method = "GET", .path = "/api/small", .body = QByteArray(kSmall, 's'),
                        .contentType = "application/octet-stream"});
        service.script({.method = "GET", .path = "/api/large", .body = QByteArray(kLarge, 'l'),
                        .contentType = "application/octet-stream"});
        auto preferences = test::await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.supportFolder = [path = folder.path()] { return path; }});
        test::await(diagnostics->initialize());
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_unique<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                          std::make_shared<NetworkAvailability>(), diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin)});
    }

    QTemporaryDir folder;
    test::TestService service;
    std::unique_ptr<ApiClient> api;
};

Environment& environment() {
    static Environment instance;
    return instance;
}

// The few libcurl entry points the comparison uses.
struct Curl {
    Curl() : library(QStringLiteral("curl"), 4) {
        init = reinterpret_cast<decltype(init)>(library.resolve("curl_easy_init"));
        setopt = reinterpret_cast<decltype(setopt)>(library.resolve("curl_easy_setopt"));
        perform = reinterpret_cast<decltype(perform)>(library.resolve("curl_easy_perform"));
        getinfo = reinterpret_cast<decltype(getinfo)>(library.resolve("curl_easy_getinfo"));
        cleanup = reinterpret_cast<decltype(cleanup)>(library.resolve("curl_easy_cleanup"));
    }
    bool loaded() const { return init && setopt && perform && getinfo && cleanup; }

    QLibrary library;
    CURL* (*init)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

void chainGet(benchmark::State& state, const char* path, qint64 expected) {
    Environment& env = environment();
    HttpOptions options;
    options.responseType = ResponseType::bytes;
    for (auto _ : state) {
        const HttpResponse response = test::await(env.api->get(QString::fromLatin1(path), {}, options));
        if (std::get<QByteArray>(response.data).size() != expected) {
            state.SkipWithError("short body");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * expected);
}

// The transport alone: a client from createPlatformClient without steps.
void BM_Transport_Get1KiB(benchmark::State& state) {
    Environment& env = environment();
    const auto client = createPlatformClient(HttpBaseOptions{.baseUrl = env.service.baseUrl(),
                                                             .responseType = ResponseType::bytes});
    for (auto _ : state) {
        const HttpResponse response = test::await(client->get(QStringLiteral("/api/small")));
        benchmark::DoNotOptimize(response.statusCode);
    }
}

// A fresh easy handle per request, as the chain makes a fresh native request each time.
void curlGet(benchmark::State& state, const char* path, qint64 expected) {
    static Curl curl;
    if (!curl.loaded()) {
        state.SkipWithError("libcurl not found");
        return;
    }
    Environment& env = environment();
    const QByteArray url = env.service.url(QString::fromLatin1(path)).toUtf8();
    const QByteArray ca = env.service.caPath().toUtf8();
    for (auto _ : state) {
        QByteArray body;
        CURL* easy = curl.init();
        curl.setopt(easy, CURLOPT_URL, url.constData());
        curl.setopt(easy, CURLOPT_CAINFO, ca.constData());
        curl.setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
        curl.setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl.perform(easy);
        curl.cleanup(easy);
        if (result != CURLE_OK || body.size() != expected) {
            state.SkipWithError("curl request failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * expected);
}

void BM_Chain_Get1KiB(benchmark::State& state) { chainGet(state, "/small", kSmall); }
void BM_Curl_Get1KiB(benchmark::State& state) { curlGet(state, "/api/small", kSmall); }
void BM_Chain_Download16MiB(benchmark::State& state) { chainGet(state, "/large", kLarge); }
void BM_Curl_Download16MiB(benchmark::State& state) { curlGet(state, "/api/large", kLarge); }

BENCHMARK(BM_Chain_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transport_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Curl_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chain_Download16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_Download16MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
