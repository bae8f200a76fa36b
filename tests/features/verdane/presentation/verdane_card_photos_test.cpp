// The home list gives each card the photo of its action even when the file is
// not on this device yet: an action synced from this device keeps showing its
// photo, and one made on another device shows it without the detail being
// opened first.
#include "core/network/api/api_client_providers.h"
#include "core/network/api/network_availability.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/verdane/presentation/pages/verdane_card_prefetch.h"
#include "tests/features/verdane/presentation/verdane_page_fixture.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class VerdaneCardPhotosTest : public VerdanePageTest {
protected:
    // A photo uploaded by another device of the account: its object name.
    QString uploadedElsewhere(const QString& file) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(200, 60, 60));
        const QString path = pictures_.filePath(file);
        EXPECT_TRUE(image.save(path));
        const QString name = await(container->read(fileApiServiceProvider)->uploadActionImage(path)).objectName;
        EXPECT_FALSE(name.isEmpty());
        return name;
    }
    void seedActionWithPhoto(const QString& id, const QString& objectName) {
        Json actions = service().state(QStringLiteral("actions"));
        actions["u1"][json::toStd(id)] = wireAction(id, 1, Json{{"imageNames", Json::array({json::toStd(objectName)})}});
        service().setState(QStringLiteral("actions"), actions);
    }
    QStringList givenFiles(VerdanePage* page, const QString& id) const {
        return page->prefetch()->localImages().value(id);
    }
    int urlRequests() const { return int(service().requests("GET", "/api/files/url").size()); }

    QTemporaryDir pictures_;
};

TEST_F(VerdaneCardPhotosTest, ThePhotoOfAnActionMadeElsewhereReachesItsCardWithoutTheDetail) {
    openContainer();
    seedActionWithPhoto(QStringLiteral("a-photo"), uploadedElsewhere(QStringLiteral("walk.png")));
    VerdanePage* page = showPage();
    settle();
    ASSERT_TRUE(spinUntil([&] { return !givenFiles(page, QStringLiteral("a-photo")).isEmpty(); }))
        << "url requests " << urlRequests();
    const QString file = givenFiles(page, QStringLiteral("a-photo")).first();
    EXPECT_TRUE(QImage(file).size() == QSize(64, 48)) << file.toStdString();
}

// What the photo downloads of the prefetch met: the names asked for and the
// answers to give.
struct PhotoSource {
    bool online = true;
    // Set: the service goes away while this download runs.
    QString dropsTheNetwork;
    QMap<QString, QString> files;
    QStringList asked;
};

QCoro::Task<std::optional<QString>> photoFrom(std::shared_ptr<PhotoSource> source, QString name) {
    source->asked.append(name);
    if (name == source->dropsTheNetwork) {
        source->online = false;
    }
    const auto found = source->files.constFind(name);
    co_return found == source->files.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<QMap<QString, QString>> noFilesOnThisDevice(QStringList) { co_return QMap<QString, QString>{}; }

TEST(VerdaneCardPrefetchPhotosTest, FirstPhotosAreFetchedOnlyOnlineAndAFailureIsNotRepeated) {
    auto source = std::make_shared<PhotoSource>();
    source->files = {{QStringLiteral("n-a"), QStringLiteral("/cache/a.png")}};
    int rebuilds = 0;
    VerdaneCardPrefetch prefetch({.existingImageFiles = noFilesOnThisDevice,
                                  .imageFile = [source](QString name) { return photoFrom(source, std::move(name)); },
                                  .online = [source] { return source->online; }},
                                 {.rebuild = [&] { ++rebuilds; }});
    const auto action = [](const char* id, QStringList names) {
        domain::ActionEntity entity;
        entity.id = QString::fromLatin1(id);
        entity.imageNames = std::move(names);
        return entity;
    };
    const QList<domain::ActionEntity> actions{
        action("a", {QStringLiteral("n-a"), QStringLiteral("n-a2")}),
        action("b", {QStringLiteral("n-b")}),
        action("c", {}),
    };
    const auto run = [&] {
        prefetch.resetSignature();
        prefetch.schedule(actions);
        ASSERT_TRUE(spinUntil([&] { return !prefetch.inFlight(); }));
    };

    source->online = false;
    run();
    EXPECT_TRUE(source->asked.isEmpty()) << "nothing is asked for offline";
    EXPECT_TRUE(prefetch.localImages().value(QStringLiteral("a")).isEmpty());

    source->online = true;
    run();
    // Only the first photo of each action; "b" has none on the service.
    EXPECT_EQ(source->asked, (QStringList{QStringLiteral("n-a"), QStringLiteral("n-b")}));
    EXPECT_EQ(prefetch.localImages().value(QStringLiteral("a")), QStringList{QStringLiteral("/cache/a.png")});
    EXPECT_TRUE(prefetch.localImages().value(QStringLiteral("b")).isEmpty());
    EXPECT_GT(rebuilds, 0);

    // Neither a fetched photo nor one the service refused is asked for again.
    run();
    EXPECT_EQ(source->asked.size(), 2);
    // Until the action may have changed its photos.
    prefetch.forget(actions[1]);
    run();
    EXPECT_EQ(source->asked.size(), 3);

    // A download that failed because the service went away is tried again later.
    prefetch.forget(actions[1]);
    source->dropsTheNetwork = QStringLiteral("n-b");
    run();
    EXPECT_EQ(source->asked.size(), 4);
    source->online = true;
    source->dropsTheNetwork.clear();
    run();
    EXPECT_EQ(source->asked.size(), 5);
}

}  // namespace
}  // namespace verdane::test
