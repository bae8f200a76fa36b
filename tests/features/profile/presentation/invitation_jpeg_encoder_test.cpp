// The poster's JPEG written by libjpeg itself against Qt's JPEG writer at
// quality 95 for the same pixels: the same header segments (JFIF density,
// tables, frame), pixels that decode within JPEG tolerance of the writer's and
// of the source, and failures that come back as FormatException instead of
// ending the process.
#include "core/error/platform_errors.h"
#include "features/profile/presentation/widgets/invitation_jpeg_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace verdane::test {
namespace {

QByteArray writtenByQt(const QImage& image) {
    QByteArray jpeg;
    QBuffer output(&jpeg);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(95);
    EXPECT_TRUE(writer.write(image.convertToFormat(QImage::Format_RGB32)));
    return jpeg;
}

// The marker segments from the start of the image up to the scan, each with its marker.
std::vector<QByteArray> headerSegments(const QByteArray& jpeg) {
    std::vector<QByteArray> segments;
    qsizetype at = 2;  // after SOI
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        segments.push_back(jpeg.mid(at, 2 + length));
        if (marker == 0xDA) {  // SOS: the entropy-coded data follows
            break;
        }
        at += 2 + length;
    }
    return segments;
}

// The largest difference of a colour channel, and the mean over all channels.
std::pair<int, double> channelDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            for (const int shift : {16, 8, 0}) {
                const int difference = std::abs(int((rowA[x] >> shift) & 0xFF) - int((rowB[x] >> shift) & 0xFF));
                largest = std::max(largest, difference);
                sum += difference;
            }
        }
    }
    return {largest, sum / (3.0 * left.width() * left.height())};
}

// A gradient with text and a sharp-edged block: smooth areas and hard edges.
QImage sample(QSize size, QImage::Format format) {
    QImage image(size, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0xFA, 0xF7, 0xED));
    gradient.setColorAt(1, QColor(0x26, 0x49, 0x34));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 3, size.height() / 5), Qt::black);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QStringLiteral("邀请码 AB12C3"));
    return image;
}

TEST(InvitationJpegEncoderTest, WritesWhatQtsWriterWritesForTheSamePixels) {
    struct Case {
        const char* name;
        QImage image;
    };
    QImage printResolution = sample(QSize(300, 200), QImage::Format_RGB32);
    printResolution.setDotsPerMeterX(11811);  // 300 dpi
    printResolution.setDotsPerMeterY(11811);
    QImage metricResolution = sample(QSize(300, 200), QImage::Format_RGB32);
    metricResolution.setDotsPerMeterX(5000);  // 50 dots per centimetre, far from a whole dpi
    metricResolution.setDotsPerMeterY(2000);
    QImage translucent(64, 48, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(0x37, 0x76, 0x53, 128));
    const Case cases[] = {
        {"the poster's size", sample(QSize(1080, 1440), QImage::Format_RGB32)},
        {"partial blocks at the edges", sample(QSize(61, 37), QImage::Format_RGB32)},
        {"a single pixel", sample(QSize(1, 1), QImage::Format_RGB32)},
        {"dots per inch", printResolution},
        {"dots per centimetre", metricResolution},
        {"another format", sample(QSize(90, 70), QImage::Format_RGB888)},
        {"alpha", translucent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = writtenByQt(c.image);
        const QByteArray jpeg = encodeInvitationJpeg(c.image);
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
        ASSERT_TRUE(jpeg.endsWith("\xFF\xD9"));
        EXPECT_EQ(headerSegments(jpeg), headerSegments(expected));

        const QImage decoded = QImage::fromData(jpeg, "JPEG");
        ASSERT_EQ(decoded.size(), c.image.size());
        EXPECT_EQ(decoded.dotsPerMeterX(), QImage::fromData(expected, "JPEG").dotsPerMeterX());
        const auto [largestFromQt, meanFromQt] = channelDifference(decoded, QImage::fromData(expected, "JPEG"));
        EXPECT_LE(largestFromQt, 2);
        EXPECT_LE(meanFromQt, 0.05);
        const auto [largest, mean] = channelDifference(decoded, c.image);
        EXPECT_LE(mean, 2.0) << "largest " << largest;
    }
}

TEST(InvitationJpegEncoderTest, FailuresAreRefusedAsFormatExceptions) {
    // Empty, and wider than a JPEG may be (libjpeg's own failure, which must not end the process).
    for (const QImage& image : {QImage(), QImage(70000, 1, QImage::Format_RGB32)}) {
        try {
            encodeInvitationJpeg(image);
            ADD_FAILURE() << image.width() << " wide was encoded";
        } catch (const FormatException& refused) {
            EXPECT_EQ(refused.message(), QStringLiteral("图片生成失败"));
        }
    }
}

}  // namespace
}  // namespace verdane::test
