// A 1 KiB GET, a 16 MiB download and 64 MiB streamed uploads and downloads
// over loopback HTTPS: through ApiClient's whole chain (steps, adapter,
// worker, native library) and, side by side, with plain libcurl easy against
// the same test service. libcurl is opened at run time so this benchmark
// needs no link of its own.
//
// The 1 KiB cases also report "p50_us" and "p90_us": the median and the 90th
// percentile of one request's wall time. On a shared machine the mean follows
// the few requests whose threads waited for a processor; the median shows what
// a request costs when none did. Their "contextSwitches" per request count the
// times a thread of the process slept on another (each hop between threads is
// at least one).
//
// The streamed cases report "peak_KiB": the most heap the process held above
// what it held when the request began, counted by the allocation hooks below,
// and, for downloads, "largest_chunk": the largest piece of body the caller
// was handed at once.
#include "bench/process_usage.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/api/api_client.h"
#include "core/network/http/platform_client.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "native/verdane_http/verdane_http.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Every allocation of the process (Qt, libcurl, OpenSSL and ours) passes
// through these hooks, which count the bytes held and their peak.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<int64_t> heldBytes{0};
std::atomic<int64_t> peakBytes{0};

void* counted(void* pointer) {
    if (pointer != nullptr) {
        const int64_t held =
            heldBytes.fetch_add(int64_t(malloc_usable_size(pointer))) + int64_t(malloc_usable_size(pointer));
        int64_t peak = peakBytes.load(std::memory_order_relaxed);
        while (held > peak && !peakBytes.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
        }
    }
    return pointer;
}

void uncount(void* pointer) {
    if (pointer != nullptr) {
        heldBytes.fetch_sub(int64_t(malloc_usable_size(pointer)));
    }
}

// The peak above the bytes held when it was made.
class HeapPeak {
public:
    HeapPeak() : start_(heldBytes.load()) { peakBytes.store(start_); }
    int64_t growth() const { return peakBytes.load() - start_; }

private:
    int64_t start_;
};

}  // namespace

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* pointer, size_t size) {
    uncount(pointer);
    void* moved = __libc_realloc(pointer, size);
    // A failed realloc keeps the old block.
    return counted(moved != nullptr || size == 0 ? moved : pointer);
}
void free(void* pointer) {
    uncount(pointer);
    __libc_free(pointer);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** pointer, size_t alignment, size_t size) {
    void* made = counted(__libc_memalign(alignment, size));
    if (made == nullptr) {
        return ENOMEM;
    }
    *pointer = made;
    return 0;
}
void* valloc(size_t size) { return counted(__libc_memalign(4096, size)); }
void* pvalloc(size_t size) { return counted(__libc_memalign(4096, (size + 4095) & ~size_t{4095})); }
}

namespace {

using namespace verdane;

constexpr qint64 kSmall = 1024;
constexpr qint64 kLarge = 16 * 1024 * 1024;
constexpr qint64 kHuge = 64 * 1024 * 1024;
constexpr qint64 kSlice = 64 * 1024;

// One service and one client for the whole run.
struct Environment {
    Environment() {
        service.start();
        auto preferences = test::await(PreferencesStore::open(folder.filePath("shared_preferences.json")));
        auto diagnostics = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.supportFolder = [path = folder.path()] { return path; }});
        test::await(diagnostics->initialize());
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service.port()};
        api = std::make_unique<ApiClient>(std::make_shared<SharedPreferencesStorageService>(preferences),
                                          std::make_shared<NetworkAvailability>(), diagnostics,
                                          ApiClient::Settings{.config = ApiConfig(origin, origin)});
    }

    // The download routes; an upload's reset of the service removes them.
    void scriptDownloads() {
        if (downloadsScripted) {
            return;
        }
        for (const auto& [path, size] : {std::pair{"/api/small", kSmall}, {"/api/large", kLarge}}) {
            service.script({.method = "GET",
                            .path = QString::fromLatin1(path),
                            .body = QByteArray(size, 'd'),
                            .contentType = "application/octet-stream"});
        }
        downloadsScripted = true;
    }

    // The service logs every body it receives: forget them after each upload.
    void forgetUploads() {
        service.reset();
        downloadsScripted = false;
        service.script({.method = "PUT", .path = "/api/upload", .envelope = test::Envelope{.data = Json::object()}});
    }

    QTemporaryDir folder;
    test::TestService service;
    std::unique_ptr<ApiClient> api;
    bool downloadsScripted = false;
};

Environment& environment() {
    static Environment instance;
    return instance;
}

// A request body made slice by slice as the transport asks for it, the way
// a file is read; it holds one slice, never the whole body.
class GeneratedBody : public ByteStream {
public:
    explicit GeneratedBody(qint64 length) : remaining_(length), slice_(kSlice, 'u') {}

    void listen() override {
        listened_ = true;
        pump();
    }
    void pause() override { paused_ = true; }
    void resume() override {
        paused_ = false;
        pump();
    }
    void cancel() override { cancelled_ = true; }
    bool isListened() const override { return listened_; }
    bool isPaused() const override { return paused_; }

private:
    // The consumer pauses after each chunk, which ends the loop.
    void pump() {
        while (listened_ && !paused_ && !cancelled_ && !ended_) {
            if (remaining_ == 0) {
                ended_ = true;
                Q_EMIT done();
                return;
            }
            const qint64 count = std::min(remaining_, kSlice);
            remaining_ -= count;
            Q_EMIT chunk(count == kSlice ? slice_ : slice_.first(count));
        }
    }

    qint64 remaining_;
    QByteArray slice_;
    bool listened_ = false;
    bool paused_ = false;
    bool cancelled_ = false;
    bool ended_ = false;
};

// The few libcurl entry points the comparison uses.
struct Curl {
    Curl() : library(QStringLiteral("curl"), 4) {
        init = reinterpret_cast<decltype(init)>(library.resolve("curl_easy_init"));
        setopt = reinterpret_cast<decltype(setopt)>(library.resolve("curl_easy_setopt"));
        perform = reinterpret_cast<decltype(perform)>(library.resolve("curl_easy_perform"));
        getinfo = reinterpret_cast<decltype(getinfo)>(library.resolve("curl_easy_getinfo"));
        cleanup = reinterpret_cast<decltype(cleanup)>(library.resolve("curl_easy_cleanup"));
        appendHeader = reinterpret_cast<decltype(appendHeader)>(library.resolve("curl_slist_append"));
        freeHeaders = reinterpret_cast<decltype(freeHeaders)>(library.resolve("curl_slist_free_all"));
    }
    bool loaded() const { return init && setopt && perform && getinfo && cleanup && appendHeader && freeHeaders; }

    QLibrary library;
    CURL* (*init)() = nullptr;
    CURLcode (*setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL*) = nullptr;
    CURLcode (*getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL*) = nullptr;
    curl_slist* (*appendHeader)(curl_slist*, const char*) = nullptr;
    void (*freeHeaders)(curl_slist*) = nullptr;
};

Curl* loadedCurl(benchmark::State& state) {
    static Curl curl;
    if (!curl.loaded()) {
        state.SkipWithError("libcurl not found");
        return nullptr;
    }
    return &curl;
}

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Counts the body and remembers its largest piece.
struct Drain {
    qint64 total = 0;
    qint64 largest = 0;

    void take(qint64 count) {
        total += count;
        largest = std::max(largest, count);
    }
};

size_t drain(char*, size_t size, size_t count, void* target) {
    static_cast<Drain*>(target)->take(qint64(size * count));
    return size * count;
}

struct Generator {
    qint64 remaining;
};

size_t generate(char* buffer, size_t size, size_t count, void* source) {
    auto* generator = static_cast<Generator*>(source);
    const size_t taken = std::min<size_t>(size * count, size_t(generator->remaining));
    std::memset(buffer, 'u', taken);
    generator->remaining -= qint64(taken);
    return taken;
}

// The wall time of each iteration, published as percentiles, and what the
// rounds cost the process beyond processor time.
class Latencies {
public:
    void start() { began_ = std::chrono::steady_clock::now(); }
    void stop() {
        samples_.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began_).count());
    }

    void publish(benchmark::State& state) {
        usage_.report(state);
        if (samples_.empty()) {
            return;
        }
        std::sort(samples_.begin(), samples_.end());
        const auto at = [this](double share) { return samples_[size_t(share * double(samples_.size() - 1))]; };
        state.counters["p50_us"] = benchmark::Counter(at(0.5));
        state.counters["p90_us"] = benchmark::Counter(at(0.9));
    }

private:
    bench::ProcessUsage usage_;
    std::chrono::steady_clock::time_point began_;
    std::vector<double> samples_;
};

// The memory figures of the streamed cases.
struct PeakReport {
    int64_t peak = 0;
    qint64 largestChunk = 0;

    void publish(benchmark::State& state, qint64 bytes) const {
        state.counters["peak_KiB"] = benchmark::Counter(double(peak) / 1024.0);
        if (largestChunk > 0) {
            state.counters["largest_chunk"] = benchmark::Counter(double(largestChunk));
        }
        state.SetBytesProcessed(state.iterations() * bytes);
    }
};

void chainGet(benchmark::State& state, const char* path, qint64 expected) {
    Environment& env = environment();
    env.scriptDownloads();
    HttpOptions options;
    options.responseType = ResponseType::bytes;
    Latencies latencies;
    for (auto _ : state) {
        latencies.start();
        const HttpResponse response = test::await(env.api->get(QString::fromLatin1(path), {}, options));
        latencies.stop();
        if (std::get<QByteArray>(response.data).size() != expected) {
            state.SkipWithError("short body");
            return;
        }
    }
    latencies.publish(state);
    state.SetBytesProcessed(state.iterations() * expected);
}

// The transport alone: a client from createPlatformClient without steps.
void BM_Transport_Get1KiB(benchmark::State& state) {
    Environment& env = environment();
    env.scriptDownloads();
    const auto client =
        createPlatformClient(HttpBaseOptions{.baseUrl = env.service.baseUrl(), .responseType = ResponseType::bytes});
    Latencies latencies;
    for (auto _ : state) {
        latencies.start();
        const HttpResponse response = test::await(client->get(QStringLiteral("/api/small")));
        latencies.stop();
        benchmark::DoNotOptimize(response.statusCode);
    }
    latencies.publish(state);
}

// A fresh easy handle per request: a new connection and TLS handshake each time.
void curlGet(benchmark::State& state, const char* path, qint64 expected) {
    Curl* curl = loadedCurl(state);
    if (curl == nullptr) {
        return;
    }
    Environment& env = environment();
    env.scriptDownloads();
    const QByteArray url = env.service.url(QString::fromLatin1(path)).toUtf8();
    const QByteArray ca = env.service.caPath().toUtf8();
    for (auto _ : state) {
        QByteArray body;
        CURL* easy = curl->init();
        curl->setopt(easy, CURLOPT_URL, url.constData());
        curl->setopt(easy, CURLOPT_CAINFO, ca.constData());
        curl->setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
        curl->setopt(easy, CURLOPT_WRITEDATA, &body);
        const CURLcode result = curl->perform(easy);
        curl->cleanup(easy);
        if (result != CURLE_OK || body.size() != expected) {
            state.SkipWithError("curl request failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * expected);
}

// Reads a streamed response piece by piece, keeping none of it.
QCoro::Task<Drain> drainedGet(HttpClient& client, QString path) {
    HttpOptions options;
    options.responseType = ResponseType::stream;
    auto pendingResponse = client.get(std::move(path), {}, options);
    const HttpResponse response = co_await std::move(pendingResponse);
    const auto stream = std::get<std::shared_ptr<ByteStream>>(response.data);
    auto* reader = new ByteStreamReader(*stream);  // owned by the stream
    Drain drained;
    while (true) {
        auto reading = reader->next();
        const std::optional<QByteArray> bytes = co_await std::move(reading);
        if (!bytes) {
            break;
        }
        drained.take(bytes->size());
    }
    co_return drained;
}

// The service's generated bytes: the endpoint guard keeps ApiClient's chain
// to "/api", where a body this large cannot be scripted, so the client here is
// the transport's (adapter, worker and native library).
void BM_Chain_StreamDownload64MiB(benchmark::State& state) {
    Environment& env = environment();
    const auto client = createPlatformClient(HttpBaseOptions{.baseUrl = env.service.baseUrl()});
    const QString path = QStringLiteral("/bytes/%1").arg(kHuge);
    PeakReport report;
    for (auto _ : state) {
        const HeapPeak peak;
        const Drain drained = test::await(drainedGet(*client, path));
        report.peak = std::max(report.peak, peak.growth());
        report.largestChunk = std::max(report.largestChunk, drained.largest);
        if (drained.total != kHuge) {
            state.SkipWithError("short body");
            return;
        }
    }
    report.publish(state, kHuge);
}

void BM_Curl_StreamDownload64MiB(benchmark::State& state) {
    Curl* curl = loadedCurl(state);
    if (curl == nullptr) {
        return;
    }
    Environment& env = environment();
    const QByteArray url = env.service.url(QStringLiteral("/bytes/%1").arg(kHuge)).toUtf8();
    const QByteArray ca = env.service.caPath().toUtf8();
    PeakReport report;
    for (auto _ : state) {
        const HeapPeak peak;
        Drain drained;
        CURL* easy = curl->init();
        curl->setopt(easy, CURLOPT_URL, url.constData());
        curl->setopt(easy, CURLOPT_CAINFO, ca.constData());
        curl->setopt(easy, CURLOPT_WRITEFUNCTION, &drain);
        curl->setopt(easy, CURLOPT_WRITEDATA, &drained);
        const CURLcode result = curl->perform(easy);
        curl->cleanup(easy);
        report.peak = std::max(report.peak, peak.growth());
        report.largestChunk = std::max(report.largestChunk, drained.largest);
        if (result != CURLE_OK || drained.total != kHuge) {
            state.SkipWithError("curl request failed");
            return;
        }
    }
    report.publish(state, kHuge);
}

// A PUT of a 64 MiB body through the whole chain; `body` makes the body of one request.
template <typename MakeBody>
void chainUpload(benchmark::State& state, MakeBody makeBody) {
    Environment& env = environment();
    env.forgetUploads();
    PeakReport report;
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        RequestBody body = makeBody();
        state.ResumeTiming();
        const HeapPeak peak;
        HttpOptions options;
        options.headers.set(QStringLiteral("Content-Length"), QString::number(kHuge));
        const HttpResponse response =
            test::await(env.api->httpClient()->put(QStringLiteral("/upload"), std::move(body), options));
        report.peak = std::max(report.peak, peak.growth());
        state.PauseTiming();
        // The service's log of the body is large to fetch: the first upload is looked at.
        bool whole = response.statusCode == 200;
        if (whole && !checked) {
            const QList<test::RecordedRequest> received =
                env.service.requests(QStringLiteral("PUT"), QStringLiteral("/api/upload"));
            whole = received.size() == 1 && received[0].body == QByteArray(kHuge, 'u');
            checked = true;
        }
        env.forgetUploads();
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the service did not receive the whole body");
            return;
        }
    }
    report.publish(state, kHuge);
}

// The body streamed from its source, as a file upload is.
void BM_Chain_StreamUpload64MiB(benchmark::State& state) {
    chainUpload(state, [] { return RequestBody(std::shared_ptr<ByteStream>(std::make_shared<GeneratedBody>(kHuge))); });
}

// The body already in memory, held by the caller: the chain adds only slices.
void BM_Chain_BufferUpload64MiB(benchmark::State& state) {
    chainUpload(state, [] { return RequestBody(QByteArray(kHuge, 'u')); });
}

void BM_Curl_StreamUpload64MiB(benchmark::State& state) {
    Curl* curl = loadedCurl(state);
    if (curl == nullptr) {
        return;
    }
    Environment& env = environment();
    env.forgetUploads();
    const QByteArray url = env.service.url(QStringLiteral("/api/upload")).toUtf8();
    const QByteArray ca = env.service.caPath().toUtf8();
    PeakReport report;
    for (auto _ : state) {
        const HeapPeak peak;
        Generator generator{kHuge};
        Drain answer;
        curl_slist* headers = curl->appendHeader(nullptr, "Expect:");
        CURL* easy = curl->init();
        curl->setopt(easy, CURLOPT_URL, url.constData());
        curl->setopt(easy, CURLOPT_CAINFO, ca.constData());
        curl->setopt(easy, CURLOPT_UPLOAD, 1L);
        curl->setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t{kHuge});
        curl->setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl->setopt(easy, CURLOPT_READFUNCTION, &generate);
        curl->setopt(easy, CURLOPT_READDATA, &generator);
        curl->setopt(easy, CURLOPT_WRITEFUNCTION, &drain);
        curl->setopt(easy, CURLOPT_WRITEDATA, &answer);
        const CURLcode result = curl->perform(easy);
        long status = 0;
        curl->getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl->cleanup(easy);
        curl->freeHeaders(headers);
        report.peak = std::max(report.peak, peak.growth());
        state.PauseTiming();
        env.forgetUploads();
        state.ResumeTiming();
        if (result != CURLE_OK || status != 200 || generator.remaining != 0) {
            state.SkipWithError("curl upload failed");
            return;
        }
    }
    report.publish(state, kHuge);
}

// The native bridge alone through its C exports, the way the transport's
// worker drives it: where the bridge ends and the layers above it begin.
struct Bridge {
    Bridge() : library(QStringLiteral(VERDANE_HTTP_LIBRARY_DIR "/libverdane_http.so")) {
        create = reinterpret_cast<decltype(create)>(library.resolve("verdane_http_create"));
        send = reinterpret_cast<decltype(send)>(library.resolve("verdane_http_send"));
        receive = reinterpret_cast<decltype(receive)>(library.resolve("verdane_http_receive"));
        read = reinterpret_cast<decltype(read)>(library.resolve("verdane_http_read"));
        release = reinterpret_cast<decltype(release)>(library.resolve("verdane_http_release"));
    }
    bool loaded() const { return create && send && receive && read && release; }

    QLibrary library;
    verdane_http_create_fn create = nullptr;
    verdane_http_send_fn send = nullptr;
    verdane_http_receive_fn receive = nullptr;
    verdane_http_read_fn read = nullptr;
    verdane_http_release_fn release = nullptr;
};

void BM_Bridge_Get1KiB(benchmark::State& state) {
    static Bridge bridge;
    if (!bridge.loaded()) {
        state.SkipWithError("libverdane_http not found");
        return;
    }
    Environment& env = environment();
    env.scriptDownloads();
    const QString url = env.service.url(QStringLiteral("/api/small"));
    const auto* url16 = reinterpret_cast<const char16_t*>(url.utf16());
    uint8_t buffer[VERDANE_HTTP_BUFFER_SIZE];
    Latencies latencies;
    for (auto _ : state) {
        latencies.start();
        const int64_t id = bridge.create(url16, u"GET", 0, 5000, 5000, 5000, 1);
        qint64 received = 0;
        int32_t count = 0;
        if (bridge.send(id, u"") == 1 && bridge.receive(id) == 1) {
            while ((count = bridge.read(id, buffer, sizeof buffer)) > 0) {
                received += count;
            }
        }
        bridge.release(id);
        latencies.stop();
        if (count != 0 || received != kSmall) {
            state.SkipWithError("bridge request failed");
            return;
        }
    }
    latencies.publish(state);
    state.SetBytesProcessed(state.iterations() * kSmall);
}

// One easy handle for every request, so libcurl keeps its connection open:
// what a transport that reuses connections can reach.
void BM_Curl_Get1KiBOneConnection(benchmark::State& state) {
    Curl* curl = loadedCurl(state);
    if (curl == nullptr) {
        return;
    }
    Environment& env = environment();
    env.scriptDownloads();
    const QByteArray url = env.service.url(QStringLiteral("/api/small")).toUtf8();
    const QByteArray ca = env.service.caPath().toUtf8();
    QByteArray body;
    CURL* easy = curl->init();
    curl->setopt(easy, CURLOPT_URL, url.constData());
    curl->setopt(easy, CURLOPT_CAINFO, ca.constData());
    curl->setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl->setopt(easy, CURLOPT_WRITEDATA, &body);
    Latencies latencies;
    for (auto _ : state) {
        latencies.start();
        body.clear();
        const CURLcode result = curl->perform(easy);
        latencies.stop();
        if (result != CURLE_OK || body.size() != kSmall) {
            state.SkipWithError("curl request failed");
            break;
        }
    }
    latencies.publish(state);
    curl->cleanup(easy);
    state.SetBytesProcessed(state.iterations() * kSmall);
}

void BM_Chain_Get1KiB(benchmark::State& state) { chainGet(state, "/small", kSmall); }
void BM_Curl_Get1KiB(benchmark::State& state) { curlGet(state, "/api/small", kSmall); }
void BM_Chain_Download16MiB(benchmark::State& state) { chainGet(state, "/large", kLarge); }
void BM_Curl_Download16MiB(benchmark::State& state) { curlGet(state, "/api/large", kLarge); }

BENCHMARK(BM_Chain_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transport_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bridge_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Curl_Get1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Curl_Get1KiBOneConnection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chain_Download16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_Download16MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_StreamDownload64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_StreamDownload64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_StreamUpload64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain_BufferUpload64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curl_StreamUpload64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
