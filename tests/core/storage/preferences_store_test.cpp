/*
 * Checks a key-value store that keeps typed values in one JSON file. Most tests change values
 * through one store and then look at the file directly or open a second store on the same path, so
 * that values held in memory cannot hide a lost write. Changes are asynchronous and count as done
 * once their task, or written(), has been awaited. The remaining tests cover failing writes and
 * files with unexpected content.
 */
#include "core/storage/preferences_store.h"

#include "core/error/platform_errors.h"
#include "core/json/json.h"
#include "tests/core/storage/full_filesystem.h"
#include "tests/support/async.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class PreferencesStoreTest : public ::testing::Test {
protected:
    // The prefs folder does not exist at first, so the store has to create it on the first write.
    QString path() const { return QDir(dir_.path()).filePath(QStringLiteral("prefs/shared_preferences.json")); }
    std::shared_ptr<PreferencesStore> open() { return await(PreferencesStore::open(path())); }
    Json onDisk() const {
        QFile file(path());
        // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        return *json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    void writeRaw(const QByteArray& bytes) {
        // No store has run yet at this point, so the folder has to be made here.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir dir_;
};

TEST_F(PreferencesStoreTest, EveryTypeSurvivesReopenWithItsJsonType) {
    auto store = open();
    await(store->setBool(QStringLiteral("b"), true));
    // 2^53 + 1, which a double cannot hold; a detour through one would give back a number ending
    // in 992.
    await(store->setInt(QStringLiteral("i"), 9007199254740993LL));
    await(store->setDouble(QStringLiteral("d"), 3.0));
    await(store->setString(QStringLiteral("s"), QStringLiteral("中文 text")));
    await(store->setStringList(QStringLiteral("l"), {QStringLiteral("a"), QStringLiteral("")}));

    const Json disk = onDisk();
    EXPECT_TRUE(disk["b"].is_boolean());
    EXPECT_TRUE(disk["i"].is_number_integer());
    EXPECT_TRUE(disk["d"].is_number_float());
    // Written as "3" it would come back as an integer, and getDouble refuses integers.
    EXPECT_EQ(disk["d"].dump(), "3.0");

    auto reopened = open();
    EXPECT_EQ(reopened->getBool(QStringLiteral("b")), true);
    EXPECT_EQ(reopened->getInt(QStringLiteral("i")), 9007199254740993LL);
    EXPECT_EQ(reopened->getDouble(QStringLiteral("d")), 3.0);
    EXPECT_EQ(reopened->getString(QStringLiteral("s")), QStringLiteral("中文 text"));
    EXPECT_EQ(reopened->getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("a"), QStringLiteral("")}));
    EXPECT_EQ(reopened->keys().size(), 5);
}

TEST_F(PreferencesStoreTest, ReaderOfAnotherTypeFailsInsteadOfConverting) {
    auto store = open();
    await(store->setString(QStringLiteral("k"), QStringLiteral("12")));
    await(store->setInt(QStringLiteral("n"), 2));
    // Neither the text "12" is parsed nor the integer 2 widened; a wrong type throws, while an
    // absent key below gives an empty optional.
    EXPECT_THROW(store->getInt(QStringLiteral("k")), StateError);
    EXPECT_THROW(store->getDouble(QStringLiteral("n")), StateError);
    EXPECT_THROW(store->getStringList(QStringLiteral("k")), StateError);
    EXPECT_EQ(store->getInt(QStringLiteral("absent")), std::nullopt);
}

TEST_F(PreferencesStoreTest, WriteIsOnDiskWhenItCompletes) {
    auto store = open();
    await(store->setString(QStringLiteral("language_code"), QStringLiteral("zh")));
    EXPECT_EQ(onDisk()["language_code"], "zh");
    await(store->remove(QStringLiteral("language_code")));
    EXPECT_FALSE(onDisk().contains("language_code"));
    EXPECT_FALSE(store->containsKey(QStringLiteral("language_code")));
}

TEST_F(PreferencesStoreTest, WritesIssuedBackToBackLandInOrder) {
    auto store = open();
    std::vector<QCoro::Task<>> pending;
    for (int i = 0; i < 50; ++i) {
        // All 100 changes are issued before the first is awaited. If an older one landed last, a
        // number below 49 would remain.
        pending.push_back(store->setInt(QStringLiteral("counter"), i));
        pending.push_back(store->setString(QStringLiteral("text"), QString::number(i)));
    }
    for (auto& task : pending) {
        await(std::move(task));
    }
    auto reopened = open();
    EXPECT_EQ(reopened->getInt(QStringLiteral("counter")), 49);
    EXPECT_EQ(reopened->getString(QStringLiteral("text")), QStringLiteral("49"));
}

TEST_F(PreferencesStoreTest, WrittenWaitsForChangesNobodyAwaited) {
    auto store = open();
    for (int i = 0; i < 50; ++i) {
        // The tasks are dropped here, so written() below is the only thing that waits for them.
        store->setInt(QStringLiteral("counter"), i).then([] {});
    }
    await(store->written());
    EXPECT_EQ(onDisk()["counter"], 49);
    EXPECT_EQ(open()->getInt(QStringLiteral("counter")), 49);
}

TEST_F(PreferencesStoreTest, FailedWriteIsReported) {
    QFile blocker(QDir(dir_.path()).filePath(QStringLiteral("prefs")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
    blocker.close();
    // Opening succeeds although the folder cannot be created; the error appears with the first
    // write.
    auto store = open();
    EXPECT_THROW(await(store->setBool(QStringLiteral("k"), true)), StateError);
}

// A small file on a full disk used to be renamed over the good one empty, and
// the next start could not open the preferences.
TEST_F(PreferencesStoreTest, WriteOnAFullDiskFailsAndTheStoreStillOpensWithTheOldValues) {
    test::FullFilesystem disk;
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    const QString file = disk.filePath(QStringLiteral("support/shared_preferences.json"));
    auto store = await(PreferencesStore::open(file));
    await(store->setString(QStringLiteral("language_code"), QStringLiteral("zh")));
    // The good file is already stored, so only the changes that follow meet the full disk.
    disk.fill();
    EXPECT_THROW(await(store->setString(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19"))),
                 StateError);
    // Removing a key makes the content smaller, yet it fails too: the new file needs space while
    // the old one is still there.
    EXPECT_THROW(await(store->remove(QStringLiteral("language_code"))), StateError);
    disk.release();
    auto reopened = await(PreferencesStore::open(file));
    // Neither failed change may show up: the new key is absent and the removed one is still
    // present.
    EXPECT_EQ(reopened->keys(), QStringList{QStringLiteral("language_code")});
    EXPECT_EQ(reopened->getString(QStringLiteral("language_code")), QStringLiteral("zh"));
    // Uses the store that saw both failures, which must be able to write again once there is
    // space.
    await(store->setBool(QStringLiteral("app_elegant_motion_enabled"), false));
    EXPECT_EQ(await(PreferencesStore::open(file))->getBool(QStringLiteral("app_elegant_motion_enabled")), false);
}

TEST_F(PreferencesStoreTest, FileThatIsNotAnObjectFailsToOpen) {
    // An array, an object cut off in the middle and a bare string. Opening throws instead of
    // starting with an empty store.
    for (const QByteArray& bytes : {QByteArray("[1,2]"), QByteArray("{\"a\":"), QByteArray("\"text\"")}) {
        writeRaw(bytes);
        EXPECT_THROW(open(), FormatException) << bytes.constData();
    }
}

TEST_F(PreferencesStoreTest, UnknownJsonTypesAreSkippedOnLoad) {
    // The object, the list with a number in it and the null match no type the store has. They are
    // left out without failing the open, and the entries around them still load.
    writeRaw(R"({"keep":"v","map":{"a":1},"mixed":["a",1],"none":null,"n":1.5})");
    auto store = open();
    EXPECT_EQ(store->keys(), (QStringList{QStringLiteral("keep"), QStringLiteral("n")}));
}

}  // namespace
}  // namespace verdane
