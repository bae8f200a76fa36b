// Saving the invitation poster, beside the plain way of doing the same in one run:
// - the capture of the 540 × 720 poster at 2.0 (1080 × 1440), alone: it is the
//   only step on the UI thread (goal: under 16 ms);
// - capture plus encodeInvitationJpeg, beside a plain QImage JPEG encode of the
//   same pixels at quality 95 (goal: at most 1.2x).
#include "features/profile/presentation/widgets/invitation_poster.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace verdane;

// The poster page's capture.
QImage capture(InvitationPoster& poster) { return captureInvitationPoster(poster); }

InvitationPoster& shownPoster() {
    static InvitationPoster* poster = [] {
        auto* made = new InvitationPoster(QStringLiteral("AB12C3"));
        made->resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
        return made;
    }();
    return *poster;
}

void BM_Poster_Capture(benchmark::State& state) {
    InvitationPoster& poster = shownPoster();
    for (auto _ : state) {
        benchmark::DoNotOptimize(capture(poster));
    }
}

void BM_Poster_CaptureAndEncode(benchmark::State& state) {
    InvitationPoster& poster = shownPoster();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray jpeg = encodeInvitationJpeg(capture(poster));
        bytes = jpeg.size();
    }
    if (bytes == 0) {
        state.SkipWithError("no JPEG was made");
    }
}

void BM_Plain_QImageJpeg95(benchmark::State& state) {
    const QImage pixels = capture(shownPoster()).convertToFormat(QImage::Format_RGB32);
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        pixels.save(&buffer, "JPEG", 95);
        bytes = jpeg.size();
    }
    if (bytes == 0) {
        state.SkipWithError("no JPEG was made");
    }
}

}  // namespace

BENCHMARK(BM_Poster_Capture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Poster_CaptureAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Plain_QImageJpeg95)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
