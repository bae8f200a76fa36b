// The downloaded voices' two heavy checks beside the raw work they cannot avoid:
// - installVoicePack of an English-layout archive (about 55 MiB unpacked)
//   beside libarchive extracting the same archive plus its SHA-256;
// - voices() over three installed packs whose runtime holds two 30 MiB
//   libraries beside QCryptographicHash of those files.
// Each also reports the longest stall of the UI thread's event loop while it
// runs ("ui_stall_ms", the gap between ticks of a 4 ms timer, which on a loaded
// machine also holds the waits for a processor) and the longest single event
// of the UI thread ("ui_event_ms", wall; "ui_event_cpu_ms", the thread's own
// processor time).
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/speech_download.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/voice_archive_installers.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "bench/ui_thread_probe.h"
#include "tests/features/read_aloud/archive_maker.h"
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "tests/support/async.h"
#include "core/platform/blocking_work.h"
#include "core/utils/one_shot_timers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>

namespace {

using namespace verdane;
using namespace verdane::test;

// Gives the same bytes for the same seed, and they hardly compress. The buffer starts
// uninitialised and is filled in whole 32-bit words, so size must be a multiple of 4 or the last
// bytes stay undefined.
QByteArray noise(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

struct EnglishArchive {
    QTemporaryDir home;
    QString path;
    VoicePackDefinition pack;
};

const EnglishArchive& englishArchive() {
    static EnglishArchive made = [] {
        EnglishArchive result;
        QByteArray model = noise(1 << 20, 7);
        const QByteArray entry = QByteArray::fromHex("72110a0a") + "n_speakers" + QByteArray::fromHex("1203") + "103";
        // Overwrites 19 bytes starting 100 before the end, so the model keeps its size of 1 MiB.
        // The 103 in the entry is also the number of speaker tables repeated below.
        model.replace(model.size() - 100, entry.size(), entry);
        const QString root = QStringLiteral("kokoro-int8-multi-lang-v1_1");
        // Speaker tables compress like the real ones do: repetitive, not random.
        QByteArray voices = noise(522240, 3).repeated(103);
        // The tables come to 522,240 × 103 = 53,790,720 bytes and, with the model and two lexicons
        // of 240,000 bytes each, the entries to about 55.3 million. The libarchive benchmark
        // enables bzip2 and tar only, so another compression here needs a change there.
        const QByteArray archive = makeArchive(
            {{root + QStringLiteral("/model.int8.onnx"), model},
             {root + QStringLiteral("/voices.bin"), voices},
             {root + QStringLiteral("/tokens.txt"), QByteArray("a 1\n").repeated(200)},
             {root + QStringLiteral("/lexicon-us-en.txt"), QByteArray("word w er d\n").repeated(20000)},
             {root + QStringLiteral("/lexicon-gb-en.txt"), QByteArray("word w ɜ d\n").repeated(20000)},
             {root + QStringLiteral("/LICENSE"), QByteArray("Apache 2.0\n")}},
            ArchiveCompression::bzip2);
        result.path = result.home.filePath(QStringLiteral("kokoro.tar.bz2"));
        writeBytes(result.path, archive);
        result.pack = voicePackDefinition(voice_pack_ids::kokoro);
        // The definition is kept except for its digest, which has to be that of the archive just
        // made.
        result.pack.sha256 = sha256Of(archive);
        return result;
    }();
    return made;
}

// The longest gap between turns of the event loop while `task` runs, beyond
// the 4 ms tick it is measured with (a tick of 0 would spin the UI thread and
// take the worker's processor away from it).
template <typename Task>
double longestStallMs(Task&& task) {
    constexpr int tickMs = 4;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(tickMs);
    tick.setTimerType(Qt::PreciseTimer);
    // Each tick measures the time since the one before. With ticks at 4, 8 and 31 ms the longest
    // gap is 23 ms, and 23 - 4 = 19 ms is returned.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    // No deadline: on a loaded machine an install can take longer than a test's wait.
    StartedTask started = startTask(std::forward<Task>(task));
    while (!started.done()) {
        // Sleeps until an event comes. The ticks keep coming, so done() is asked again every few
        // milliseconds when nothing stalls.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // A task that failed must not pass for a short stall, so its error is thrown on to the caller.
    if (started.error()) {
        std::rethrow_exception(started.error());
    }
    return double(std::max<qint64>(longest - tickMs, 0));
}

void BM_InstallVoicePack(benchmark::State& state) {
    const EnglishArchive& archive = englishArchive();
    double stall = 0;
    bench::UiThreadHold event;
    for (auto _ : state) {
        // Each round installs into a new folder, and making and deleting it counts in the time, as
        // in the libarchive benchmark.
        QTemporaryDir staging;
        const QString target = staging.filePath(QStringLiteral("pack"));
        bench::resetLongestUiEvent();
        // The lambda holds references to this round's locals; that works because longestStallMs
        // returns only once the task is done.
        stall = std::max(stall, longestStallMs(runBlocking([&] { installVoicePack(archive.path, target, archive.pack); })));
        event.merge(bench::longestUiEvent());
    }
    state.counters["ui_stall_ms"] = stall;
    state.counters["ui_event_ms"] = event.wallMs;
    state.counters["ui_event_cpu_ms"] = event.cpuMs;
}
BENCHMARK(BM_InstallVoicePack)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LibarchiveExtractPlusSha256(benchmark::State& state) {
    const EnglishArchive& archive = englishArchive();
    for (auto _ : state) {
        QTemporaryDir staging;
        QFile packed(archive.path);
        packed.open(QIODevice::ReadOnly);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        digest.addData(&packed);
        benchmark::DoNotOptimize(digest.result());
        ::archive* reader = archive_read_new();
        archive_read_support_filter_bzip2(reader);
        archive_read_support_format_tar(reader);
        archive_read_open_filename(reader, QFile::encodeName(archive.path).constData(), 1 << 20);
        archive_entry* entry = nullptr;
        std::vector<char> buffer(1 << 20);
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            // Keeps only the last part of the entry's path, so "root/voices.bin" goes to
            // "voices.bin" and no subfolder has to be made.
            QFile out(staging.filePath(QString::fromUtf8(archive_entry_pathname(entry)).section(QLatin1Char('/'), -1)));
            out.open(QIODevice::WriteOnly);
            // read is 0 at the end of an entry and negative on an error; both stop the copying.
            for (la_ssize_t read; (read = archive_read_data(reader, buffer.data(), buffer.size())) > 0;) {
                out.write(buffer.data(), read);
            }
        }
        archive_read_free(reader);
    }
}
BENCHMARK(BM_LibarchiveExtractPlusSha256)->Unit(benchmark::kMillisecond)->Iterations(3);

// home is declared first and so destroyed last, after the fixture that installed into it.
// libraries stays empty until withLargeLibraries fills it.
struct InstalledVoices {
    QTemporaryDir home;
    std::unique_ptr<VoiceFixtureInstall> fixture;
    QStringList libraries;
};

// Three installed packs; the runtimes' libraries are 30 MiB each.
InstalledVoices& installedVoices() {
    static InstalledVoices made = [] {
        InstalledVoices result;
        result.fixture = std::make_unique<VoiceFixtureInstall>(result.home.path());
        result.fixture->installRuntimes();
        result.fixture->installSpeechPack(voice_pack_ids::kokoro);
        result.fixture->installSpeechPack(voice_pack_ids::melo);
        completePack(result.fixture->packFolder(voice_pack_ids::canto), VoiceFixtureInstall::definition(voice_pack_ids::canto));
        return result;
    }();
    return made;
}

// Writes 30 MiB of noise over each file of the sherpa runtime and puts the new digests in a local
// copy of the table. A store has to be given that copy, or its digests would not match the files.
// Both benchmarks call this: the seeds start at 11 each time, so a second call writes the same
// bytes, and clearing libraries keeps the paths from being listed twice.
VoiceRuntimeTable withLargeLibraries(InstalledVoices& installed) {
    VoiceRuntimeTable table = installed.fixture->table();
    auto& sherpa = table[fixtureTarget][QStringLiteral("sherpa")];
    installed.libraries.clear();
    quint32 seed = 11;
    for (VoiceRuntimeFile& file : sherpa.files) {
        const QString path = installed.fixture->runtimeFolder(sherpa.id) + QLatin1Char('/') + file.name;
        const QByteArray bytes = noise(30 << 20, seed++);
        writeBytes(path, bytes);
        file.sha256 = sha256Of(bytes);
        installed.libraries << path;
    }
    return table;
}

// The engine is taken by value, so the coroutine keeps it alive while suspended; found is a plain
// pointer and must outlive the task.
QCoro::Task<> countVoices(std::shared_ptr<SelectableReadAloudEngine> engine, qsizetype* found) {
    auto listing = engine->voices();
    const ReadAloudVoiceList voices = co_await std::move(listing);
    *found = voices.size();
}

void BM_Voices(benchmark::State& state) {
    InstalledVoices& installed = installedVoices();
    VoicePackStoreOptions options = installed.fixture->storeOptions();
    options.runtimes = withLargeLibraries(installed);
    auto store = std::make_shared<VoicePackStore>(options);
    // Making the system speech client throws, so the result does not depend on the voices of the
    // machine it runs on.
    auto engine = std::make_shared<SelectableReadAloudEngine>(
        std::make_shared<SystemReadAloudEngine>(
            []() -> std::shared_ptr<SpeechPlatformClient> { throw StateError(QStringLiteral("no system voices")); },
            systemOneShotTimers()),
        store, [] { return true; }, DownloadedVoiceEngineFactory());
    double stall = 0;
    bench::UiThreadHold event;
    qsizetype found = 0;
    for (auto _ : state) {
        bench::resetLongestUiEvent();
        stall = std::max(stall, longestStallMs(countVoices(engine, &found)));
        event.merge(bench::longestUiEvent());
    }
    // The count from the last round, shown so that an empty listing cannot pass for a fast one.
    state.counters["voices"] = double(found);
    state.counters["ui_stall_ms"] = stall;
    state.counters["ui_event_ms"] = event.wallMs;
    state.counters["ui_event_cpu_ms"] = event.cpuMs;
    store->dispose();
}
BENCHMARK(BM_Voices)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QCryptographicHashOfTheLibraries(benchmark::State& state) {
    InstalledVoices& installed = installedVoices();
    // Called for the files and the path list alone; the benchmark can then also run when a filter
    // leaves out BM_Voices.
    withLargeLibraries(installed);
    for (auto _ : state) {
        for (const QString& path : installed.libraries) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            benchmark::DoNotOptimize(hash.result());
        }
    }
}
BENCHMARK(BM_QCryptographicHashOfTheLibraries)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // The application object comes first, as longestStallMs needs it to process events.
    verdane::bench::Probed<QCoreApplication> app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
