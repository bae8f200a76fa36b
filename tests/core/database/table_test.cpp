/*
 * Runs the app's tables against real SQLite files in a temporary directory and compares what was
 * written with what is read back. Writes go through companions, which name only some of the
 * fields, or through values keyed by SQL column name; reads come back as row entities, as raw SQL
 * results or straight from the file through RawFile. Database calls are asynchronous, so each goes
 * through await, which also brings a failed call's exception back to the test. The database tests
 * share a fixture that gives each of them a new, empty file. The last two tests need no database
 * and check how rows turn into JSON, printable text, column maps and hashes.
 */
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/platform/local_time.h"
#include "tests/core/database/raw_file.h"
#include "tests/support/async.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

using test::await;
using test::RawFile;

// The count is in UTF-16 units, because a QString is a sequence of QChar and each one is a single
// unit. units(255) therefore has size 255 even when every character takes three bytes in UTF-8.
QString units(int count, QChar c = QLatin1Char('x')) { return QString(count, c); }
// Filler of the right length only: it has no dashes or hex digits, so it suits columns where just
// the length matters. Two calls with the same length return equal ids.
QString uuid(int length = 36) { return units(length, QLatin1Char('u')); }

// googletest builds a new fixture for every test, so no rows carry over from one test to the next.
class TableTest : public ::testing::Test {
protected:
    // Gives the same path on each call, so a test can open the fixture's file a second time
    // through RawFile.
    QString path() const { return dir.filePath(QStringLiteral("verdane_app.db")); }
    // Must stay declared before db. Members are initialised in order and db's initialiser calls
    // path(), which reads dir; destruction runs in reverse, so the database is gone before the
    // directory is deleted.
    QTemporaryDir dir;
    AppDatabase db{DatabaseConnection::atPath(path())};
};

// One write and its expected outcome. The write gets the database for its table objects and the
// session to write through, so a case can target any table.
struct LimitCase {
    const char* name;
    std::function<void(AppDatabase&, DatabaseSession&)> write;
    QString failedField;  // empty: the write is accepted
};

// Most limits are tested on both sides of the boundary, such as 255 accepted and 256 refused. A
// limit that moves by one in either direction then fails a named case.
TEST_F(TableTest, LengthLimitsAreEnforcedBeforeTheWrite) {
    auto action = [](QString title) {
        // Fills the required fields with short valid values, so that only the title can break a
        // limit.
        return ActionsTableCompanion::insert("a", std::move(title), ActionType::neutral, "u");
    };
    // Builds a valid action and lets the setter change one field. The setter is a generic lambda
    // because it takes the companion by reference, and the changed copy is returned.
    auto actionWith = [&](auto set) {
        auto c = action("t");
        set(c);
        return c;
    };
    auto image = [](QString name, QString path) {
        return ImageCacheTableCompanion::insert(std::move(name), std::move(path));
    };
    // Each case breaks at most one rule, so the reported field is unambiguous. The case with 200
    // Chinese characters takes 600 bytes in UTF-8 and still fits a limit of 255, which shows that
    // the limit does not count bytes.
    const LimitCase cases[] = {
        {"title 255", [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.actionsTable(), action(units(255))); }, {}},
        {"title 256", [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.actionsTable(), action(units(256))); },
         "title"},
        {"title of 200 Chinese characters",
         [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.actionsTable(), action(units(200, QChar(0x884C)))); },
         {}},
        {"plugin name 100",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.actionsTable(), actionWith([](auto& c) { c.pluginName = OptText(units(100)); }));
         },
         {}},
        {"plugin name 101",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.actionsTable(), actionWith([](auto& c) { c.pluginName = OptText(units(101)); }));
         },
         "pluginName"},
        {"seed partner 256",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.actionsTable(), actionWith([](auto& c) { c.seedPartner = OptText(units(256)); }));
         },
         "seedPartner"},
        {"commitment content 256",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.commitmentsTable(), CommitmentsTableCompanion::insert("c", units(256), "u"));
         },
         "content"},
        {"image name 256",
         [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.imageCacheTable(), image(units(256), "p")); },
         "imageName"},
        {"local path 500",
         [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.imageCacheTable(), image("i", units(500))); },
         {}},
        {"local path 501",
         [&](AppDatabase& d, DatabaseSession& s) { s.insert(d.imageCacheTable(), image("i", units(501))); },
         "localPath"},
        {"original url 1000",
         [&](AppDatabase& d, DatabaseSession& s) {
             auto c = image("i", "p");
             c.originalUrl = OptText(units(1000));
             s.insert(d.imageCacheTable(), c);
         },
         {}},
        {"original url 1001",
         [&](AppDatabase& d, DatabaseSession& s) {
             auto c = image("i", "p");
             c.originalUrl = OptText(units(1001));
             s.insert(d.imageCacheTable(), c);
         },
         "originalUrl"},
        {"bucket type 51",
         [&](AppDatabase& d, DatabaseSession& s) {
             auto c = image("i", "p");
             c.bucketType = units(51);
             s.insert(d.imageCacheTable(), c);
         },
         "bucketType"},
        {"model name 100",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.actionLlmAnalysesTable(),
                      ActionLlmAnalysesTableCompanion::insert("s", "", "r", units(100), 0, 0));
         },
         {}},
        {"model name 101",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.actionLlmAnalysesTable(),
                      ActionLlmAnalysesTableCompanion::insert("s", "", "r", units(101), 0, 0));
         },
         "modelName"},
        {"seed name 256",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.seedsTable(), SeedsTableCompanion::insert(units(256), "f"));
         },
         "name"},
        {"user id 35",
         [&](AppDatabase& d, DatabaseSession& s) {
             // Values given through schema() use the SQL name user_id, while the failure is
             // expected under the field name userId. The three user id cases, 35, 36 and 37, pin
             // an exact length rather than a maximum.
             s.insert(d.usersTable(),
                      UsersTable::schema().values({{"user_id", uuid(35)}, {"phone_number", "1"}, {"password", "p"}}));
         },
         "userId"},
        {"user id 36",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.usersTable(),
                      UsersTable::schema().values({{"user_id", uuid(36)}, {"phone_number", "1"}, {"password", "p"}}));
         },
         {}},
        {"user id 37",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.usersTable(),
                      UsersTable::schema().values({{"user_id", uuid(37)}, {"phone_number", "1"}, {"password", "p"}}));
         },
         "userId"},
        {"custom seed id 35",
         [&](AppDatabase& d, DatabaseSession& s) {
             // goal_id is a valid 36 units here, which leaves custom_seed_id as the only value
             // that can be refused.
             s.insert(d.goalCustomSeedsTable(),
                      GoalCustomSeedsTable::schema().values({{"goal_id", uuid()}, {"custom_seed_id", uuid(35)}}));
         },
         "customSeedId"},
        {"custom seed id 36",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.goalCustomSeedsTable(),
                      GoalCustomSeedsTable::schema().values({{"goal_id", uuid()}, {"custom_seed_id", uuid(36)}}));
         },
         {}},
        {"credits change type 51",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.creditsLogsTable(), CreditsLogsTable::schema().values({{"user_id", uuid()},
                                                                               {"change_amount", qint64(1)},
                                                                               {"credits_before", qint64(0)},
                                                                               {"credits_after", qint64(1)},
                                                                               {"change_type", units(51)}}));
         },
         "changeType"},
        // Text given as UTF-8 bytes is measured in UTF-16 units all the same.
        {"image name of 255 Chinese characters as UTF-8",
         [&](AppDatabase& d, DatabaseSession& s) {
             // 255 of these characters are 765 bytes in UTF-8 but 255 UTF-16 units, so the write
             // is accepted. A check on the byte length would refuse it.
             s.insert(d.imageCacheTable(),
                      ImageCacheTable::schema().values(
                          {{"image_name", SqlUtf8{units(255, QChar(0x751F)).toStdString()}}, {"local_path", "p"}}));
         },
         {}},
        {"image name of 256 Chinese characters as UTF-8",
         [&](AppDatabase& d, DatabaseSession& s) {
             s.insert(d.imageCacheTable(),
                      ImageCacheTable::schema().values(
                          {{"image_name", SqlUtf8{units(256, QChar(0x751F)).toStdString()}}, {"local_path", "p"}}));
         },
         "imageName"},
        {"image name of 128 emoji (two units each) as UTF-8",
         [&](AppDatabase& d, DatabaseSession& s) {
             // Each emoji lies outside the basic plane and needs a surrogate pair: 128 × 2 = 256
             // units, one over the limit. Counting code points would give 128 and let it pass.
             QString emoji;
             for (int i = 0; i < 128; ++i) {
                 emoji += QStringLiteral("🙂");
             }
             s.insert(d.imageCacheTable(), ImageCacheTable::schema().values(
                                               {{"image_name", SqlUtf8{emoji.toStdString()}}, {"local_path", "p"}}));
         },
         "imageName"},
        {"missing required values",
         [&](AppDatabase& d, DatabaseSession& s) {
             // Several required fields are absent here. Only the start of the joined failures is
             // compared, so this case also fixes actionId as the first one reported.
             s.insert(d.actionsTable(), ActionsTableCompanion{.type = ActionType::positive});
         },
         "actionId"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda turns the outcome into a string: empty when the write got through, otherwise
        // the joined failures. An exception of another kind, such as one from SQLite, is not
        // caught here and leaves through await, so it cannot pass for a length failure.
        const auto outcome = await(db.run([&](DatabaseSession& s) -> QString {
            try {
                s.transaction([&] {
                    // An InvalidDataException leaves from here, before the StateError below is
                    // reached. Reaching that throw therefore means the write was accepted.
                    c.write(db, s);
                    throw StateError(QStringLiteral("undo"));  // keeps every case on an empty table
                });
            } catch (const InvalidDataException& error) {
                return error.failures().join(QLatin1Char('|'));
            } catch (const StateError&) {
            }
            // Reached only through the StateError branch, that is, after an accepted write has
            // been rolled back.
            return {};
        }));
        if (c.failedField.isEmpty()) {
            EXPECT_EQ(outcome, QString());
        } else {
            // The colon is part of the match, so an expected "name" cannot be satisfied by a
            // longer field name that merely starts with it.
            EXPECT_TRUE(outcome.startsWith(c.failedField + QLatin1Char(':'))) << outcome.toStdString();
        }
    }
}

// An insert needs its required fields, while an update may name any subset of them. Length limits
// hold for both.
TEST_F(TableTest, MissingRequiredValuesAreReportedOnInsertOnly) {
    try {
        // With description alone set, all the missing fields must be collected into one exception,
        // not just the first. The list below does not contain type, although the companion's
        // insert() takes one.
        await(db.insert(db.actionsTable(), ActionsTableCompanion{.description = OptText("d")}));
        FAIL() << "an insert without required values was stored";
    } catch (const InvalidDataException& error) {
        QStringList fields;
        for (const QString& failure : error.failures()) {
            // Keeps the part of each failure before its first colon, which is the field name, so
            // the test does not depend on the wording of the message.
            fields << failure.section(QLatin1Char(':'), 0, 0);
        }
        EXPECT_EQ(fields, (QStringList{"actionId", "title", "userId"}));
    }
    // The refused insert must leave no row behind.
    EXPECT_EQ(await(db.count(db.actionsTable())), 0);

    await(db.insert(db.actionsTable(), ActionsTableCompanion::insert("a", "t", ActionType::neutral, "u")));
    // The same companion that failed as an insert is valid as an update. The result is the number
    // of rows changed, here 1.
    EXPECT_EQ(await(db.update(db.actionsTable(), ActionsTableCompanion{.description = OptText("d")},
                              equals("action_id", "a"))),
              1);
    // The new title is one unit over the limit of 255, so it is refused although a matching row
    // exists.
    EXPECT_THROW(await(db.update(db.actionsTable(), ActionsTableCompanion{.title = units(256)}, {})),
                 InvalidDataException);
}

TEST_F(TableTest, DefaultsFillWhatAnInsertLeavesOut) {
    // The clock is read in whole seconds before and after the inserts. The default times must fall
    // between the two readings, both ends included, so a slow run cannot break the check.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    await(db.insert(db.actionsTable(), ActionsTableCompanion::insert("a", "t", ActionType::negative, "u")));
    await(db.insert(db.commitmentsTable(), CommitmentsTableCompanion::insert("c", "content", "u")));
    await(db.insert(db.offlineOperationsTable(),
                    OfflineOperationsTableCompanion::insert("u", "op", "action", "op", "{}", "{}", 5, 6)));
    // These two rows are given as SQL column names and values, with the required columns only, so
    // their remaining fields also have to come from defaults.
    await(db.run([&](DatabaseSession& s) {
        s.insert(db.goalsTable(),
                 GoalsTable::schema().values({{"goal_id", uuid()}, {"title", "g"}, {"user_id", uuid()}}));
        s.insert(db.usersTable(),
                 UsersTable::schema().values({{"user_id", uuid()}, {"phone_number", "1"}, {"password", "p"}}));
    }));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // Comparing whole seconds is enough because stored times carry no fraction; the msec check
    // makes sure of that.
    auto within = [&](const QDateTime& time) {
        return time.toSecsSinceEpoch() >= before && time.toSecsSinceEpoch() <= after && time.time().msec() == 0;
    };

    // The result is dereferenced without a check, which relies on the insert above having stored
    // this row.
    const auto action = await(db.selectOne(db.actionsTable(), equals("action_id", "a")));
    EXPECT_TRUE(within(action->timestamp));
    EXPECT_EQ(action->commitmentCount, 0);
    EXPECT_EQ(action->type, ActionType::negative);
    EXPECT_EQ(action->imageNames, std::nullopt);
    // An empty query is enough here, since the table holds a single row.
    EXPECT_EQ(await(db.selectOne(db.commitmentsTable(), {}))->status, CommitmentStatus::pending);
    const auto operation = await(db.selectOne(db.offlineOperationsTable(), {}));
    EXPECT_EQ(operation->state, "QUEUED");
    EXPECT_EQ(operation->dependencyIdsJson, "[]");
    EXPECT_EQ(operation->attachmentsJson, "[]");
    const auto goal = await(db.selectOne(db.goalsTable(), {}));
    EXPECT_EQ(goal->status, GoalRowStatus::inProgress);
    EXPECT_FALSE(goal->deleted);
    EXPECT_EQ(goal->growthValue, 0);
    EXPECT_TRUE(within(goal->createdAt) && within(goal->lastUpdated));
    const auto user = await(db.selectOne(db.usersTable(), {}));
    EXPECT_EQ(user->vipLevel, 0);
    EXPECT_EQ(user->balance, 0.0);
    EXPECT_TRUE(within(user->createdAt));
}

// The second upsert meets the first row's action_id. A field the companion leaves absent keeps its
// stored value, and a field that is present replaces it, even with NULL.
TEST_F(TableTest, UpsertOverwritesOnlyPresentColumns) {
    auto first = ActionsTableCompanion::insert("a", "t", ActionType::positive, "u");
    first.description = OptText("kept");
    first.pluginName = OptText("p");
    await(db.upsert(db.actionsTable(), first));
    auto second = ActionsTableCompanion::insert("a", "t2", ActionType::negative, "u");
    second.pluginName = OptText();  // present without a value: writes NULL
    // title, type and pluginName are present here and description is not, so only description
    // survives from the first write.
    await(db.upsert(db.actionsTable(), second));
    const auto row = await(db.selectOne(db.actionsTable(), equals("action_id", "a")));
    EXPECT_EQ(row->title, "t2");
    EXPECT_EQ(row->type, ActionType::negative);
    EXPECT_EQ(row->description, OptText("kept"));
    EXPECT_EQ(row->pluginName, std::nullopt);
    // A count of 1 shows that the conflicting row was updated in place of a second one being
    // added.
    EXPECT_EQ(await(db.count(db.actionsTable())), 1);
}

// Writing many rows at once leaves the table exactly as writing them one by one
// does: the same rows under the same rowids, whatever the mode, duplicates,
// column sets or number of statements the rows need.
TEST_F(TableTest, ManyRowsAtOnceWriteWhatOneByOneWrites) {
    std::vector<ColumnValues> links;
    for (int i = 0; i < 1100; ++i) {  // more than one statement binds
        // seedId is different for every i, so all 1100 pairs are distinct although actionId cycles
        // through only seven values.
        links.push_back(columnMap(ActionSeedsTableCompanion{.actionId = QString::number(i % 7), .seedId = i}));
    }
    std::vector<ColumnValues> repeatedLinks = links;
    // Puts copies of the first 40 links in at index 300, so duplicates occur inside the list and
    // not only against stored rows. The copies are taken from links because inserting a vector's
    // own range into itself is not allowed.
    repeatedLinks.insert(repeatedLinks.begin() + 300, links.begin(), links.begin() + 40);
    std::vector<ColumnValues> actions;
    for (int i = 0; i < 90; ++i) {
        // Ids repeat after 60, so rows 60 to 89 collide with rows 0 to 29. Row 70, for example,
        // has id "10" like row 10, but its title is "t70", so the result shows which of the two
        // was written last.
        auto action = ActionsTableCompanion::insert(QString::number(i % 60), QStringLiteral("t%1").arg(i),
                                                    ActionType(i % 3), "u");
        // A time of its own: the column's default is the clock at the write, and
        // the two files are written a moment apart, a second apart under load.
        action.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + i);
        // Rows 0, 4, 8 and so on have a description and the three after each do not, so the column
        // set changes again and again along the list. Because 60 is divisible by 4, colliding rows
        // have the same column set.
        if (i % 4 == 0) {  // another column set, in runs of one
            action.description = OptText(QStringLiteral("d%1").arg(i));
        }
        actions.push_back(columnMap(action));
    }
    struct Case {
        const char* name;
        // Points into the fixture's db but is used with sessions of two other databases. It serves
        // as a description of the table, and db has to outlive the cases.
        const TableBase* table;
        std::optional<InsertMode> mode;  // none: upsert
        // Rows put into both files beforehand, so that the write under test also meets existing
        // data.
        std::vector<ColumnValues> stored;
        std::vector<ColumnValues> rows;
    };
    // The stored rows are chosen to collide: links 5 and 900 are both in the list to be written,
    // action 70 has id "10", and actions 1 and 8 meet rows 1, 61, 8 and 68. Plain insert starts
    // empty because a conflict would make it fail.
    const std::vector<Case> cases{
        {"insert", &db.actionSeedsTable(), InsertMode::insert, {}, links},
        {"insert or ignore", &db.actionSeedsTable(), InsertMode::insertOrIgnore, {links[5], links[900]}, repeatedLinks},
        {"insert or replace", &db.actionsTable(), InsertMode::insertOrReplace, {actions[70]}, actions},
        {"upsert", &db.actionsTable(), std::nullopt, {actions[1], actions[8]}, actions},
        {"nothing", &db.actionsTable(), std::nullopt, {actions[3]}, {}},
    };
    // Numbers the file names so that each case starts with its own two files, such as one0.db and
    // many0.db.
    int file = 0;
    for (const Case& c : cases) {
        AppDatabase oneByOne(DatabaseConnection::atPath(dir.filePath(QStringLiteral("one%1.db").arg(file))));
        // The number goes up only here, after both names have used it, so the two files of a case
        // share a number.
        AppDatabase many(DatabaseConnection::atPath(dir.filePath(QStringLiteral("many%1.db").arg(file++))));
        // rowid is selected by name because * does not include a hidden rowid. Sorting by it makes
        // the comparison cover the order in which rows were given their ids as well as their
        // contents.
        const auto contents = [&c](AppDatabase& database) {
            return await(database.customSelect(QStringLiteral("SELECT rowid, * FROM ") + c.table->sqlName() +
                                               QStringLiteral(" ORDER BY rowid")))
                .rows;
        };
        // Both files get the stored rows in the same way, so a later difference can come only from
        // the writes being compared.
        for (AppDatabase* database : {&oneByOne, &many}) {
            await(database->run([&c](DatabaseSession& s) { s.insertMany(*c.table, c.stored); }));
        }
        await(oneByOne.transaction([&c](DatabaseSession& s) {
            for (const ColumnValues& row : c.rows) {
                // The cast to void is needed because insert returns a row id and upsert returns
                // nothing, and both branches of the conditional must have the same type.
                c.mode ? void(s.insert(*c.table, row, *c.mode)) : s.upsert(*c.table, row);
            }
        }));
        // Created after the stored rows are in place, so it counts only the signals of the write
        // that follows.
        QSignalSpy updated(&many, &AppDatabase::tablesUpdated);
        await(many.transaction([&c](DatabaseSession& s) {
            c.mode ? s.insertMany(*c.table, c.rows, *c.mode) : s.upsertMany(*c.table, c.rows);
        }));
        const auto expected = contents(oneByOne);
        EXPECT_EQ(contents(many), expected) << c.name;
        // Keeps the comparison from passing on two files that were both left unchanged. The table
        // must have grown when there were rows to write and must not have grown when there were
        // none.
        EXPECT_EQ(expected.size() > c.stored.size(), !c.rows.empty()) << c.name;
        // However many statements the rows needed, listeners hear of the transaction once. An
        // empty list changes nothing and must stay silent.
        EXPECT_EQ(updated.size(), c.rows.empty() ? 0 : 1) << c.name;
    }
}

TEST_F(TableTest, ManyRowsAreAllCheckedBeforeAnyIsWritten) {
    std::vector<ColumnValues> rows;
    for (int i = 0; i < 5; ++i) {
        // Only row 3 is over the path limit of 500. Rows 0 to 2 are valid and come before it, so
        // checking row by row while writing would have stored them.
        rows.push_back(columnMap(ImageCacheTableCompanion::insert(QStringLiteral("user_u::%1.png").arg(i),
                                                                  i == 3 ? units(501) : QStringLiteral("/c"))));
    }
    const ImageCacheTable table = db.imageCacheTable();
    EXPECT_THROW(await(db.run([&rows, table](DatabaseSession& s) { s.insertMany(table, rows); })),
                 InvalidDataException);
    // The valid rows must be missing too, although this test opens no transaction of its own
    // around the call.
    EXPECT_EQ(await(db.count(db.imageCacheTable())), 0);
}

// SQLite's REPLACE deletes the conflicting row and inserts a new one. Columns left out therefore
// go back to their defaults, unlike an upsert, which keeps them.
TEST_F(TableTest, InsertOrReplaceRestartsTheDefaults) {
    auto old = ImageCacheTableCompanion::insert("user_u::a.png", "/cache/a.png");
    // A time far in the past, so the default taken from the clock at the second write is certain
    // to be later.
    old.cachedAt = QDateTime::fromSecsSinceEpoch(1000);
    old.fileSize = qint64(42);
    await(db.insert(db.imageCacheTable(), old));
    await(db.insert(db.imageCacheTable(), ImageCacheTableCompanion::insert("user_u::a.png", "/cache/b.png"),
                    InsertMode::insertOrReplace));
    const auto row = await(db.selectOne(db.imageCacheTable(), {}));
    EXPECT_EQ(row->localPath, "/cache/b.png");
    EXPECT_GT(row->cachedAt.toSecsSinceEpoch(), 1000);
    // The 42 stored before is gone. The second companion did not mention fileSize, so the column
    // starts again at its default.
    EXPECT_EQ(row->fileSize, 0);
    EXPECT_EQ(row->bucketType, "actions");
    // INSERT OR IGNORE keeps the stored row.
    await(db.insert(db.imageCacheTable(), ImageCacheTableCompanion::insert("user_u::a.png", "/cache/c.png"),
                    InsertMode::insertOrIgnore));
    EXPECT_EQ(await(db.selectOne(db.imageCacheTable(), {}))->localPath, "/cache/b.png");
}

TEST_F(TableTest, TimesKeepWholeSecondsTruncatedTowardsZero) {
    // Pairs of milliseconds written and read. 1700000000999 loses its 999, and -1500 becomes
    // -1000; rounding down would give -2000, so the negative case tells the two apart.
    const std::pair<qint64, qint64> cases[] = {{1700000000999, 1700000000000}, {-1500, -1000}, {0, 0}};
    for (const auto& [written, read] : cases) {
        // The written number doubles as the id, which lets each row be found again in a table the
        // cases share.
        auto c = CommitmentsTableCompanion::insert(QString::number(written), "c", "u");
        c.deadline = OptTime(QDateTime::fromMSecsSinceEpoch(written));
        await(db.insert(db.commitmentsTable(), c));
        const auto row = await(db.selectOne(db.commitmentsTable(), equals("commitment_id", QString::number(written))));
        EXPECT_EQ(row->deadline->toMSecsSinceEpoch(), read) << written;
        EXPECT_EQ(row->deadline->timeZone(), localTime::zone());  // read in local time
    }
}

TEST_F(TableTest, UnreadableRowsFailTheQuery) {
    await(db.insert(db.actionsTable(), ActionsTableCompanion::insert("a", "t", ActionType::neutral, "u")));
    await(db.insert(db.actionsTable(), ActionsTableCompanion::insert("b", "t", ActionType::neutral, "u")));
    // Raw SQL gets round the typed write, which is how the column can hold 3, a value the reader
    // must refuse. Only row a is changed, and b stays readable.
    await(db.customStatement("UPDATE actions SET type = 3 WHERE action_id = 'a'"));
    EXPECT_THROW(await(db.select(db.actionsTable())), UnreadableRowException);
    // The query that failed on its first row holds no read of the file: another connection can write.
    RawFile(path()).exec("UPDATE actions SET type = 0");
    // With type 0 in both rows the same query works again, so the earlier failure left the
    // connection usable.
    EXPECT_EQ(await(db.select(db.actionsTable())).size(), 2u);

    // GoalRowStatus::abandoned has index 3, and this status lies one past it. The insert itself
    // succeeds, and the failure comes only when the row is read.
    await(db.customStatement("INSERT INTO goal_history (goal_id, title, status) VALUES ('g', 't', 4)"));
    EXPECT_THROW(await(db.select(db.goalHistoryTable())), UnreadableRowException);

    const SqlRows rows = await(db.customSelect("SELECT 'a' AS action_id, NULL AS seed_id"));
    // mapRows converts a result that is already in memory, so it throws directly and needs no
    // await. The NULL seed_id has no place in a link row, which needs both ids.
    EXPECT_THROW(db.actionSeedsTable().mapRows(rows), UnreadableRowException);
}

// The statements are raw SQL, so only the constraints declared in the tables themselves can refuse
// them.
TEST_F(TableTest, SqliteConstraintsStillApply) {
    const std::pair<const char*, const char*> cases[] = {
        {"goal history without status", "INSERT INTO goal_history (goal_id, title) VALUES ('g', 't')"},
        {"deleted outside 0 and 1", "INSERT INTO goals (goal_id, title, user_id, deleted) VALUES ('g', 't', 'u', 2)"},
        {"second link with the same pair", "INSERT INTO goal_seeds VALUES ('g', 1), ('g', 1)"},
        {"second user with the same phone",
         "INSERT INTO users (user_id, phone_number, password) VALUES ('a', '1', 'p'), ('b', '1', 'p')"},
    };
    // The cases can share a database because SQLite undoes a whole statement when a constraint
    // fails. The first row of a two-row insert does not stay behind for a later case.
    for (const auto& [name, sql] : cases) {
        EXPECT_THROW(await(db.customStatement(sql)), SqliteException) << name;
    }
}

TEST_F(TableTest, AutoIncrementKeysAreNeverReused) {
    const auto log = BalanceLogsTable::schema().values({{"user_id", uuid()},
                                                        {"change_type", qint64(0)},
                                                        {"amount", 1.0},
                                                        {"balance_before", 0.0},
                                                        {"balance_after", 1.0}});
    // The newest row is removed before the third insert. A plain rowid would give out 2 again,
    // since it continues from the largest id present, whereas AUTOINCREMENT remembers the largest
    // ever used and gives 3.
    const auto ids = await(db.run([&](DatabaseSession& s) {
        const qint64 first = s.insert(db.balanceLogsTable(), log);
        const qint64 second = s.insert(db.balanceLogsTable(), log);
        s.remove(db.balanceLogsTable(), equals("log_id", second));
        return std::vector<qint64>{first, second, s.insert(db.balanceLogsTable(), log)};
    }));
    EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3}));
}

TEST_F(TableTest, TablesAreCreatedWithTheirColumnsInDeclaredOrder) {
    // Tables in the order of schemaTables(), each with its number of columns. Adding, removing or
    // moving a table, or changing its number of columns, means changing this list as well.
    const std::pair<const char*, int> counts[] = {{"users", 11},
                                                  {"user_profiles", 14},
                                                  {"balance_logs", 8},
                                                  {"credits_logs", 9},
                                                  {"seeds", 4},
                                                  {"custom_seeds", 5},
                                                  {"actions", 18},
                                                  {"action_seeds", 2},
                                                  {"action_custom_seeds", 2},
                                                  {"action_balance", 2},
                                                  {"commitments", 15},
                                                  {"goals", 11},
                                                  {"action_goals", 2},
                                                  {"goal_seeds", 2},
                                                  {"goal_custom_seeds", 2},
                                                  {"goal_growth_logs", 5},
                                                  {"goal_history", 9},
                                                  {"image_cache", 7},
                                                  {"action_llm_analyses", 8},
                                                  {"action_llm_analyses_map", 2},
                                                  {"offline_operations", 15},
                                                  {"account_documents", 5}};
    // A completed query shows that the file has been opened and its tables created. The database
    // is then closed before the file is read through another connection.
    await(db.count(db.seedsTable()));
    db.close();
    RawFile file(path());
    // Stops the test if the sizes differ, because the loop uses one index for both lists and would
    // run past the end of the shorter one.
    ASSERT_EQ(AppDatabase::schemaTables().size(), std::size(counts));
    for (std::size_t i = 0; i < std::size(counts); ++i) {
        const TableInfo& table = *AppDatabase::schemaTables()[i];
        EXPECT_EQ(table.sqlName(), counts[i].first);
        QStringList declared;
        for (const ColumnInfo& column : table.columns()) {
            declared << qt(column.sqlName);
        }
        EXPECT_EQ(declared.size(), counts[i].second) << counts[i].first;
        // Compares two lists, so the columns in the file must have the declared order as well as
        // the declared names.
        EXPECT_EQ(file.columnsOf(table.sqlName()), declared) << counts[i].first;
    }
    EXPECT_EQ(file.column("SELECT name FROM pragma_table_info('offline_operations') WHERE pk > 0 ORDER BY pk"),
              (QStringList{"user_id", "operation_id"}));
    EXPECT_EQ(file.column("SELECT dflt_value FROM pragma_table_info('image_cache') WHERE name = 'bucket_type'"),
              QStringList{"'actions'"});
}

TEST_F(TableTest, SelectsFilterOrderAndPage) {
    // Gives a0 to a4 to u1 and a5 to u2, with rising timestamps and types 0, 1, 2, 0, 1, 2. The
    // expected lists below follow from this.
    for (int i = 0; i < 6; ++i) {
        auto row = ActionsTableCompanion::insert(QStringLiteral("a%1").arg(i), "t", ActionType(i % 3),
                                                 i < 5 ? QStringLiteral("u1") : QStringLiteral("u2"));
        row.timestamp = QDateTime::fromSecsSinceEpoch(1000 + i);
        await(db.insert(db.actionsTable(), row));
    }
    auto ids = [&](Query query) {
        QStringList result;
        for (const ActionEntity& action : await(db.select(db.actionsTable(), std::move(query)))) {
            result << action.actionId;
        }
        return result;
    };
    const Condition mine = equals("user_id", "u1");
    // The last two numbers are the limit and the offset. Newest first, u1 has a4, a3, a2, a1, a0;
    // skipping one and taking two leaves a3 and a2.
    EXPECT_EQ(ids({mine, "timestamp DESC", 2, 1}), (QStringList{"a3", "a2"}));
    // a5 is in the list but belongs to u2, so the combined condition drops it.
    EXPECT_EQ(ids({mine && isIn("action_id", {"a1", "a4", "a5"}), "timestamp"}), (QStringList{"a1", "a4"}));
    // An empty list matches no row; it must not turn into a missing filter or invalid SQL.
    EXPECT_EQ(ids({mine && isIn("action_id", {})}), QStringList());
    EXPECT_EQ(ids({mine && equals("type", qint64(ActionType::negative)), "timestamp"}), (QStringList{"a1", "a4"}));
    // A value that looks like SQL stays a value.
    EXPECT_EQ(ids({equals("user_id", "u1' OR '1'='1")}), QStringList());
    EXPECT_EQ(await(db.count(db.actionsTable(), mine)), 5);
}

TEST(RowForms, JsonPrintableEqualityAndHash) {
    // Filled by position, so the values must follow the order of the fields in UserEntity.
    const UserEntity user{uuid(),
                          "100",
                          "secret-password",
                          std::nullopt,
                          0,
                          std::nullopt,
                          1.5,
                          std::nullopt,
                          OptText("refresh-token"),
                          std::nullopt,
                          QDateTime::fromSecsSinceEpoch(1700000000)};
    const Json userJson = toJson(user);
    EXPECT_FALSE(userJson.contains("password"));
    EXPECT_FALSE(userJson.contains("refreshToken"));
    // JSON carries times in milliseconds, so 1700000000 seconds become 1700000000000.
    EXPECT_EQ(userJson["createdAt"], 1700000000000LL);
    EXPECT_TRUE(userJson["username"].is_null());
    // Eleven fields less the password and the refresh token leave nine. Fields without a value
    // still count, because they appear as null.
    EXPECT_EQ(userJson.size(), 9u);
    const QString printable = toPrintable(user);
    EXPECT_TRUE(printable.startsWith("UserEntity(userId: "));
    EXPECT_FALSE(printable.contains("secret-password") || printable.contains("refresh-token"));

    const GoalEntity goal{uuid(),
                          "g",
                          std::nullopt,
                          std::nullopt,
                          QDateTime::fromSecsSinceEpoch(1),
                          GoalRowStatus::abandoned,
                          QDateTime::fromSecsSinceEpoch(1),
                          true,
                          uuid(),
                          0,
                          std::nullopt};
    EXPECT_EQ(toJson(goal)["status"], 3);
    EXPECT_EQ(toJson(goal)["deleted"], true);
    // The text prints the enum value by name, with the prefix GoalStatus where the C++ type is
    // GoalRowStatus, while JSON gives the same value as the index 3.
    EXPECT_TRUE(toPrintable(goal).contains("status: GoalStatus.abandoned"));

    const BalanceLogEntity log{1,   uuid(),       BalanceChangeType::adminAdjust,  1.0, 0.0,
                               1.0, std::nullopt, QDateTime::fromSecsSinceEpoch(2)};
    EXPECT_EQ(toJson(log)["changeType"], 2);
    EXPECT_EQ(toJson(log)["createdAt"], 2000);

    const ActionEntity action{"a",
                              "t",
                              std::nullopt,
                              QDateTime::fromSecsSinceEpoch(5),
                              ActionType::negative,
                              std::nullopt,
                              "u",
                              0,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt};
    QStringList mapped;
    // Of the 18 fields the 12 without a value are left out, and the other six keep their order. A
    // commitment count of 0 is a value and stays in.
    for (const ColumnValue& value : columnMap(action)) {
        mapped << qt(value.column->sqlName);
    }
    EXPECT_EQ(mapped, (QStringList{"action_id", "title", "timestamp", "type", "user_id", "commitment_count"}));
    EXPECT_TRUE(toJson(action)["description"].is_null());
    EXPECT_EQ(toJson(action).begin().key(), "actionId");

    OfflineOperationRow operation{"u",  "o", "action", "o",          "{}",         "{}",         "QUEUED",    "[]",
                                  "[]", 1,   2,        std::nullopt, std::nullopt, OptText("E"), OptText("m")};
    OfflineOperationRow same = operation;
    EXPECT_EQ(operation, same);
    EXPECT_EQ(qHash(operation), qHash(same));
    // Changes a single optional field, which must be enough to alter both equality and hash.
    same.errorMessage = OptText("other");
    EXPECT_NE(operation, same);
    // Unequal rows may share a hash in general. For these two the test expects different ones,
    // which fails if the hash leaves out errorMessage.
    EXPECT_NE(qHash(operation), qHash(same));

    // rowid is not named here, so it stays absent, and the text must show it as Value.absent() and
    // not as a null value.
    const auto companion = ActionSeedsTableCompanion{.actionId = "a", .seedId = qint64(2)};
    EXPECT_EQ(toPrintable(companion),
              "ActionSeedsTableCompanion(actionId: Value(a), seedId: Value(2), rowid: Value.absent())");
}

TEST(RowForms, OptionalEnumStoresItsIndexOrNull) {
    UserProfileEntity profile{uuid(),
                              {},
                              {},
                              {},
                              {},
                              Gender::female,
                              {},
                              {},
                              0,
                              0,
                              {},
                              {},
                              QDateTime::fromSecsSinceEpoch(0),
                              QDateTime::fromSecsSinceEpoch(0)};
    EXPECT_EQ(toJson(profile)["gender"], 1);
    // The map is kept in a variable because the iterator found below points into it.
    const auto female = columnMap(profile);
    const auto gender =
        std::find_if(female.begin(), female.end(), [](const ColumnValue& v) { return v.column->sqlName == "gender"; });
    // Stops the test when the column is missing, since the next line dereferences the iterator.
    ASSERT_NE(gender, female.end());
    // The column value is a variant, and std::get throws unless it holds a qint64. This pins the
    // stored type as well as the index.
    EXPECT_EQ(std::get<qint64>(gender->value), 1);
    profile.gender.reset();
    EXPECT_TRUE(toJson(profile)["gender"].is_null());
    const auto none = columnMap(profile);
    // Without a value the column is missing from the map altogether, while the JSON above keeps
    // the key and gives it null.
    EXPECT_TRUE(
        std::none_of(none.begin(), none.end(), [](const ColumnValue& v) { return v.column->sqlName == "gender"; }));
}

}  // namespace
}  // namespace verdane
