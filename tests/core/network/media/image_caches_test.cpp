// Signed URLs and cached image files over the production chain, with the
// local test service as the media host and a real database in a temporary folder.
#include "core/database/app_database.h"
#include "core/database/database_connection.h"
#include "core/network/media/image_cache_service.h"
#include "core/network/media/image_file_cache_service.h"
#include "core/storage/storage_service.h"
#include "tests/support/file_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The eight bytes of the PNG signature and "cat" make 11, so the content is a PNG by its signature
// only.
const QByteArray kCat("\x89PNG\r\n\x1A\ncat", 11);

class ImageCachesTest : public FileServiceFixture {
protected:
    void SetUp() override {
        FileServiceFixture::SetUp();
        uploaded = await(files->uploadActionImage(file("cat.png", kCat))).objectName;
    }

    // Each call builds a new service over the same store. The callbacks read userId and now when
    // they are called, so a test can switch the user or move the clock under a live service. They
    // capture the fixture, which must outlive the service.
    std::unique_ptr<ImageCacheService> urls() {
        return std::make_unique<ImageCacheService>([this] { return userId; }, storage, files, MediaUrlPolicy(config),
                                                   [this] { return now; });
    }
    // Counts every matching request recorded so far, so tests compare running totals. Each match
    // adds 1, from a bool.
    int count(const char* method, const QString& pathPrefix) {
        int n = 0;
        for (const RecordedRequest& request : service().requests()) {
            n += request.method == QLatin1String(method) && request.path.startsWith(pathPrefix);
        }
        return n;
    }
    int urlLookups() { return count("GET", "/api/files/url"); }

    QString uploaded;
    std::optional<QString> userId = QStringLiteral("7");
    QDateTime now = QDateTime::currentDateTime();
};

TEST_F(ImageCachesTest, KeepsSignedUrlsPerUserInMemoryAndStoreUntilTheyExpire) {
    auto cache = urls();
    const QString url = await(cache->getImageUrl(uploaded));
    EXPECT_TRUE(config.isExpectedMediaUrl(url)) << url.toStdString();
    EXPECT_EQ(urlLookups(), 1);
    EXPECT_EQ(await(cache->getImageUrl(uploaded)), url);
    EXPECT_EQ(urlLookups(), 1);

    // A new service over the same store finds the stored URL.
    const QString key = QStringLiteral("image_url_user_7_") + uploaded;
    EXPECT_EQ(await(storage->get<QString>(key)), std::optional(url));
    // The time is stored under its own key, which carries the user as well.
    EXPECT_TRUE(await(storage->get<qint64>(QStringLiteral("image_url_user_7_timestamp_") + uploaded)).has_value());
    EXPECT_EQ(await(urls()->getImageUrl(uploaded)), url);
    EXPECT_EQ(urlLookups(), 1);

    // Another user never gets this user's URL.
    userId = QStringLiteral("8");
    // The same cache object is asked again, so the user must be looked up on each call and not
    // only at construction.
    await(cache->getImageUrl(uploaded));
    EXPECT_EQ(urlLookups(), 2);

    // Signed for an hour: past 55 minutes the stored URL goes and a new one is fetched.
    userId = QStringLiteral("7");
    // 3600 - 299 is 3301 seconds, one second past the 55 minutes (3300). The URL would still work
    // for 299 seconds, but it is given up early so that nobody receives one about to expire.
    now = now.addSecs(3600 - 299);
    // With a new service, the expiry check on the stored entry is what is tested, not the first
    // service's memory.
    auto later = urls();
    await(later->getImageUrl(uploaded));
    EXPECT_EQ(urlLookups(), 3);
}

TEST_F(ImageCachesTest, GivesNothingForUnknownNamesAndPreloadsOnlyWhatItFinds) {
    auto cache = urls();
    EXPECT_EQ(await(cache->getImageUrl(QString())), QString());
    EXPECT_EQ(await(cache->getImageUrl(QStringLiteral("actions/missing"))), QString());
    const QMap<QString, QString> found =
        await(cache->preloadImageUrls({uploaded, QStringLiteral("actions/missing"), QString()}));
    // Names without a URL are left out of the map, not mapped to an empty string.
    EXPECT_EQ(found.keys(), QStringList{uploaded});
    userId.reset();
    EXPECT_EQ(cache->cacheScope(), QStringLiteral("guest"));
}

TEST_F(ImageCachesTest, KeepsActionImagesAsFilesIndexedInTheDatabase) {
    auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath("verdane_app.db")));
    ImageFileCacheService images(database, files, QStringLiteral("7"), folder.filePath("verdane_images"));
    const std::optional<QString> path = await(images.getImageFile(uploaded));
    ASSERT_TRUE(path);
    QFile downloaded(*path);
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), kCat);
    downloaded.close();
    EXPECT_EQ(QFileInfo(*path).fileName(), ImageFileCacheService::fileNameFor(images.cacheKeyFor(uploaded)));
    EXPECT_EQ(images.cacheKeyFor(QStringLiteral("a/b")), QStringLiteral("user_7::a/b"));
    // Each ":" and "/" becomes "_", since neither can stand in a Windows file name. The database
    // row keeps the unchanged key.
    EXPECT_EQ(ImageFileCacheService::fileNameFor(QStringLiteral("user_7::a/b")), QStringLiteral("user_7__a_b"));

    const auto rows = await(database->select(database->imageCacheTable()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].imageName, images.cacheKeyFor(uploaded));
    EXPECT_EQ(rows[0].fileSize, kCat.size());
    EXPECT_EQ(rows[0].bucketType, QStringLiteral("actions"));

    // This total is the baseline: a cached read must leave it as it is, and fetching the removed
    // file again must add exactly one.
    const int downloads = count("GET", "/media/");
    EXPECT_EQ(await(images.getImageFile(uploaded)), path);
    EXPECT_EQ(count("GET", "/media/"), downloads);
    // A file that went missing is fetched again.
    QFile::remove(*path);
    // This lookup only reports files that are present. It downloads nothing, so the one extra
    // request counted below belongs to getImageFile.
    EXPECT_EQ(await(images.getExistingImageFiles({uploaded})).size(), 0);
    EXPECT_EQ(await(images.getImageFile(uploaded)), path);
    EXPECT_EQ(count("GET", "/media/"), downloads + 1);

    // The repeated name gives one entry, and the missing and empty names give none.
    const QMap<QString, QString> existing =
        await(images.getExistingImageFiles({uploaded, QStringLiteral("actions/missing"), uploaded, QString()}));
    EXPECT_EQ(existing, (QMap<QString, QString>{{uploaded, *path}}));
    EXPECT_EQ(await(images.getImageFile(QStringLiteral("actions/missing"))), std::nullopt);
    // Fetching again reused the existing row, and the missing image left none behind.
    EXPECT_EQ(await(database->select(database->imageCacheTable())).size(), 1u);
}

}  // namespace
}  // namespace verdane::test
