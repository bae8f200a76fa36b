// A 12-megapixel photo through ImageService to its upload form, in one run
// beside the same ladder written with plain QImageReader and QImageWriter
// calls (the anchor: full size first, each rung read and encoded as the
// reader and writer do by default, the first that fits kept) and beside a
// direct scaled read and write of the output size (what no ladder can beat).
// Each case reports its heap peak ("peak_MiB", every allocation of the
// process counted) and the decoded image's size ("decoded_MiB"); the goal is
// ImageService within 1.2x the plain ladder's time and its peak within 1.2x
// the decoded image.
#include "core/file/image_service.h"
#include "tests/support/async.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>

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
        const auto size = int64_t(malloc_usable_size(pointer));
        const int64_t held = heldBytes.fetch_add(size) + size;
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

}  // namespace

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* pointer, size_t size) {
    uncount(pointer);
    return counted(__libc_realloc(pointer, size));
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    *out = counted(__libc_memalign(alignment, size));
    return *out ? 0 : ENOMEM;
}
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void free(void* pointer) {
    uncount(pointer);
    __libc_free(pointer);
}
}

namespace verdane {
namespace {

using test::await;

constexpr QSize kPhoto(4000, 3000);

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A photo-like JPEG: smooth gradients with fine grain, at quality 92.
const QString& photo() {
    static const QString path = [] {
        QImage image(kPhoto, QImage::Format_RGB32);
        QRandomGenerator random(12);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grain = int(random.bounded(24));
                line[x] = qRgb((x * 255 / image.width() + grain) & 0xFF, (y * 255 / image.height() + grain) & 0xFF,
                               ((x + y) / 8 + grain) & 0xFF);
            }
        }
        const QString file = scratch().filePath(QStringLiteral("photo.jpg"));
        image.save(file, "JPEG", 92);
        return file;
    }();
    return path;
}

double mebibytes(int64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }
double decodedMiB() { return mebibytes(int64_t(kPhoto.width()) * kPhoto.height() * 4); }

QSize outputSize = QSize(1920, 1440);

void BM_ImageService(benchmark::State& state) {
    const QString source = photo();
    ImageService images(nullptr, nullptr, {.temporaryFolder = scratch().path()});
    int64_t peak = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        const int64_t start = heldBytes.load();
        peakBytes.store(start);
        const QString result = await(images.processImage(source));
        peak = std::max(peak, peakBytes.load() - start);
        state.PauseTiming();
        outputSize = QImageReader(result).size();
        bytes = QFileInfo(result).size();
        images.cleanupTempFile(result);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = mebibytes(peak);
    state.counters["decoded_MiB"] = decodedMiB();
    state.counters["output_KiB"] = double(bytes) / 1024.0;
    state.counters["output_width"] = outputSize.width();
}

// The ladder of ImageService::ladder() in plain calls: the full-size rungs
// share one decode and are encoded in their order, each smaller rung is read
// at its size, and the first JPEG under the limit is written.
void BM_PlainLadder(benchmark::State& state) {
    const QString source = photo();
    const QString target = scratch().filePath(QStringLiteral("plain.jpg"));
    int64_t peak = 0;
    QSize chosen;
    for (auto _ : state) {
        const int64_t start = heldBytes.load();
        peakBytes.store(start);
        const QSize size = QImageReader(source).size();
        QByteArray fitting;
        QImage full;
        for (const ImageLadderStep& step : ImageService::ladder()) {
            QImage image;
            if (!step.longestSide || std::max(size.width(), size.height()) <= *step.longestSide) {
                if (full.isNull()) {
                    full = QImageReader(source).read();
                }
                image = full;
            } else {
                full = QImage();
                QImageReader reader(source);
                reader.setScaledSize(size.scaled(*step.longestSide, *step.longestSide, Qt::KeepAspectRatio));
                image = reader.read();
            }
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(step.quality);
            writer.write(image);
            if (bytes.size() <= ImageService::kMaximumUploadBytes) {
                fitting = bytes;
                chosen = image.size();
                break;
            }
        }
        full = QImage();
        QFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(fitting);
        peak = std::max(peak, peakBytes.load() - start);
    }
    state.counters["peak_MiB"] = mebibytes(peak);
    state.counters["decoded_MiB"] = decodedMiB();
    state.counters["output_width"] = chosen.width();
}

void BM_DirectScaledReadAndWrite(benchmark::State& state) {
    const QString source = photo();
    const QString target = scratch().filePath(QStringLiteral("direct.jpg"));
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t start = heldBytes.load();
        peakBytes.store(start);
        QImageReader reader(source);
        reader.setScaledSize(outputSize);
        const QImage image = reader.read();
        QImageWriter writer(target, "jpeg");
        writer.setQuality(70);
        writer.write(image);
        peak = std::max(peak, peakBytes.load() - start);
    }
    state.counters["peak_MiB"] = mebibytes(peak);
    state.counters["decoded_MiB"] = decodedMiB();
}

}  // namespace
}  // namespace verdane

BENCHMARK(verdane::BM_ImageService)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(verdane::BM_PlainLadder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(verdane::BM_DirectScaledReadAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
