// The invitation poster's capture and JPEG: drawn straight into an opaque
// image, the capture has exactly the pixels of the poster drawn with alpha and
// made opaque afterwards; the JPEG holds the whole 1080 × 1440 capture, and an
// empty capture is refused.
#include "core/error/platform_errors.h"
#include "features/profile/presentation/widgets/invitation_poster.h"

#include <QImage>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(InvitationPosterTest, TheOpaqueCaptureHasThePixelsOfTheDrawingWithAlpha) {
    InvitationPoster poster(QStringLiteral("AB12C3"));
    poster.resize(InvitationPoster::kWidth, InvitationPoster::kHeight);
    const QImage captured = captureInvitationPoster(poster);
    ASSERT_EQ(captured.size(), QSize(1080, 1440));
    EXPECT_EQ(captured.devicePixelRatio(), 2.0);

    QImage withAlpha(poster.size() * 2, QImage::Format_ARGB32_Premultiplied);
    withAlpha.setDevicePixelRatio(2.0);
    withAlpha.fill(Qt::transparent);
    poster.render(&withAlpha);
    const QImage opaque = withAlpha.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < opaque.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(captured.constScanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            differing += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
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
