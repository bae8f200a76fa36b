// The invitation poster's capture: drawn from a kept backdrop with only the
// code painted over it, on the UI thread or a worker, it has exactly the
// pixels of the poster the widget paints; a backdrop is never reused for
// other texts; the JPEG holds the whole 1080 × 1440 capture.
#include "core/error/platform_errors.h"
#include "features/profile/presentation/widgets/invitation_jpeg_encoder.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "features/profile/presentation/widgets/invitation_poster_artwork.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <thread>

namespace verdane::test {
namespace {

// The pixels that differ from `expected`, alpha left aside.
int differingPixels(const QImage& expected, const QImage& actual) {
    if (expected.size() != actual.size()) {
        return -1;
    }
    const QImage a = expected.convertToFormat(QImage::Format_RGB32);
    const QImage b = actual.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            differing += (rowA[x] & 0xFFFFFF) != (rowB[x] & 0xFFFFFF) ? 1 : 0;
        }
    }
    return differing;
}

// The widget's own painting at twice its size, with alpha.
QImage renderedWidget(InvitationPoster& poster) {
    QImage image(poster.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    poster.render(&image);
    return image;
}

// The whole poster painted in one pass, the way the screen shows it.
QImage paintedInOnePass(const InvitationPosterContent& content) {
    QImage image(InvitationPoster::kWidth * 2, InvitationPoster::kHeight * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintInvitationPoster(painter, content, InvitationPosterLayers::all);
    return image;
}

TEST(InvitationPosterTest, EveryCaptureHasThePixelsOfThePosterOnScreen) {
    // A code that fits and one drawn smaller to fit the card.
    for (const QString code : {QStringLiteral("AB12C3"), QStringLiteral("WWWWWWWWWWWW")}) {
        SCOPED_TRACE(code.toStdString());
        InvitationPoster poster(code);
        poster.resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
        const QImage onScreen = renderedWidget(poster);

        const QImage first = captureInvitationPoster(poster);  // draws the backdrop
        ASSERT_EQ(first.size(), QSize(1080, 1440));
        EXPECT_EQ(first.devicePixelRatio(), 2.0);
        EXPECT_EQ(first.format(), QImage::Format_RGB32);
        EXPECT_EQ(differingPixels(onScreen, first), 0);

        const QImage again = captureInvitationPoster(poster);  // over the kept backdrop
        EXPECT_EQ(differingPixels(onScreen, again), 0);

        // Taken on the UI thread, drawn on another one, as the save does.
        const InvitationPosterCapture capture = poster.capture();
        QImage onWorker;
        std::thread worker([&] { onWorker = capture.draw(); });
        worker.join();
        EXPECT_EQ(differingPixels(onScreen, onWorker), 0);
    }
}

TEST(InvitationPosterTest, AKeptBackdropIsDrawnAgainForOtherTexts) {
    InvitationPoster poster(QStringLiteral("AB12C3"));
    const InvitationPosterContent shown = poster.content();
    InvitationPosterContent otherTexts = shown;
    otherTexts.texts.headline += u'!';
    otherTexts.texts.scan += u'!';
    InvitationPosterContent otherCode = shown;
    otherCode.code = QStringLiteral("ZZ99Y8");
    otherCode.qr = invitationQrImage(QStringLiteral("https://example.org/?invitationCode=ZZ99Y8"), 292, 16);

    InvitationPosterArtwork artwork;
    for (const InvitationPosterContent* content :
         std::initializer_list<const InvitationPosterContent*>{&shown, &otherTexts, &otherCode, &shown}) {
        SCOPED_TRACE(content->code.toStdString() + " " + content->texts.scan.toStdString());
        EXPECT_EQ(differingPixels(paintedInOnePass(*content), artwork.draw(*content)), 0);
    }
}

TEST(InvitationPosterTest, TheJpegHoldsTheWholeCaptureAndAnEmptyCaptureIsRefused) {
    InvitationPoster poster(QStringLiteral("AB12C3"));
    poster.resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
    const QByteArray jpeg = encodeInvitationJpeg(captureInvitationPoster(poster));
    const QImage decoded = QImage::fromData(jpeg, "JPEG");
    EXPECT_EQ(decoded.size(), QSize(1080, 1440));
    try {
        encodeInvitationJpeg(QImage());
        ADD_FAILURE() << "an empty capture was encoded";
    } catch (const FormatException& refused) {
        EXPECT_EQ(refused.message(), QStringLiteral("图片生成失败"));
    }
}

}  // namespace
}  // namespace verdane::test
