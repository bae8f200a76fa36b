/*
 * Fills a small filesystem under an open AppDatabase and checks how a write that runs out of space
 * is reported. The insert fails inside a transaction, and its exception is kept so that its type,
 * its own text and the localized sentences can be checked one after another. Once space is
 * released, the same connection must show no trace of the row and accept the same insert.
 */
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/messages/feature_error.h"
#include "tests/core/storage/full_filesystem.h"
#include "tests/support/async.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace verdane {
namespace {

using test::await;

// SQLite's own "database or disk is full" reached pages in English; the
// failure now reads as the app's sentence, in the language of the page.
TEST(DatabaseOnAFullDisk, AWriteIsRefusedWithTheDiskSpaceSentenceAndNothingOfItStays) {
    test::FullFilesystem disk(1024 * 1024);
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    auto db = std::make_shared<AppDatabase>(DatabaseConnection::atPath(disk.filePath(QStringLiteral("verdane_app.db"))));
    await(db->customStatement(QStringLiteral("CREATE TABLE drafts(body BLOB)")));
    disk.fill();
    std::exception_ptr failure;
    try {
        await(db->transaction([](DatabaseSession& session) {
            // About 300 kB, too much for the filled disk but well within the 1 MiB filesystem, so
            // the identical insert can succeed after the release.
            session.customStatement(QStringLiteral("INSERT INTO drafts VALUES (randomblob(300000))"));
        }));
    } catch (const SqliteException&) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the write was not refused";
    try {
        std::rethrow_exception(failure);
    } catch (const DiskFullException& e) {
        // SQLite's extended result codes carry the primary code in their low byte, so the mask
        // accepts any variant of SQLITE_FULL.
        EXPECT_EQ(e.code() & 0xff, SQLITE_FULL);
        EXPECT_EQ(e.message(), QStringLiteral("无法保存，请检查磁盘空间后重试。"));
        EXPECT_EQ(errorText(e), e.message());
    } catch (const SqliteException& e) {
        ADD_FAILURE() << "not read as a full disk: " << e.toString().toStdString();
    }
    const struct {
        AppLocalizations texts;
        const char* expected;
    } languages[] = {
        {test::simplified(), "无法保存，请检查磁盘空间后重试。"},
        {test::traditional(), "無法儲存，請檢查磁碟空間後重試。"},
        {test::english(), "Could not save. Please check the free disk space and try again."},
    };
    for (const auto& language : languages) {
        EXPECT_EQ(featureError(language.texts, failure), QString::fromUtf8(language.expected));
        // Pages that keep the failure's text form show the same.
        EXPECT_EQ(featureError(language.texts, errorText(failure)), QString::fromUtf8(language.expected));
    }

    // From here the table must be readable and still empty, which shows that the failed
    // transaction was rolled back.
    disk.release();
    EXPECT_EQ(std::get<qint64>(await(db->customSelect(QStringLiteral("SELECT count(*) FROM drafts"))).rows[0][0]), 0);
    await(db->customStatement(QStringLiteral("INSERT INTO drafts VALUES (randomblob(300000))")));
    db->close();
}

}  // namespace
}  // namespace verdane
