// The AI-analysis flags over a real database file and a real preferences
// file: which account's rows and keys an action maps to, unread flags, and a
// failing database, and marking an analysis read.
#include "core/database/app_database.h"
#include "core/error/app_exceptions.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "features/verdane/infrastructure/ai_analysis_service_impl.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace verdane::test {
namespace {

// Each test gets its own temporary folder with a database file for analysis rows and a preferences
// file for unread flags. Tests put rows and flags in directly, then ask a service built for one
// account, so a wrong row id or key shows as a wrong answer. SetUp must have run before a service
// is made, because the services share the fixture's database and storage. TearDown closes the
// database even after the test that already closed it, so a second close has to be harmless.
class AiAnalysisServiceImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath("verdane_app.db")));
        storage = std::make_shared<SharedPreferencesStorageService>(
            await(PreferencesStore::open(folder.filePath("prefs.json"))));
    }
    void TearDown() override { database->close(); }

    AiAnalysisServiceImpl serviceFor(QString userId) {
        return AiAnalysisServiceImpl(database, storage, std::move(userId));
    }
    // The scoped id is stored as given, owner and "::single_" included, so a test can also store a
    // row that the service must not find.
    void storeAnalysis(const QString& scopedId, qint64 analysisId) {
        await(database->insert(database->actionLlmAnalysesMapTable(),
                               ActionLlmAnalysesMapTableCompanion::insert(scopedId, analysisId)));
    }

    // Declared first so that it is destroyed last, after the fixture has released the database and
    // storage whose files lie in it.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StorageService> storage;
};

TEST_F(AiAnalysisServiceImplTest, EachAccountReadsOnlyItsOwnRowsAndFlags) {
    storeAnalysis(QStringLiteral("user_7::single_a1"), 1);
    storeAnalysis(QStringLiteral("guest::single_a2"), 2);
    // A link without the "single_" part is not where the analysis cache writes.
    storeAnalysis(QStringLiteral("user_9::a1"), 3);
    await(storage->set(QStringLiteral("ai_analysis_unread_user_7::a1"), true));

    struct Case {
        QString userId;
        QString action;
        QString key;
        bool hasAnalysis;
        bool unread;
    };
    // For user 7 and a1 the row is "user_7::single_a1" but the flag key is
    // "ai_analysis_unread_user_7::a1", without "single_". An empty user id leads to the same guest
    // row and key as "guest".
    const QList<Case> cases = {
        {"7", "a1", "ai_analysis_unread_user_7::a1", true, true},
        {"guest", "a1", "ai_analysis_unread_guest::a1", false, false},
        {"", "a1", "ai_analysis_unread_guest::a1", false, false},
        {"", "a2", "ai_analysis_unread_guest::a2", true, false},
        {"guest", "a2", "ai_analysis_unread_guest::a2", true, false},
        {"8", "a1", "ai_analysis_unread_user_8::a1", false, false},
        // A user id that merely starts like another one is still another account.
        {"77", "a1", "ai_analysis_unread_user_77::a1", false, false},
        {"9", "a1", "ai_analysis_unread_user_9::a1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.userId + QLatin1Char('/') + c.action).toStdString());
        const auto service = serviceFor(c.userId);
        EXPECT_EQ(service.unreadKey(c.action), c.key);
        EXPECT_EQ(await(service.hasAnalysis(c.action)), c.hasAnalysis);
        EXPECT_EQ(await(service.isUnread(c.action)), c.unread);
    }
}

TEST_F(AiAnalysisServiceImplTest, AStoredFalseIsReadAndAForeignValueFails) {
    const auto service = serviceFor(QStringLiteral("7"));
    await(storage->set(service.unreadKey(QStringLiteral("a1")), false));
    EXPECT_FALSE(await(service.isUnread(QStringLiteral("a1"))));

    // Text where a bool belongs has to surface as an error; it must not pass for a flag that is
    // merely not set.
    await(storage->set(service.unreadKey(QStringLiteral("a3")), QStringLiteral("yes")));
    EXPECT_THROW(await(service.isUnread(QStringLiteral("a3"))), CacheException);
}

TEST_F(AiAnalysisServiceImplTest, MarkingReadClearsOnlyThisAccountsFlag) {
    await(storage->set(QStringLiteral("ai_analysis_unread_user_7::a1"), true));
    await(storage->set(QStringLiteral("ai_analysis_unread_guest::a1"), true));
    await(serviceFor(QStringLiteral("7")).markAsRead(QStringLiteral("a1")));
    // Marking as read overwrites the flag with false and keeps the key; a removed key would not
    // read back as a stored false.
    EXPECT_EQ(await(storage->get<bool>(QStringLiteral("ai_analysis_unread_user_7::a1"))), std::optional<bool>(false));
    EXPECT_FALSE(await(serviceFor(QStringLiteral("7")).isUnread(QStringLiteral("a1"))));
    EXPECT_TRUE(await(serviceFor(QString()).isUnread(QStringLiteral("a1"))));
}

TEST_F(AiAnalysisServiceImplTest, AFailingDatabaseAnswersNoAnalysis) {
    storeAnalysis(QStringLiteral("user_7::single_a1"), 1);
    const auto service = serviceFor(QStringLiteral("7"));
    // Shows that the row is found while the database is open, so the later false comes from the
    // failed query and not from a missing row.
    ASSERT_TRUE(await(service.hasAnalysis(QStringLiteral("a1"))));
    database->close();
    EXPECT_FALSE(await(service.hasAnalysis(QStringLiteral("a1"))));
}

}  // namespace
}  // namespace verdane::test
