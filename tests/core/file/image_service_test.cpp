// Images on their way to an upload, on generated files: the type check, BMP
// conversion, the JPEG ladder, temporary files, and picking with recovery.
#include "core/file/image_service.h"

#include "core/error/app_exceptions.h"
#include "tests/support/async.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// A picture with smooth areas and fine texture, so JPEG sizes behave like a photo's.
QImage photoLike(int width, int height, int texture, quint32 seed = 7) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed default seed gives the same picture on every run, so the JPEG sizes, and with them
    // the rung a case is expected to reach, do not drift between runs.
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The grain lies between 0 and texture - 1, so a texture of 24 adds 0 to 23. A texture
            // of 0 draws no random number and leaves plain gradients.
            const int grain = texture > 0 ? int(random.bounded(texture)) : 0;
            // One grain value shifts all three channels, and the mask wraps a sum instead of
            // clamping it: at x = 3999 of 4000 the red ramp is 254, and a grain of 23 makes 277,
            // which becomes 21. Bright areas therefore get hard jumps that cost a JPEG encoder
            // many bytes.
            line[x] =
                qRgb((x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF, ((x + y) / 8 + grain) & 0xFF);
        }
    }
    return image;
}

// Answers each picker call from fields the test sets, without suspending, so a service can be run
// with chosen picks and chosen losses and no dialog.
class ScriptedPicker : public ImagePicker {
public:
    QStringList picks;
    LostPickData lost;
    // Counts both kinds of pick but not retrieveLostData(), so an unchanged value proves that an
    // answer came without opening the picker.
    int opened = 0;
    QCoro::Task<std::optional<QString>> pickImage() override {
        ++opened;
        // An empty list stands for a pick without a result and gives nullopt; otherwise only the
        // first path is used.
        co_return picks.isEmpty() ? std::nullopt : std::optional(picks.first());
    }
    // The requested count is ignored and the whole list comes back, even when a caller asked for
    // fewer.
    QCoro::Task<QStringList> pickMultiImage(int) override {
        ++opened;
        co_return picks;
    }
    // Hands out a copy and leaves the field set, so every later call reports the same loss until
    // the test assigns another one.
    QCoro::Task<LostPickData> retrieveLostData() override { co_return lost; }
};

class ImageServiceTest : public ::testing::Test {
protected:
    // Each call replaces the recovery member while the picker stays shared. After a second call,
    // the member belongs to the newest service, and checks on it say nothing about an earlier one.
    ImageService makeService(bool canLoseResults = false) {
        // The flag is captured by value because the callback can run after makeService() has
        // returned, when a reference to the parameter would dangle.
        recovery = std::make_shared<LostImageRecoveryService>(picker, [canLoseResults] { return canLoseResults; });
        return ImageService(picker, recovery, {.temporaryFolder = temp.path()});
    }
    // The format is passed on its own, so the name's suffix may disagree with the content; the
    // type test relies on this. A quality of -1 takes Qt's default. A failed save is recorded but
    // the path is still returned.
    QString save(const QImage& image, const QString& name, const char* format, int quality = -1) {
        const QString path = sources.filePath(name);
        EXPECT_TRUE(image.save(path, format, quality)) << name.toStdString();
        return path;
    }
    // The QFile closes and flushes when it goes out of scope, so the bytes are on disk before a
    // caller uses the path.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList temporaryFiles() const { return QDir(temp.path()).entryList(QDir::Files); }
    static qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

    // Sources and service output live in separate folders, so temporaryFiles() counts only what
    // landed in the service's folder. Both folders are deleted with the fixture.
    QTemporaryDir sources;
    QTemporaryDir temp;
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::shared_ptr<LostImageRecoveryService> recovery;
};

// The limit is inclusive: a file of exactly kMaximumUploadBytes comes back under its own path, and
// one more byte sends it through compression into a new file.
TEST_F(ImageServiceTest, AJpegAtTheLimitIsKeptAndOneByteMoreIsCompressed) {
    ImageService images = makeService();
    // A real encoded JPEG is read back as the seed, small enough to leave room for the zero
    // padding that brings both files to an exact size.
    const QByteArray jpeg = [&] {
        QFile file(save(photoLike(64, 64, 0), "seed.jpg", "JPEG"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Bytes after the end-of-image marker do not stop a decoder.
    const QString atLimit =
        write("limit.jpg", jpeg + QByteArray(ImageService::kMaximumUploadBytes - jpeg.size(), '\0'));
    // With a seed of n bytes, the padding of limit + 1 - n brings the total to exactly one byte
    // over.
    const QString over =
        write("over.jpg", jpeg + QByteArray(ImageService::kMaximumUploadBytes + 1 - jpeg.size(), '\0'));
    EXPECT_EQ(await(images.processImage(atLimit)), atLimit);
    const QString compressed = await(images.processImage(over));
    EXPECT_NE(compressed, over);
    EXPECT_TRUE(images.isTemporary(compressed));
    EXPECT_LE(sizeOf(compressed), ImageService::kMaximumUploadBytes);
    EXPECT_FALSE(QImage(compressed).isNull());
    EXPECT_TRUE(QFileInfo(compressed).fileName().startsWith(QStringLiteral("over_")));
    EXPECT_TRUE(compressed.endsWith(QStringLiteral("_compressed.jpg")));
    // Only the compressed file is removed here, so an empty folder afterwards also shows that the
    // file at the limit left no copy there.
    images.cleanupTempFile(compressed);
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(ImageServiceTest, TheTypeComesFromTheHeaderBeforeTheName) {
    EXPECT_EQ(ImageService::imageMimeType(save(photoLike(8, 8, 0), "png-named.jpg", "PNG")),
              QStringLiteral("image/png"));
    ImageService images = makeService();
    try {
        // The explicit length of 10 keeps the zero bytes in the header; without it the array would
        // end at the first of them, after seven bytes.
        await(images.processImage(write("anim.gif", QByteArray("GIF89a\x01\x00\x01\x00", 10))));
        ADD_FAILURE() << "a GIF was accepted";
    } catch (const ValidationException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("不支持的图片格式，目前支持 PNG、JPG 和 BMP"));
    }
}

TEST_F(ImageServiceTest, TheLadderBringsEveryImageUnderTheLimitAndKeepsItDecodable) {
    struct Case {
        const char* name;
        QSize size;
        int texture;
        // Left empty where only the size limit and decodability are checked, because the rung that
        // fits is not pinned down.
        std::optional<QSize> expected;  // when the step is known
    };
    // The expected sizes follow from the longest side: 4000x3000 held to 1920 gives 3000 * 1920 /
    // 4000 = 1440 for the height, and the portrait case gives 1440 for its width in the same way.
    const QList<Case> cases = {
        {"4000x3000 that needs step 5", {4000, 3000}, 24, QSize(1920, 1440)},
        {"portrait keeps its ratio", {2400, 3200}, 40, QSize(1440, 1920)},
        {"heavy grain needs a smaller step", {2400, 1600}, 200, std::nullopt},
        {"a fine-grained image stays full size", {3000, 2000}, 3, QSize(3000, 2000)},
    };
    ImageService images = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quality 100 keeps the source large. The size and texture in the name give each case its
        // own file.
        const QString source =
            save(photoLike(c.size.width(), c.size.height(), c.texture),
                 QStringLiteral("%1x%2-%3.jpg").arg(c.size.width()).arg(c.size.height()).arg(c.texture), "JPEG", 100);
        // A source within the limit would come back unchanged, and the checks below would say
        // nothing about the ladder. The case is marked as failed and the remaining ones still run.
        if (sizeOf(source) <= ImageService::kMaximumUploadBytes) {
            ADD_FAILURE() << "the generated image is already small: " << sizeOf(source);
            continue;
        }
        const QString result = await(images.processImage(source));
        QImageReader reader(result);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        const QImage decoded = reader.read();
        ASSERT_FALSE(decoded.isNull());
        EXPECT_LE(sizeOf(result), ImageService::kMaximumUploadBytes);
        if (c.expected) {
            EXPECT_EQ(decoded.size(), *c.expected);
        }
        images.cleanupTempFile(result);
    }
    // Each result was cleaned up in the loop, so a file found here would be a leftover of a rung
    // tried on the way.
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

// The ladder in plain reader and writer calls, one rung after another: the
// first JPEG under the limit, or nothing.
QByteArray plainLadder(const QString& source) {
    const QSize size = QImageReader(source).size();
    // Every rung starts again from the source, never from the previous rung's output, so losses do
    // not add up from rung to rung.
    for (const ImageLadderStep& step : ImageService::ladder()) {
        QImageReader reader(source);
        // A rung without a longest side keeps the full size, and an image already within the side
        // is not enlarged.
        if (step.longestSide && std::max(size.width(), size.height()) > *step.longestSide) {
            // Fitting into a square box treats landscape and portrait alike: at 1920, 4000x3000
            // becomes 1920x1440 and 2400x3200 becomes 1440x1920.
            reader.setScaledSize(size.scaled(*step.longestSide, *step.longestSide, Qt::KeepAspectRatio));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(step.quality);
        writer.write(reader.read());
        if (bytes.size() <= ImageService::kMaximumUploadBytes) {
            return bytes;
        }
    }
    return {};
}

// The service skips rungs that cannot fit and reads the smaller rungs scaled
// by the decoder; what it writes is still exactly the first rung that fits.
TEST_F(ImageServiceTest, TheLadderWritesWhatThePlainLadderWrites) {
    struct Case {
        const char* name;
        QSize size;
        int texture;
        const char* format;
    };
    const QList<Case> cases = {
        {"a full-size rung fits", {3000, 2000}, 3, "JPEG"},
        {"the first smaller rung", {4000, 3000}, 24, "JPEG"},
        {"portrait", {2400, 3200}, 40, "JPEG"},
        {"heavy grain needs a rung further down", {2400, 1600}, 200, "JPEG"},
        {"a PNG is scaled by its reader", {2000, 1500}, 60, "PNG"},
    };
    ImageService images = makeService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source =
            save(photoLike(c.size.width(), c.size.height(), c.texture),
                 QStringLiteral("plain-%1x%2-%3.%4").arg(c.size.width()).arg(c.size.height()).arg(c.texture).arg(
                     QString::fromLatin1(c.format).toLower()),
                 c.format, 100);
        // A smaller source would be returned as it is, and comparing it with a re-encoded rung
        // would be meaningless.
        ASSERT_GT(sizeOf(source), ImageService::kMaximumUploadBytes);
        const QByteArray expected = plainLadder(source);
        ASSERT_FALSE(expected.isEmpty());
        const QString result = await(images.processImage(source));
        QFile written(result);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files byte by byte.
        EXPECT_TRUE(written.readAll() == expected);
        images.cleanupTempFile(result);
    }
}

TEST_F(ImageServiceTest, BmpBecomesJpegAndItsIntermediateGoesWhenCompressed) {
    ImageService images = makeService();
    const QString small = save(photoLike(300, 300, 8), "small.bmp", "BMP");
    const QString converted = await(images.processImage(small));
    EXPECT_EQ(QImageReader(converted).format(), QByteArray("jpeg"));
    EXPECT_EQ(temporaryFiles().size(), 1);

    // The strong grain keeps the converted JPEG above the limit, so this image passes through both
    // conversion and compression.
    const QString large = save(photoLike(3000, 2000, 200), "large.bmp", "BMP");
    const QString compressed = await(images.processImage(large));
    EXPECT_LE(sizeOf(compressed), ImageService::kMaximumUploadBytes);
    // Only the small conversion and the compressed file remain.
    EXPECT_EQ(temporaryFiles().size(), 2);
    // The BMP source is passed along with the two results on purpose: cleanup has to skip it, as
    // the last check shows.
    images.cleanupTempFiles({converted, compressed, small});
    EXPECT_TRUE(temporaryFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(small)) << "a file the service did not make is never touched";
}

TEST_F(ImageServiceTest, FailuresLeaveNoTemporaryFile) {
    ImageService images = makeService();
    // These four bytes open a JPEG, so the type check accepts the file. The filler takes it four
    // bytes over the limit, which forces compression, and the failure then comes from decoding.
    QByteArray broken("\xFF\xD8\xFF\xE0", 4);
    broken += QByteArray(ImageService::kMaximumUploadBytes, 'x');
    try {
        await(images.processImage(write("broken.jpg", broken)));
        ADD_FAILURE() << "a broken JPEG was compressed";
    } catch (const ProcessingException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("图片压缩失败：无法读取图片"));
    }
    try {
        // The BM signature passes the type check at only 102 bytes, so the failure comes from the
        // conversion. It arrives as a ValidationException, unlike the ProcessingException above.
        await(images.processImage(write("broken.bmp", QByteArray("BM") + QByteArray(100, 'x'))));
        ADD_FAILURE() << "a broken BMP was converted";
    } catch (const ValidationException& failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("无法读取该 BMP 图片，请确认文件未损坏"));
    }
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(ImageServiceTest, PicksOfferRecoveredImagesFirstWhereThePickerCanLoseThem) {
    picker->picks = {QStringLiteral("/pictures/new.png")};
    ImageService desktop = makeService(false);
    EXPECT_EQ(await(desktop.pickFromGallery()), std::optional<QString>(QStringLiteral("/pictures/new.png")));
    // A limit of 0 gives an empty list although the picker has a path to offer.
    EXPECT_TRUE(await(desktop.pickMultipleFromGallery(0)).isEmpty());
    EXPECT_TRUE(recovery->takeRecoveredFiles(3).isEmpty());

    picker->lost = {.empty = false, .files = {"/lost/a.png", "/lost/b.png", "/lost/a.png"}};
    ImageService mobile = makeService(true);
    // The counter is compared with its earlier value because the desktop service shares this
    // picker and has already opened it.
    const int openedBefore = picker->opened;
    // The repeated path is dropped and the order kept: a, b, a becomes a, b. The picker's own pick
    // is not mixed in.
    EXPECT_EQ(await(mobile.pickMultipleFromGallery(3)), (QStringList{"/lost/a.png", "/lost/b.png"}));
    EXPECT_EQ(picker->opened, openedBefore);
    // Recovered files are handed out once, so nothing is left after the pick that returned them.
    EXPECT_TRUE(recovery->takeRecoveredFiles(3).isEmpty());

    // The picker still holds a valid pick, yet the call has to throw: a recovery error is reported
    // instead of being passed over in favour of a new pick.
    picker->lost = {.empty = false, .error = QStringLiteral("photo_access_denied")};
    ImageService failing = makeService(true);
    try {
        await(failing.pickFromGallery());
        ADD_FAILURE() << "the recovery error was not reported";
    } catch (const CacheException& failure) {
        // The text shows the nesting: the pick's own message wraps the recovery exception, which
        // in turn carries the picker's error code.
        EXPECT_EQ(failure.message(),
                  QStringLiteral("选择图片失败: AppException: 恢复上次选择的图片失败: photo_access_denied"));
    }
}

}  // namespace
}  // namespace verdane::test
