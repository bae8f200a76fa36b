// Report images against the test service: the cache under hashed names, the
// checks of what arrives, and the trimming of an account's folder.
#include "features/course_services/infrastructure/course_summary_image_store.h"

#include "core/error/platform_errors.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "features/course_services/domain/course_summary_rules.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace verdane::test {
namespace {

// Drives the image store through read() and checks three things against each other: the bytes it
// returns, the files in its folder and the requests the test service recorded. SetUp opens the app
// signed in as u1 first, because the store is built on the HTTP client and base address of that
// app. Each test has its own temporary root, so a file cached by one test cannot answer a read in
// another.
const QString kImagePath = QStringLiteral("/api/course-summaries/cs-1/images/img-1");

class CourseSummaryImageStoreTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        const std::shared_ptr<ApiClient> client = container().read(apiClientProvider);
        store = std::make_unique<CourseSummaryImageStore>(UserApi(client->httpClient(), QStringLiteral("u1")),
                                                          client->httpClient()->options().baseUrl, root.path());
    }
    QByteArray read(const QString& imageId = QStringLiteral("img-1")) {
        return await(store->read(QStringLiteral("cs-1"), imageId, nullptr));
    }
    void answerImage(QByteArray body, QByteArray type) {
        service().script({.path = kImagePath, .times = 1, .body = std::move(body), .contentType = std::move(type)});
    }

    // Declared before the store, so it is destroyed after it: the directory is removed only once
    // the store is gone.
    QTemporaryDir root;
    std::unique_ptr<CourseSummaryImageStore> store;
};

TEST_F(CourseSummaryImageStoreTest, ACachedImageSendsNothing) {
    const QByteArray first = read();
    EXPECT_TRUE(first.startsWith("\x89PNG"));
    EXPECT_TRUE(QFile::exists(store->filePath(QStringLiteral("cs-1"), QStringLiteral("img-1"))));
    EXPECT_TRUE(store->filePath(QStringLiteral("cs-1"), QStringLiteral("img-1"))
                    .endsWith(summaryPairHash(QStringLiteral("cs-1"), QStringLiteral("img-1"))));
    const QList<RecordedRequest> sent = service().requests(QStringLiteral("GET"), kImagePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("Accept"), QByteArray("image/*"));
    // The same bytes come back while the request count stays at one, so the second read was
    // answered from the file.
    EXPECT_EQ(read(), first);
    EXPECT_EQ(service().requests(QStringLiteral("GET"), kImagePath).size(), 1);
}

TEST_F(CourseSummaryImageStoreTest, RefusedBodiesAreNotCached) {
    struct Case {
        QByteArray type;
        QByteArray body;
    };
    // An image type in capitals with a body that has no image signature, a type that is not an
    // image, and an image type with nothing in the body: each must fail the same way.
    const Case cases[] = {{"IMAGE/PNG", "x"}, {"text/html", "<html>"}, {"image/png", ""}};
    for (const Case& c : cases) {
        answerImage(c.body, c.type);
        try {
            read();
            ADD_FAILURE() << c.type.constData();
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), QStringLiteral("图片无法显示"));
        }
        // A file left here would also spoil the later rounds, since a cached image is returned
        // without a request and the next scripted answer would never be read.
        EXPECT_FALSE(QFile::exists(store->filePath(QStringLiteral("cs-1"), QStringLiteral("img-1"))));
    }
    // A parameter after the type does not matter, and eight bytes that merely begin with the PNG
    // signature are enough: the store does not decode the picture.
    answerImage("\x89PNG....", "image/png;q=1");
    EXPECT_EQ(read(), QByteArray("\x89PNG...."));
}

TEST_F(CourseSummaryImageStoreTest, AGuestSendsNothing) {
    const std::shared_ptr<ApiClient> client = container().read(apiClientProvider);
    CourseSummaryImageStore guest(UserApi(client->httpClient(), QStringLiteral("guest")), QString(), root.path());
    EXPECT_THROW(await(guest.read(QStringLiteral("cs-1"), QStringLiteral("img-1"), nullptr)), UserApiException);
    // The exception alone would not show that nothing was sent, so the recorded requests are
    // checked as well.
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), kImagePath).isEmpty());
}

TEST_F(CourseSummaryImageStoreTest, AFullFolderLosesItsOldestFiles) {
    // QFile does not create missing directories, and nothing has been read yet that could have
    // made the folder.
    QDir().mkpath(store->folder());
    const QByteArray chunk(40 * 1024 * 1024, 'x');
    for (const char* name : {"a-oldest", "b-older"}) {
        QFile file(QDir(store->folder()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(chunk);
        file.close();
    }
    QFile older(QDir(store->folder()).filePath("a-oldest"));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    // The two files are written moments apart, so the age is set by hand to one second after the
    // epoch. It comes after the writing, which would move the time forward again.
    older.setFileTime(QDateTime::fromMSecsSinceEpoch(1000), QFileDevice::FileModificationTime);
    older.close();
    // 80 MiB stored, then a 6 MiB image and 25 MiB more: the next image brings the folder above 100 MiB.
    answerImage(QByteArray("\x89PNG") + QByteArray(6 * 1024 * 1024, 'p'), "image/png");
    read();
    // Written straight to the folder, past the store, so the total can exceed the limit without
    // any trimming until the next read.
    QFile big(QDir(store->folder()).filePath("c-big"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(25 * 1024 * 1024, 'y'));
    big.close();
    service().script({.path = QStringLiteral("/api/course-summaries/cs-1/images/img-2"), .times = 1,
                      .body = QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(2 * 1024 * 1024, 'j'), .contentType = "image/jpeg"});
    // The folder holds 80 + 6 + 25 = 111 MiB before this read and 113 with the new 2 MiB image.
    // Dropping a-oldest alone leaves 73, so b-older has to survive.
    read(QStringLiteral("img-2"));
    EXPECT_FALSE(QFile::exists(QDir(store->folder()).filePath("a-oldest"))) << "the oldest file went first";
    EXPECT_TRUE(QFile::exists(QDir(store->folder()).filePath("b-older")));
    EXPECT_TRUE(QFile::exists(store->filePath(QStringLiteral("cs-1"), QStringLiteral("img-2"))));
}

}  // namespace
}  // namespace verdane::test
