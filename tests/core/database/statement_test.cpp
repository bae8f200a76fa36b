/*
 * Runs the same SQL text repeatedly through one open AppDatabase while the schema, the arguments
 * or the outcome of the previous run change in between. Since a prepared statement is reused for
 * equal text, each test first makes the connection keep a statement and then checks that a later
 * run sees no old columns, bindings or unfinished reads. Further tests cover text given as QString
 * or as UTF-8, and the single change signal sent for a transaction. RawFile reads the file
 * directly once the database has been closed.
 */
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "tests/core/database/raw_file.h"
#include "tests/support/async.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;
using test::RawFile;

// Statements are prepared once and kept by the connection; these tests run the
// same SQL text again after the things that can make a kept statement stale.
class StatementTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("verdane_app.db")); }
    // Waits for the result, so the statement has finished when a test goes on to change the
    // schema.
    SqlRows select(const QString& sql, SqlArgs args = {}) { return await(db.customSelect(sql, std::move(args))); }
    QTemporaryDir dir;
    // Has to stay declared after dir: its initializer calls path(), and members are destroyed in
    // reverse order, so the database goes before its directory is removed.
    AppDatabase db{DatabaseConnection::atPath(path())};
};

TEST_F(StatementTest, KeptSelectFollowsSchemaChanges) {
    // Every select below uses this exact text, which is what makes them share one kept statement.
    const QString everything = QStringLiteral("SELECT * FROM notes");
    await(db.customStatement("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"));
    await(db.customStatement("INSERT INTO notes (id, body) VALUES (1, 'first')"));
    EXPECT_EQ(select(everything).columns, (QStringList{"id", "body"}));

    await(db.customStatement("ALTER TABLE notes ADD COLUMN tag TEXT DEFAULT 'plain'"));
    // The same statement must now report three columns, and the row inserted before the change
    // must show the default 'plain' in the new one.
    SqlRows rows = select(everything);
    EXPECT_EQ(rows.columns, (QStringList{"id", "body", "tag"}));
    ASSERT_EQ(rows.rows.size(), 1u);
    ASSERT_EQ(rows.rows[0].size(), 3u);
    EXPECT_EQ(std::get<QString>(rows.at(0, "tag")), "plain");

    // Dropped and made again with other columns, under the same name.
    await(db.customStatement("DROP TABLE notes"));
    await(db.customStatement("CREATE TABLE notes (title TEXT NOT NULL)"));
    // The table's name is unchanged but none of its old columns remain, so column names cached
    // from the earlier runs would be wrong here.
    EXPECT_EQ(select(everything).columns, QStringList{"title"});
    EXPECT_TRUE(select(everything).rows.empty());
    await(db.customStatement("INSERT INTO notes (title) VALUES ('again')"));
    rows = select(everything);
    EXPECT_EQ(rows.columns, QStringList{"title"});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows.at(0, "title")), "again");
}

TEST_F(StatementTest, KeptTableWritesAndReadsSurviveARebuiltTable) {
    auto& images = db.imageCacheTable();
    // Sorts by image_name, so a.png is expected in row 0 and b.png in row 1.
    const Query byName{{}, QStringLiteral("image_name"), {}, {}};
    // This insert and the select after it run before the rebuild, so that both statements are
    // already kept when the table changes.
    await(db.insert(images, ImageCacheTableCompanion::insert("user_u::a.png", "/cache/a.png")));
    EXPECT_EQ(await(db.select(images, byName)).size(), 1u);

    // The table is rebuilt with its columns in reverse order behind an added one:
    // kept statements must neither write into nor read from the old positions.
    await(db.run([](DatabaseSession& s) {
        const TableInfo& info = ImageCacheTable::schema();
        // Comes first in the new table, so together with the reversed order it moves the columns
        // away from their old positions.
        QStringList definitions{QStringLiteral("note TEXT")};
        QStringList names;
        for (auto column = info.columns().rbegin(); column != info.columns().rend(); ++column) {
            definitions << info.columnDefinition(*column);
            names << qt(column->sqlName);
        }
        definitions << QStringLiteral("PRIMARY KEY (image_name)");
        s.transaction([&] {
            s.customStatement("ALTER TABLE image_cache RENAME TO image_cache_old");
            s.customStatement(QStringLiteral("CREATE TABLE image_cache (%1)").arg(definitions.join(", ")));
            // Both %1 markers are replaced with the same list of names, so values are copied by
            // name and the different column order does no harm; note is not listed and becomes
            // NULL.
            s.customStatement(
                QStringLiteral("INSERT INTO image_cache (%1) SELECT %1 FROM image_cache_old").arg(names.join(", ")));
            s.customStatement("DROP TABLE image_cache_old");
        });
    }));
    await(db.insert(images, ImageCacheTableCompanion::insert("user_u::b.png", "/cache/b.png")));
    const auto rows = await(db.select(images, byName));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].localPath, "/cache/a.png");
    EXPECT_EQ(rows[1].imageName, "user_u::b.png");
    EXPECT_EQ(rows[1].localPath, "/cache/b.png");
    // Closes the application's connection before the file is read through a separate one.
    db.close();
    // The column was unknown to the kept insert, so it must be NULL in both rows; a text in it
    // would mean a value was written to an old position.
    EXPECT_EQ(RawFile(path()).column("SELECT ifnull(note, 'NULL') FROM image_cache"), (QStringList{"NULL", "NULL"}));
}

TEST_F(StatementTest, TextsBoundOneAfterAnotherKeepTheirOwnValues) {
    await(db.customStatement("CREATE TABLE texts (id INTEGER PRIMARY KEY, body TEXT)"));
    // Long before short, multi-byte and surrogate pairs, and texts larger than
    // the kept buffers, all through the same kept INSERT statement.
    const QStringList texts{QStringLiteral("a much longer text than the next one"),
                            QStringLiteral("short"),
                            QString(),
                            QStringLiteral("护生 保护生命"),
                            QStringLiteral("🙂 mixed 🙃"),
                            QString(100000, QLatin1Char('z')) + QStringLiteral("终"),
                            QString(2000, QChar(0xe9)),
                            QStringLiteral("after the large one")};
    for (int i = 0; i < int(texts.size()); ++i) {
        // The id is the index in the list, which lets the ordered select be compared entry by
        // entry.
        await(db.customStatement("INSERT INTO texts (id, body) VALUES (?, ?)", {qint64(i), texts[i]}));
    }
    const SqlRows rows = select("SELECT body, typeof(body) AS kind FROM texts ORDER BY id");
    ASSERT_EQ(rows.rows.size(), std::size_t(texts.size()));
    for (int i = 0; i < int(texts.size()); ++i) {
        EXPECT_EQ(std::get<QString>(rows.at(std::size_t(i), "body")), texts[i]) << i;
        EXPECT_EQ(std::get<QString>(rows.at(std::size_t(i), "kind")), "text") << i;  // an empty text is not NULL
    }
    // Bound values are matched as text in a kept query too.
    EXPECT_EQ(select("SELECT id FROM texts WHERE body = ?", {texts[3]}).rows.size(), 1u);
    EXPECT_EQ(select("SELECT id FROM texts WHERE body = ?", {texts[1]}).rows.size(), 1u);
}

TEST_F(StatementTest, TextsGivenAsUtf8AreStoredExactlyAsTheSameTextsGivenAsQString) {
    await(db.customStatement("CREATE TABLE texts (id INTEGER PRIMARY KEY, body TEXT)"));
    // Each text twice through the same kept INSERT, once as QString and once as
    // its UTF-8 bytes, the two forms taking turns at the same position.
    const QStringList texts{QStringLiteral("plain"),
                            QString(),
                            QStringLiteral("护生 保护生命"),
                            QStringLiteral("🙂 mixed 🙃"),
                            QStringLiteral("{\"json\":\"line\\n\"}"),
                            QString(100000, QChar(0x751F)) + QStringLiteral("终"),
                            QStringLiteral("after the large one")};
    const QString insert = QStringLiteral("INSERT INTO texts (id, body) VALUES (?, ?)");
    for (int i = 0; i < int(texts.size()); ++i) {
        // Text i takes the ids 2i and 2i + 1, first as QString and then as UTF-8. Text 2, for
        // instance, is stored in rows 4 and 5, the ids expected from the final query.
        await(db.customStatement(insert, {qint64(2 * i), texts[i]}));
        await(db.customStatement(insert, {qint64(2 * i + 1), SqlUtf8{texts[i].toStdString()}}));
    }
    // hex() exposes the stored bytes, so a difference in encoding or a stray terminator would show
    // even where the decoded texts look alike.
    const SqlRows rows = select("SELECT hex(body) AS bytes, typeof(body) AS kind, body FROM texts ORDER BY id");
    ASSERT_EQ(rows.rows.size(), std::size_t(2 * texts.size()));
    for (int i = 0; i < int(texts.size()); ++i) {
        SCOPED_TRACE(i);
        const std::size_t asQString = std::size_t(2 * i);
        const std::size_t asUtf8 = asQString + 1;
        // SQLite's hex() writes uppercase digits and Qt's toHex() lowercase ones, hence the
        // toUpper().
        EXPECT_EQ(std::get<QString>(rows.at(asUtf8, "bytes")), QString::fromLatin1(texts[i].toUtf8().toHex().toUpper()));
        EXPECT_EQ(std::get<QString>(rows.at(asUtf8, "bytes")), std::get<QString>(rows.at(asQString, "bytes")));
        EXPECT_EQ(std::get<QString>(rows.at(asUtf8, "kind")), "text");  // an empty text is not NULL either
        EXPECT_EQ(std::get<QString>(rows.at(asUtf8, "body")), texts[i]);
    }
    // A UTF-8 argument matches both rows of its text, and only those.
    const SqlRows matched = select("SELECT id FROM texts WHERE body = ? ORDER BY id", {SqlUtf8{"护生 保护生命"}});
    ASSERT_EQ(matched.rows.size(), 2u);
    EXPECT_EQ(std::get<qint64>(matched.rows[0][0]), 4);
    EXPECT_EQ(std::get<qint64>(matched.rows[1][0]), 5);
}

TEST_F(StatementTest, WrongArgumentCountFailsAndTheStatementStaysUsable) {
    await(db.customStatement("CREATE TABLE pairs (a TEXT, b TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO pairs (a, b) VALUES (?, ?)");
    // Three values for two placeholders are refused. The next call uses the same text, so the kept
    // statement must come out of the failure ready to run.
    EXPECT_THROW(await(db.customStatement(insert, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})),
                 SqliteException);
    await(db.customStatement(insert, {QStringLiteral("x"), QStringLiteral("y")}));
    // Missing arguments are NULL, not the values of the previous run.
    await(db.customStatement(insert, {QStringLiteral("z")}));
    // If bindings were not cleared between runs, the second row would show "y" from the run before
    // it instead of NULL.
    const SqlRows rows = select("SELECT a, ifnull(b, 'NULL') AS b FROM pairs ORDER BY rowid");
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(rows.at(0, "b")), "y");
    EXPECT_EQ(std::get<QString>(rows.at(1, "a")), "z");
    EXPECT_EQ(std::get<QString>(rows.at(1, "b")), "NULL");
}

TEST_F(StatementTest, OneCommitAnnouncesEachChangedTableOnce) {
    // Connected before the transaction, so that no signal can be missed.
    QSignalSpy spy(&db, &AppDatabase::tablesUpdated);
    auto& documents = db.accountDocumentsTable();
    auto& images = db.imageCacheTable();
    await(db.transaction([&](DatabaseSession& s) {
        s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "a", "{}", 1));
        s.insert(images, ImageCacheTableCompanion::insert("user_u::a.png", "/cache/a.png"));
        s.insert(documents, AccountDocumentsTableCompanion::insert("u", "c", "b", "{}", 1));
        // No image has this name, so the call removes nothing; the insert has already put the
        // table on the list.
        s.remove(images, equals("image_name", "none"));
    }));
    // The signal may arrive after the awaited result, so the test keeps processing until it does.
    // Four calls on two tables must give one signal with two names.
    ASSERT_TRUE(test::spinUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(spy.at(0).at(0).toStringList(), (QStringList{"account_documents", "image_cache"}));
}

TEST_F(StatementTest, RowsReadInPlaceKeepTheirTextAndAThrowFreesTheStatement) {
    await(db.customStatement("CREATE TABLE notes (body TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO notes (body) VALUES (?)");
    await(db.customStatement(insert, {QStringLiteral("记录 ✓ 😀")}));
    await(db.customStatement(insert, {nullptr}));
    await(db.customStatement(insert, {QStringLiteral("")}));
    const QString everything = QStringLiteral("SELECT body FROM notes ORDER BY rowid");
    const std::vector<std::string> read = await(db.run([&](DatabaseSession& s) {
        std::vector<std::string> texts;
        // The text is copied into a std::string while the row is current, because SQLite's column
        // memory does not outlast the step to the next row.
        s.forEachRow(everything, {}, [&](const SqliteStatement& row) { texts.emplace_back(row.columnUtf8(0)); });
        return texts;
    }));
    // The second row holds NULL and the third an empty text; read this way, both come out as an
    // empty string.
    EXPECT_EQ(read, (std::vector<std::string>{"记录 ✓ 😀", "", ""}));

    // A reader that stops halfway leaves no statement running, so the table can be dropped.
    EXPECT_THROW(await(db.run([&](DatabaseSession& s) {
                     // Throws at the first of three rows, while the statement is still in the
                     // middle of its result.
                     s.forEachRow(everything, {}, [](const SqliteStatement&) { throw StateError("stop"); });
                 })),
                 StateError);
    // SQLite refuses to drop a table while a select on the same connection is still running, so
    // this succeeds only if the throw reset the statement.
    await(db.customStatement("DROP TABLE notes"));
    // The text is still known from earlier runs, but its table is gone, so the run must fail
    // instead of returning old rows.
    EXPECT_THROW(select(everything), SqliteException);
}

}  // namespace
}  // namespace verdane
