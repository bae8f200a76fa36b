// A 200 MiB installer from the test service: UpdateService.download (the
// bridge, streamed to the partial file, proved by its SHA-256 on a worker,
// moved into place) beside plain libcurl writing the same bytes to a file
// and hashing them as they arrive, on one connection.
//
// The download case also reports "heap_growth_MiB", the most heap the
// process held above what it held when the download began (sampled every
// millisecond on the UI thread), and "ui_stall_ms", the longest the UI
// thread's event loop went without running a 1 ms timer; the idle case
// gives that gap for an event loop with nothing to do, on the same machine
// at the same time.
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_trust.h"
#include "features/updates/infrastructure/update_native.h"
#include "features/updates/infrastructure/update_service.h"
#include "runner/updates_channel.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <malloc.h>

#include <cstdio>

namespace {

using namespace verdane;

// The environment has the test service publish a release of this size, 209,715,200 bytes, then
// reads it back through the update service as a verified manifest. Both download cases work from
// the resulting artifact, and each clears the earlier files, untimed, before an iteration. The
// download and idle cases watch the event loop with the same kind of timer, which makes their
// stall figures comparable.
constexpr qint64 kInstaller = 200LL * 1024 * 1024;

// Adds the blocks malloc maps separately (hblkhd) to those in its arenas (uordblks). Large buffers
// usually go to the first kind, so a download held in memory would hardly show without it.
std::int64_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return std::int64_t(info.uordblks + info.hblkhd);
}

// The order in the constructor matters: the service runs before its address is used, and the
// manifest is published and the channel handler installed before the manifest is requested.
struct Environment {
    Environment() {
        // Points the home at the temporary folder before any update object exists; the cache path
        // set below lies under it.
        qputenv("VERDANE_HOME", home.path().toUtf8());
        service.start();
        const QDir certs = QFileInfo(service.caPath()).dir();
        // Reads the key files that lie beside the CA file. Trimming drops a final newline, which
        // is not part of a key or its id.
        const auto read = [&certs](const char* name) {
            QFile file(certs.filePath(QString::fromLatin1(name)));
            file.open(QIODevice::ReadOnly);
            return QString::fromUtf8(file.readAll()).trimmed();
        };
        // The transport and the verifier both come from this one object, so the address fetched
        // and the key checked belong together.
        const UpdateTrust trust(QUrl(service.url(QStringLiteral("/updates/latest.json"))),
                                UpdateSigningKey{read("update-public-key.txt"), read("update-key-id.txt")});
        const Json release{{"artifacts", Json::array({Json{{"platform", "WINDOWS"},
                                                           {"architecture", "x64"},
                                                           {"version", "1.0.1"},
                                                           {"build", 2},
                                                           {"size", kInstaller},
                                                           {"notes", Json::object()}}})}};
        service.control("POST", QStringLiteral("/__control/updates/manifest"), json::dump(release).toUtf8());
        // Installed on the messenger that UpdateNative receives below, so its channel calls are
        // answered within this process.
        messenger->setMethodCallHandler(kUpdatesChannel, updatesChannelHandler(UpdatesChannelSettings{"website"}));
        updates = std::make_shared<UpdateService>(std::make_shared<HttpsUpdateTransport>(trust),
                                                  std::make_shared<UpdateNative>(messenger), trust.verifier());
        // The release lists a single artifact, so the first one is the installer.
        artifact = test::await(updates->manifest(std::make_shared<UpdateCancellation>())).artifacts.front();
        cache = home.path() + QStringLiteral("/cache/updates");
    }
    // Removes the output of both download cases, so no iteration finds a finished or partial file
    // from an earlier one. Files that do not exist yet are no problem, as the results are ignored.
    void clearCache() const {
        QDir(cache).removeRecursively();
        QFile::remove(home.filePath(QStringLiteral("curl.bin")));
    }

    QTemporaryDir home;
    test::TestService service;
    std::shared_ptr<PlatformMessenger> messenger = std::make_shared<PlatformMessenger>();
    std::shared_ptr<UpdateService> updates;
    UpdateArtifact artifact;
    QString cache;
};

Environment& environment() {
    static Environment instance;
    return instance;
}

void BM_UpdateService_Download200MiB(benchmark::State& state) {
    Environment& env = environment();
    // Both figures keep the worst iteration, not the mean.
    double growth = 0;
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.clearCache();
        state.ResumeTiming();
        // Taken anew for each iteration, so memory kept from an earlier download does not count as
        // growth.
        const std::int64_t before = heapInUse();
        std::int64_t peak = before;
        QElapsedTimer sinceTick;
        sinceTick.start();
        qint64 longestGap = 0;
        QTimer sampler;
        sampler.setTimerType(Qt::PreciseTimer);
        // restart() returns the milliseconds since the last tick and starts over: ticks at 1, 2
        // and 9 ms give gaps of 1, 1 and 7, so 7 is kept. The captured locals are declared before
        // the sampler and so outlive it.
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            peak = std::max(peak, heapInUse());
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        sampler.start(1);
        const QString file =
            test::await(env.updates->download(env.artifact, std::make_shared<UpdateCancellation>(), [](qint64, qint64) {}));
        sampler.stop();
        benchmark::DoNotOptimize(file);
        // The peak starts at the baseline, so growth is never below zero.
        growth = std::max(growth, double(peak - before) / (1024.0 * 1024.0));
        stall = std::max(stall, double(longestGap));
    }
    state.counters["heap_growth_MiB"] = growth;
    state.counters["ui_stall_ms"] = stall;
    state.SetBytesProcessed(state.iterations() * kInstaller);
}
// A fixed count keeps the library from choosing its own number of these long downloads.
BENCHMARK(BM_UpdateService_Download200MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The longest gap of the 1 ms timer over `millis`, while the loop has nothing else to do.
void BM_IdleEventLoop(benchmark::State& state) {
    qint64 longestGap = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer sampler;
        sampler.setTimerType(Qt::PreciseTimer);
        QObject::connect(&sampler, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sampler.start(1);
        // The condition never holds, so the wait runs for its full 2000 ms with just the sampler's
        // ticks to deliver.
        test::spinUntil([] { return false; }, 2000);
    }
    state.counters["ui_stall_ms"] = double(longestGap);
}
BENCHMARK(BM_IdleEventLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

// Borrows both objects from the current iteration; it owns neither.
struct CurlSink {
    QFile* file;
    QCryptographicHash* hash;
};

// libcurl takes any return value other than the number of bytes offered as a failure. A short or
// failed write therefore returns 0, which ends the transfer with an error.
std::size_t writeAndHash(char* data, std::size_t size, std::size_t count, void* target) {
    auto* sink = static_cast<CurlSink*>(target);
    const auto length = qint64(size * count);
    sink->hash->addData(QByteArrayView(data, length));
    return sink->file->write(data, length) == length ? size * count : 0;
}

void BM_Curl_Download200MiB(benchmark::State& state) {
    Environment& env = environment();
    // One handle serves all iterations, which lets libcurl reuse its connection, and the early
    // returns still free it.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    const std::string address = env.artifact.url.toString().toStdString();
    const std::string ca = env.service.caPath().toStdString();
    for (auto _ : state) {
        state.PauseTiming();
        env.clearCache();
        state.ResumeTiming();
        QFile file(env.home.filePath(QStringLiteral("curl.bin")));
        file.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        CurlSink sink{&file, &hash};
        curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.c_str());
        // The asterisk matches every host, so proxy settings in the environment cannot divert the
        // request.
        curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeAndHash);
        // The sink is a new local in each iteration, so its address has to be set again each time.
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
        if (curl_easy_perform(curl.get()) != CURLE_OK) {
            state.SkipWithError("libcurl failed");
            return;
        }
        // Closing flushes QFile's buffer, so the last bytes are written within the measured time.
        file.close();
        // toHex() gives lower-case digits, so the comparison needs the artifact's digest in lower
        // case too.
        const bool proved = QString::fromLatin1(hash.result().toHex()) == env.artifact.sha256;
        if (!proved) {
            state.SkipWithError("the hash differs");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kInstaller);
}
BENCHMARK(BM_Curl_Download200MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    // The timers and asynchronous calls need an application object for their event loop; without
    // widgets the core one is enough.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
