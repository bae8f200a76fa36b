// The network-image loader: only the configured hosts, only images within
// the size limit, kept in its cache folder.
#include "core/network/media/network_image_cache.h"
#include "core/network/media/platform_network_image.h"

#include "core/error/platform_errors.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the image cache against a local HTTPS service and a temporary folder. Tests put generated
// PNGs or unsuitable bytes into the service's media state, build a cache whose configured origin
// is that service, and then compare the decoded size, the stored objects and the requests that
// arrived. The last test calls the fetcher's header parsing directly and needs no answer from the
// service.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class NetworkImageTest : public TestServiceTest {
protected:
    void host(const std::string& name, const QByteArray& bytes, const char* type = "image/png",
              const char* cacheControl = nullptr) {
        // The state is read, extended and written back, so a second call adds a file beside the
        // earlier ones instead of replacing them.
        Json media = service().state("media");
        if (!media.is_object()) {
            media = Json::object();
        }
        media[name] = {{"contentType", type}, {"base64", bytes.toBase64().toStdString()}};
        // Without a value the field is left out altogether, which differs from sending an empty
        // one.
        if (cacheControl) {
            media[name]["cacheControl"] = cacheControl;
        }
        service().setState("media", media);
    }

    std::unique_ptr<NetworkImageCache> cache(qint64 maximumBytes = 10 * 1024 * 1024) {
        // API and media share one origin here, and the port is part of it; a URL with another port
        // counts as a foreign host.
        const HttpsOrigin origin{QStringLiteral("127.0.0.1"), service().port()};
        NetworkImageCacheOptions options;
        options.folder = folder.path();
        options.fetch = {.config = ApiConfig(origin, origin), .maximumBytes = maximumBytes};
        return std::make_unique<NetworkImageCache>(std::move(options));
    }

    QString mediaUrl(const QString& name) { return service().url("/media/" + name); }
    int mediaRequests() {
        int n = 0;
        for (const RecordedRequest& request : service().requests()) {
            // The comparison yields a bool, which adds 1 for a media path and 0 for another one.
            n += request.path.startsWith(QStringLiteral("/media/"));
        }
        return n;
    }

    // The folder is deleted along with the fixture, after the cache a test holds as a local
    // variable.
    QTemporaryDir folder;
};

TEST_F(NetworkImageTest, LoadsAnImageOnceAndDecodesItAtTheAskedSize) {
    host("posters/a.png", pngOf(400, 200));
    auto images = cache();
    // Asking for a width of 100 scales 400x200 down to 100x50, keeping the proportions.
    const QImage image = await(platformNetworkImage(mediaUrl("posters/a.png"), 100).load(*images));
    EXPECT_EQ(image.size(), QSize(100, 50));
    // The full size comes back without a second request, so what is stored must be the original
    // bytes and not the reduced picture.
    const QImage again = await(platformNetworkImage(mediaUrl("posters/a.png")).load(*images));
    EXPECT_EQ(again.size(), QSize(400, 200));
    EXPECT_EQ(mediaRequests(), 1);
    EXPECT_EQ(images->objectCount(), 1);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);  // the file and the index
}

TEST_F(NetworkImageTest, NeverAsksAHostOutsideTheConfiguredOnes) {
    host("a.png", pngOf(4, 4));
    auto images = cache();
    // The same service under a name that is not configured, and plain http.
    for (const QString& url :
         {QStringLiteral("https://localhost:%1/media/a.png").arg(service().port()),
          QStringLiteral("http://127.0.0.1:%1/media/a.png").arg(service().port()),
          QStringLiteral("https://127.0.0.1:1/media/a.png"), QStringLiteral("file:///etc/passwd")}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_THROW(await(images->bytesFor(url)), FormatException);
    }
    // The exception alone could also follow a failed download; the empty list shows that the
    // service was not contacted.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(NetworkImageTest, RefusesAnswersThatAreNotImagesOrTooLarge) {
    host("page.html", "<html>not an image</html>", "text/html");
    host("big.png", QByteArray(4096, 'x'));
    // The limit of 1024 bytes lies below the 4096 bytes of big.png, while missing.png was never
    // hosted.
    auto images = cache(1024);
    EXPECT_THROW(await(images->bytesFor(mediaUrl("page.html"))), FormatException);
    EXPECT_THROW(await(images->bytesFor(mediaUrl("big.png"))), FormatException);
    EXPECT_THROW(await(images->bytesFor(mediaUrl("missing.png"))), FormatException);
    // A refused answer must leave no entry behind, or a later load could be served from it.
    EXPECT_EQ(images->objectCount(), 0);
    // A streamed answer of unknown length is cut at the limit as well.
    service().script({.path = "/media/streamed.png",
                      .body = QByteArray(4096, 'x'),
                      .contentType = "image/png",
                      .chunked = true,
                      .chunkSize = 512});
    // Two chunks of 512 bytes fill the limit exactly, and the third one exceeds it.
    EXPECT_THROW(await(images->bytesFor(mediaUrl("streamed.png"))), FormatException);
}

TEST_F(NetworkImageTest, ReadsTheValidityFromCacheControl) {
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    EXPECT_EQ(NetworkImageFetcher::validityOf(QStringLiteral("private, max-age=60"), now), now.addSecs(60));
    // no-store wins over max-age: the validity ends at the moment of fetching.
    EXPECT_EQ(NetworkImageFetcher::validityOf(QStringLiteral("max-age=60, no-store"), now), now);
    // With no header the validity is 604800 seconds, seven days.
    EXPECT_EQ(NetworkImageFetcher::validityOf(QString(), now), now.addSecs(604800));
    // The type is matched despite the leading space, the capitals and the parameter after the
    // semicolon.
    EXPECT_EQ(NetworkImageFetcher::extensionOf(QStringLiteral(" Image/JPEG; q=1")), QStringLiteral(".jpg"));
    EXPECT_EQ(NetworkImageFetcher::extensionOf(QStringLiteral("application/pdf")), QString());
}

}  // namespace
}  // namespace verdane::test
