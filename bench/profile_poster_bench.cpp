// Saving the invitation poster, beside the plain way of doing the same in one run:
// - what the UI thread does for a save: it reads what the poster shows and
//   hands the rest to a worker (goal: under 16 ms);
// - the capture of the 540 × 720 poster at 2.0 (1080 × 1440), over the
//   backdrop the poster keeps and, for the first save, with the backdrop drawn;
// - capture plus encodeInvitationJpeg, beside a plain QImage JPEG encode of the
//   same pixels at quality 95 (goal: at most 1.2x).
#include "features/profile/presentation/widgets/invitation_jpeg_encoder.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "features/profile/presentation/widgets/invitation_poster_artwork.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

using namespace verdane;

InvitationPoster& shownPoster() {
    static InvitationPoster* poster = [] {
        auto* made = new InvitationPoster(QStringLiteral("AB12C3"));
        made->resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
        return made;
    }();
    return *poster;
}

// A poster's first capture: nothing of it is drawn yet.
QImage firstCapture(const InvitationPosterContent& content) {
    InvitationPosterArtwork artwork;
    return artwork.draw(content);
}

void BM_Poster_UiThreadPart(benchmark::State& state) {
    InvitationPoster& poster = shownPoster();
    for (auto _ : state) {
        benchmark::DoNotOptimize(poster.capture());
    }
}

void BM_Poster_Capture(benchmark::State& state) {
    InvitationPoster& poster = shownPoster();
    for (auto _ : state) {
        benchmark::DoNotOptimize(captureInvitationPoster(poster));
    }
}

void BM_Poster_FirstCapture(benchmark::State& state) {
    const InvitationPosterContent content = shownPoster().content();
    for (auto _ : state) {
        benchmark::DoNotOptimize(firstCapture(content));
    }
}

void BM_Poster_CaptureAndEncode(benchmark::State& state) {
    InvitationPoster& poster = shownPoster();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray jpeg = encodeInvitationJpeg(captureInvitationPoster(poster));
        bytes = jpeg.size();
    }
    if (bytes == 0) {
        state.SkipWithError("no JPEG was made");
    }
}

void BM_Poster_FirstCaptureAndEncode(benchmark::State& state) {
    const InvitationPosterContent content = shownPoster().content();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray jpeg = encodeInvitationJpeg(firstCapture(content));
        bytes = jpeg.size();
    }
    if (bytes == 0) {
        state.SkipWithError("no JPEG was made");
    }
}

void BM_Plain_QImageJpeg95(benchmark::State& state) {
    const QImage pixels = captureInvitationPoster(shownPoster()).convertToFormat(QImage::Format_RGB32);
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

BENCHMARK(BM_Poster_UiThreadPart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Poster_Capture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Poster_FirstCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Poster_CaptureAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Poster_FirstCaptureAndEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Plain_QImageJpeg95)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
