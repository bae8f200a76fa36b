// The action cache over a real database file: the column mapping, the
// per-user confinement, the snapshot replace and the search.
#include "tests/features/verdane/infrastructure/verdane_cache_fixture.h"

#include "core/error/app_exceptions.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>

#include <functional>

namespace verdane::test {
namespace {

using domain::ActionEntity;
using domain::ActionSearchFilters;

// Milliseconds since the epoch. Tests add or subtract small offsets to fix the order of rows,
// larger meaning newer.
constexpr qint64 kBase = 1'750'000'000'000;

// Keeps the list order, so comparisons made through it check sorting as well as membership.
QStringList idsOf(const QList<ActionEntity>& list) {
    QStringList ids;
    for (const ActionEntity& action : list) {
        ids.append(action.id);
    }
    return ids;
}

// Runs the task to its end and returns the message of a CacheException, or a null string if it
// succeeded. Other exceptions pass through and fail the calling test. The task is taken by value
// because awaiting it consumes it.
QString cacheFailure(QCoro::Task<> task) {
    try {
        await(std::move(task));
    } catch (const CacheException& e) {
        return e.message();
    }
    return {};
}

// Takes its stores and the database from the base fixture. The tests use actions and otherActions
// as two accounts on one database, which is how they show that one account cannot see or change
// the other's rows.
class ActionLocalDatasourceTest : public VerdaneCacheTest {};

TEST_F(ActionLocalDatasourceTest, KeepsEveryCachedFieldForTheStoresUser) {
    ActionEntity action = cachedAction("a1", kBase + 123);
    action.description = "longer";
    action.timestamp = QDateTime::fromMSecsSinceEpoch(kBase - 5000);
    action.syncedAt = QDateTime::fromMSecsSinceEpoch(kBase + 999);
    action.practiceEntryId = "entry";
    action.itemVersionId = "version";
    action.type = ActionType::negative;
    action.actionRank = 2;
    action.seedIds = {3, 7};
    action.customSeedIds = {"s1"};
    // The test adds no goal with this id, yet the id must come back with the action, so the link
    // does not depend on a goal being cached.
    action.goalIds = {"g-not-cached"};
    action.imageNames = {"actions/1.png"};
    action.pluginName = "p";
    action.pluginContent = Json::parse(R"({"z":1,"a":[true]})");
    action.commitmentCount = 1;
    action.seedPartner = "Ann";
    action.seedPartnerPermission = "NOTICE";
    action.localImagePaths = {"/tmp/x.png"};
    action.imageUrls = {"https://x"};
    action.content = "free";
    await(actions.addActionToCache(action));

    const std::optional<ActionEntity> read = await(actions.getCachedActionDetail("a1"));
    ASSERT_TRUE(read);
    // What comes back is not quite what went in. The owner becomes the store's user, timestamp
    // takes the creation time instead of the earlier value set above, and the local paths, image
    // URLs and free content come back empty because they are not kept. The remaining fields must
    // match exactly.
    ActionEntity expected = action;
    expected.userId = "u1";
    expected.timestamp = *action.createdAt;
    expected.localImagePaths.clear();
    expected.imageUrls.clear();
    expected.content.reset();
    EXPECT_EQ(*read, expected);
    // The same id asked for through the other account's store finds nothing: a lookup needs both
    // id and user to match.
    EXPECT_EQ(await(otherActions.getCachedActionDetail("a1")), std::nullopt);
}

TEST_F(ActionLocalDatasourceTest, UnusualColumnsReadBackSafely) {
    await(actions.addActionToCache(cachedAction("plain", kBase)));
    await(actions.addActionToCache(cachedAction("legacy", kBase + 1000)));
    // Goes past the store to write column values directly. The timestamp column holds seconds, so
    // 1700000000 must read back as 1'700'000'000'000 milliseconds.
    await(database->customStatement(
        "UPDATE actions SET image_names = 'not json', plugin_content = '[1]', created_at_ms = NULL, "
        "timestamp = 1700000000 WHERE action_id = 'legacy'"));
    // Read from the table and not through the store, since the store returns an empty list both
    // for a column without a value and for unreadable text. Here the column itself must have no
    // value.
    const auto row = await(database->selectOne(database->actionsTable(), equals("action_id", QString("plain"))));
    EXPECT_FALSE(row->imageNames.has_value());
    // Damaged columns cost their own field and not the row. 'not json' gives an empty image list,
    // and '[1]', valid JSON but not an object, gives no plugin content. With created_at_ms null,
    // the creation time falls back to the timestamp.
    const ActionEntity legacy = *await(actions.getCachedActionDetail("legacy"));
    EXPECT_TRUE(legacy.imageNames.isEmpty());
    EXPECT_FALSE(legacy.pluginContent.has_value());
    EXPECT_EQ(legacy.timestamp.toMSecsSinceEpoch(), 1'700'000'000'000);
    EXPECT_EQ(legacy.createdAt, legacy.timestamp);
}

TEST_F(ActionLocalDatasourceTest, PagesNewestFirstFiftyAtATime) {
    QList<ActionEntity> snapshot;
    // Ids are padded to three digits, and each row is one second older than the one before, so
    // a001 is the newest and a120 the oldest.
    for (int i = 1; i <= 120; ++i) {
        snapshot.append(cachedAction(QString("a%1").arg(i, 3, 10, QChar('0')), kBase - i * 1000));
    }
    await(actions.cacheActions(snapshot, std::nullopt));
    EXPECT_EQ(await(actions.getCachedActionsCount()), 120);
    // Pages count from 1. Page 2 holds rows 51 to 100, page 3 the last 20, and page 4, past the
    // end, is empty rather than an error.
    const QList<ActionEntity> second = await(actions.getCachedActionsPaged(2));
    ASSERT_EQ(second.size(), 50);
    EXPECT_EQ(second.front().id, "a051");
    EXPECT_EQ(second.back().id, "a100");
    EXPECT_EQ(await(actions.getCachedActionsPaged(3)).size(), 20);
    EXPECT_TRUE(await(actions.getCachedActionsPaged(4)).isEmpty());
    EXPECT_EQ(await(otherActions.getCachedActionsCount()), 0);
}

// Each account counts its own rows only, whichever side of it the other
// accounts' ids sort on, and the whole table once it is the only one left.
TEST_F(ActionLocalDatasourceTest, CountsOnlyTheStoresUsersRowsBesideOtherAccounts) {
    // "u0" sorts before the "u1" of actions, which puts rows of another account on both sides of
    // it. The three accounts hold 3, 2 and 1 rows, so counting a neighbour's rows changes the
    // number.
    domain::ActionLocalDatasourceImpl before{database, QStringLiteral("u0")};
    await(actions.cacheActions({cachedAction("m1", kBase), cachedAction("m2", kBase - 1)}, std::nullopt));
    await(otherActions.cacheActions({cachedAction("o1", kBase)}, std::nullopt));
    await(before.cacheActions({cachedAction("b1", kBase), cachedAction("b2", kBase), cachedAction("b3", kBase)},
                              std::nullopt));
    struct Case {
        const char* what;
        domain::ActionLocalDatasourceImpl* store;
        qint64 count;
    };
    const Case withOthers[] = {{"between the others", &actions, 2},
                               {"after the others", &otherActions, 1},
                               {"before the others", &before, 3}};
    for (const Case& c : withOthers) {
        EXPECT_EQ(await(c.store->getCachedActionsCount()), c.count) << c.what;
    }
    // An empty snapshot removes all rows of its own account. The other accounts go one after the
    // other, and the count for actions must stay 2 with one neighbour left and with none.
    await(before.cacheActions({}, std::nullopt));
    EXPECT_EQ(await(actions.getCachedActionsCount()), 2);
    await(otherActions.cacheActions({}, std::nullopt));
    EXPECT_EQ(await(actions.getCachedActionsCount()), 2);
    EXPECT_EQ(await(otherActions.getCachedActionsCount()), 0);
    EXPECT_EQ(await(before.getCachedActionsCount()), 0);
}

TEST_F(ActionLocalDatasourceTest, AnIdOfAnotherAccountIsNeverOverwritten) {
    await(otherActions.addActionToCache(cachedAction("shared", kBase)));
    const QString refused = "检测到跨账号行为缓存主键冲突，已拒绝覆盖: shared";
    // The conflict refuses the whole merge. "mine" comes first in the list and has no conflict
    // itself, yet the count of 0 below shows that it was not stored.
    EXPECT_EQ(cacheFailure(actions.mergeActions({cachedAction("mine", kBase), cachedAction("shared", kBase)})),
              refused);
    EXPECT_EQ(cacheFailure(actions.cacheActions({cachedAction("shared", kBase)}, std::nullopt)), refused);
    // Adding a single action treats the conflict differently: it returns without an exception and
    // writes nothing.
    await(actions.addActionToCache(cachedAction("shared", kBase)));
    EXPECT_EQ(await(actions.getCachedActionsCount()), 0);
    // Finding the row through otherActions shows that it still belongs to that account.
    EXPECT_EQ(await(otherActions.getCachedActionDetail("shared"))->title, "title shared");
}

TEST_F(ActionLocalDatasourceTest, ASnapshotReplacesTheUsersCacheWhollyOrNotAtAll) {
    ActionEntity linked = cachedAction("old", kBase);
    linked.seedIds = {1, 2};
    await(actions.mergeActions({linked, cachedAction("kept", kBase + 1)}));
    await(otherActions.addActionToCache(cachedAction("theirs", kBase)));

    // A snapshot that repeats an id or has an empty one is refused, and the cache must be as it
    // was: "kept" and "old" are both still there below, although neither snapshot lists them.
    EXPECT_EQ(cacheFailure(actions.cacheActions({cachedAction("x", kBase), cachedAction("x", kBase)}, std::nullopt)),
              "行为完整快照包含空 ID 或重复 ID");
    EXPECT_EQ(cacheFailure(actions.cacheActions({cachedAction("", kBase)}, std::nullopt)),
              "行为完整快照包含空 ID 或重复 ID");
    EXPECT_EQ(idsOf(await(actions.getCachedActions())), (QStringList{"kept", "old"}));

    // "old" is absent from this snapshot and "kept" is in it again, so the replace has to delete,
    // keep and insert in one go.
    QList<ActionEntity> large;
    for (int i = 0; i < 1200; ++i) {
        ActionEntity action = cachedAction(QString("n%1").arg(i), kBase - i);
        action.goalIds = {"g"};
        large.append(action);
    }
    large.append(cachedAction("kept", kBase + 1));
    await(actions.cacheActions(large, std::nullopt));
    // 1200 numbered rows plus "kept". The two seed links of "old" must go with it, which leaves 0
    // since no new row has seeds, and the goal table holds one link for each numbered row, 1200 in
    // all.
    EXPECT_EQ(await(actions.getCachedActionsCount()), 1201);
    EXPECT_EQ(await(actions.getCachedActionDetail("old")), std::nullopt);
    EXPECT_EQ(await(database->count(database->actionSeedsTable())), 0);
    EXPECT_EQ(await(database->count(database->actionGoalsTable())), 1200);

    // An empty list is a valid snapshot meaning that the user has no actions. Rows and goal links
    // go, while the other account's row stays.
    await(actions.cacheActions({}, std::nullopt));
    EXPECT_EQ(await(actions.getCachedActionsCount()), 0);
    EXPECT_EQ(await(database->count(database->actionGoalsTable())), 0);
    EXPECT_EQ(await(otherActions.getCachedActionsCount()), 1);
}

// A replace over a cache that already holds most of the snapshot skips the
// rows it finds equal, whether it compares them itself or finds them compared
// with its baseline while the snapshot downloaded; whatever differs in one row
// or its links must still end exactly as the same snapshot written into an
// empty cache.
TEST_F(ActionLocalDatasourceTest, AReplaceOverANearlyEqualCacheEndsAsOneOverAnEmptyCache) {
    // The lambda is called at once, so base is const and each case edits its own copy. The rows
    // carry plugin content and seeds, custom seeds, goals and images, which gives every edit below
    // something to change or remove.
    const auto base = [] {
        QList<ActionEntity> snapshot;
        for (int i = 0; i < 4; ++i) {
            ActionEntity action = cachedAction(QString("a%1").arg(i), kBase - i * 1000);
            action.description = "what happened";
            action.actionRank = 2;
            action.seedIds = {1, 2};
            action.customSeedIds = {"c1"};
            action.goalIds = {"g1", "g2"};
            action.imageNames = {"actions/a.png"};
            action.pluginName = "p";
            action.pluginContent = Json::parse(R"({"k":1})");
            snapshot.append(action);
        }
        return snapshot;
    }();
    using Edit = std::function<void(QList<ActionEntity>&)>;
    // Each edit touches one aspect of the snapshot, so a comparison that overlooks a column or
    // link table fails under that case's name. Removing a description and emptying it are separate
    // cases because an absent value and an empty string must not count as equal. Counts also
    // shift: "one seed dropped" takes the seed links from 8 to 7.
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"nothing", [](QList<ActionEntity>&) {}},
        {"a title", [](QList<ActionEntity>& s) { s[1].title = "renamed"; }},
        {"a description gone", [](QList<ActionEntity>& s) { s[1].description.reset(); }},
        {"a description emptied", [](QList<ActionEntity>& s) { s[1].description = QString(""); }},
        {"a letter of another script", [](QList<ActionEntity>& s) { s[2].description = "what happenéd"; }},
        {"a rank gone", [](QList<ActionEntity>& s) { s[2].actionRank.reset(); }},
        {"the type", [](QList<ActionEntity>& s) { s[0].type = ActionType::negative; }},
        {"the time", [](QList<ActionEntity>& s) { s[3].createdAt = QDateTime::fromMSecsSinceEpoch(kBase + 7); }},
        {"the plugin content", [](QList<ActionEntity>& s) { s[1].pluginContent = Json::parse(R"({"k":2})"); }},
        {"the images", [](QList<ActionEntity>& s) { s[1].imageNames.clear(); }},
        {"one seed swapped", [](QList<ActionEntity>& s) { s[2].seedIds = {2, 3}; }},
        {"one seed dropped", [](QList<ActionEntity>& s) { s[2].seedIds = {1}; }},
        {"all seeds dropped", [](QList<ActionEntity>& s) { s[2].seedIds.clear(); }},
        {"seeds reordered and repeated", [](QList<ActionEntity>& s) { s[2].seedIds = {2, 1, 2}; }},
        {"a custom seed added", [](QList<ActionEntity>& s) { s[0].customSeedIds.append("c2"); }},
        {"a goal dropped", [](QList<ActionEntity>& s) { s[3].goalIds = {"g2"}; }},
        {"a row gone", [](QList<ActionEntity>& s) { s.removeAt(1); }},
        {"a row new", [](QList<ActionEntity>& s) { s.append(cachedAction("new", kBase + 1)); }},
        {"every row different", [](QList<ActionEntity>& s) {
             for (ActionEntity& action : s) {
                 action.title += " again";
             }
         }},
    };
    // Three databases receive the same final snapshot: over the old rows, over the old rows with
    // an earlier comparison, and into an empty file. The last one defines the expected result, so
    // the test needs no hand-written expectations for each edit.
    for (const auto& c : cases) {
        QTemporaryDir scratch;
        auto overCache = std::make_shared<AppDatabase>(DatabaseConnection::atPath(scratch.filePath("over.db")));
        auto overCompared = std::make_shared<AppDatabase>(DatabaseConnection::atPath(scratch.filePath("compared.db")));
        auto overEmpty = std::make_shared<AppDatabase>(DatabaseConnection::atPath(scratch.filePath("empty.db")));
        domain::ActionLocalDatasourceImpl replaced(overCache, "u1");
        domain::ActionLocalDatasourceImpl compared(overCompared, "u1");
        domain::ActionLocalDatasourceImpl written(overEmpty, "u1");
        QList<ActionEntity> snapshot = base;
        c.edit(snapshot);
        await(replaced.cacheActions(base, std::nullopt));
        await(replaced.cacheActions(snapshot, std::nullopt));
        // Compared in two parts as they arrive; the replace is given the whole snapshot.
        await(compared.cacheActions(base, std::nullopt));
        // The baseline has to be read after the old rows are stored and before anything is
        // compared with it. The same baseline is then passed to both comparisons and to the
        // replace, which ties the three steps together.
        const auto baseline = await(compared.readCachedActionsBaseline());
        await(compared.compareWithBaseline(baseline, snapshot.mid(0, 2)));
        await(compared.compareWithBaseline(baseline, snapshot.mid(2)));
        await(compared.cacheActions(snapshot, std::nullopt, baseline));
        await(written.cacheActions(snapshot, std::nullopt));
        const QList<ActionEntity> expected = await(written.getCachedActions());
        EXPECT_EQ(await(replaced.getCachedActions()), expected) << c.name;
        EXPECT_EQ(await(compared.getCachedActions()), expected) << c.name << " (compared before)";
        // Counts link rows directly, because links left behind by a deleted action would not show
        // up in getCachedActions. In "a row gone" the seed links must fall from 8 to 6.
        const auto rowsOf = [](AppDatabase& db, const QString& table) {
            return std::get<qint64>(await(db.customSelect("SELECT COUNT(*) FROM " + table)).rows.front().front());
        };
        for (const QString table : {"action_seeds", "action_custom_seeds", "action_goals"}) {
            EXPECT_EQ(rowsOf(*overCache, table), rowsOf(*overEmpty, table)) << c.name << ": " << table.toStdString();
            EXPECT_EQ(rowsOf(*overCompared, table), rowsOf(*overEmpty, table))
                << c.name << " (compared before): " << table.toStdString();
        }
        // Closed by hand at the end of each round, before the temporary directory and the files in
        // it are removed.
        overCache->close();
        overCompared->close();
        overEmpty->close();
    }
}

// A replace trusts the cache it read while the pages downloaded, and the rows
// compared with it, only while nothing was written since: a write of this
// store, of another store on the same connection or of another connection
// makes it read and compare the cache again.
TEST_F(ActionLocalDatasourceTest, AReplaceTrustsItsEarlierReadOnlyWhileNothingWasWritten) {
    QList<ActionEntity> snapshot;
    for (int i = 0; i < 3; ++i) {
        ActionEntity action = cachedAction(QString("a%1").arg(i), kBase - i * 1000);
        action.seedIds = {1, 2};
        snapshot.append(action);
    }
    using Write = std::function<void(domain::ActionLocalDatasourceImpl& store, const QString& path)>;
    // Each write lands after the rows were compared and before the replace. Skipping rows on the
    // strength of the old comparison would then keep the wrong title, leave a2 missing, or leave
    // a0 without seed 2. The last case deletes just a link, so the action row itself still looks
    // unchanged, and it uses path to open a second connection to the same file.
    const struct {
        const char* name;
        Write write;
    } cases[] = {
        {"nothing", [](domain::ActionLocalDatasourceImpl&, const QString&) {}},
        {"a row renamed by this store",
         [](domain::ActionLocalDatasourceImpl& store, const QString&) {
             ActionEntity renamed = cachedAction("a1", kBase - 1000);
             renamed.title = "renamed behind the download";
             await(store.cacheActionDetail(renamed));
         }},
        {"a row removed by this store",
         [](domain::ActionLocalDatasourceImpl& store, const QString&) { await(store.removeActionFromCache("a2")); }},
        {"a link changed by another connection",
         [](domain::ActionLocalDatasourceImpl&, const QString& path) {
             auto other = std::make_shared<AppDatabase>(DatabaseConnection::atPath(path));
             await(other->customStatement("DELETE FROM action_seeds WHERE action_id = 'a0' AND seed_id = 2"));
             other->close();
         }},
    };
    for (const auto& c : cases) {
        QTemporaryDir scratch;
        const QString path = scratch.filePath("replaced.db");
        // Hides the fixture's member of the same name, so this loop works on its own files alone.
        auto database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(path));
        auto empty = std::make_shared<AppDatabase>(DatabaseConnection::atPath(scratch.filePath("empty.db")));
        domain::ActionLocalDatasourceImpl store(database, "u1");
        domain::ActionLocalDatasourceImpl written(empty, "u1");
        await(store.cacheActions(snapshot, std::nullopt));
        // The order matters: store the rows, read the baseline, compare, let the case write, then
        // replace with that same baseline. A write placed before the baseline would be part of it
        // and test nothing.
        const auto baseline = await(store.readCachedActionsBaseline());
        await(store.compareWithBaseline(baseline, snapshot));
        c.write(store, path);
        await(store.cacheActions(snapshot, std::nullopt, baseline));
        await(written.cacheActions(snapshot, std::nullopt));
        // The store written from empty gives the expected list. The comparison covers seed ids
        // too, so a lost link shows here.
        EXPECT_EQ(await(store.getCachedActions()), await(written.getCachedActions())) << c.name;
        database->close();
        empty->close();
    }
}

TEST_F(ActionLocalDatasourceTest, AnOlderSnapshotNeverRevertsLaterWrites) {
    ActionEntity edited = cachedAction("edited", kBase);
    await(actions.mergeActions({edited, cachedAction("removed", kBase - 1)}));
    // Taken before the three writes below, so it stands for the moment the download began. The
    // replace uses it to tell which rows changed later.
    const domain::CacheWriteMark started = actions.writeMark();

    edited.title = "edited after the download began";
    await(actions.cacheActionDetail(edited));
    await(actions.addActionToCache(cachedAction("created", kBase + 5)));
    await(actions.removeActionFromCache("removed"));

    // What the service listed before those writes.
    await(actions.cacheActions(
        {cachedAction("edited", kBase), cachedAction("removed", kBase - 1), cachedAction("listed", kBase - 2)},
        started));
    // The snapshot contradicts each later write: it has the old title of "edited", still lists
    // "removed" and does not know "created". All three writes win, while "listed", which nothing
    // touched, is added. The order follows the times: kBase + 5, kBase, kBase - 2.
    EXPECT_EQ(idsOf(await(actions.getCachedActions())), (QStringList{"created", "edited", "listed"}));
    EXPECT_EQ(await(actions.getCachedActionDetail("edited"))->title, "edited after the download began");

    // A download that began after them replaces everything.
    await(actions.cacheActions({cachedAction("listed", kBase - 2)}, actions.writeMark()));
    // With a mark taken after the writes nothing counts as newer than the snapshot, so "created"
    // and "edited" are now removed.
    EXPECT_EQ(idsOf(await(actions.getCachedActions())), (QStringList{"listed"}));
}

TEST_F(ActionLocalDatasourceTest, CommitmentsJoinTheirOwnActionsOnly) {
    await(actions.addActionToCache(cachedAction("a1", kBase)));
    await(otherActions.addActionToCache(cachedAction("a2", kBase)));
    await(commitments.addCommitmentToCache(cachedCommitment("c1", "a1")));
    await(commitments.addCommitmentToCache(cachedCommitment("c-free", std::nullopt)));
    await(otherCommitments.addCommitmentToCache(cachedCommitment("c-theirs", "a2")));
    // Points the other account's commitment at a1 directly in the table. A join on the action id
    // alone would then return two commitments for a1, so the user has to be matched as well.
    await(database->customStatement("UPDATE commitments SET action_id = 'a1' WHERE commitment_id = 'c-theirs'"));

    const ActionEntity a1 = *await(actions.getCachedActionDetail("a1"));
    ASSERT_EQ(a1.commitments.size(), 1);
    EXPECT_EQ(a1.commitments.front().id, "c1");
    // The milliseconds of a commitment's time survive the cache.
    EXPECT_EQ(a1.commitments.front().timestamp.toMSecsSinceEpoch(), 1'750'000'000'123);

    // Removing an action also removes the commitments made under it. "c1" goes, and "c-free",
    // which names no action, stays.
    await(actions.removeActionFromCache("a1"));
    EXPECT_EQ(await(actions.getCachedActionDetail("a1")), std::nullopt);
    QStringList left;
    for (const auto& c : await(commitments.getCachedCommitments())) {
        left.append(c.id);
    }
    EXPECT_EQ(left, QStringList{"c-free"});
}

TEST_F(ActionLocalDatasourceTest, SearchesTheUsersActionsByEveryFilter) {
    // Noon on purpose: an end date must cover its whole day. "last-second" at 23:59:59 on that day
    // is inside and "next-day" at midnight is outside, whatever time of day the filter carries.
    const QDateTime endDay(QDate(2026, 3, 10), QTime(12, 0));
    ActionEntity lastSecond =
        cachedAction("last-second", QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59)).toMSecsSinceEpoch());
    lastSecond.title = "Walked 100% of the way";
    lastSecond.seedIds = {7, 9};
    ActionEntity nextDay = cachedAction("next-day", QDateTime(QDate(2026, 3, 11), QTime(0, 0)).toMSecsSinceEpoch());
    nextDay.title = "walked home";
    nextDay.seedIds = {3};
    // The title contains 100 followed by another digit, and the description contains an
    // underscore. The first would match "100%" if the percent sign acted as a wildcard; the second
    // shows that the keyword also looks in the description.
    ActionEntity wildcard = cachedAction("wildcard", QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toMSecsSinceEpoch());
    wildcard.title = "Walked 1000 steps";
    wildcard.description = "under_score";
    wildcard.seedIds = {1};
    wildcard.type = ActionType::negative;
    wildcard.actionRank = 3;
    await(actions.mergeActions({lastSecond, nextDay, wildcard}));
    // Belongs to the other account, yet would match the keyword and lie before the end date. It
    // appears in no expected list, so a search that forgot the user would fail.
    await(otherActions.addActionToCache([] {
        ActionEntity theirs = cachedAction("theirs", QDateTime(QDate(2026, 3, 5), QTime(8, 0)).toMSecsSinceEpoch());
        theirs.title = "walked";
        return theirs;
    }()));

    // Fields that are not named stay unset and do not filter. Seeds match if an action has at
    // least one of them: {3, 7} finds "next-day" through 3 and "last-second" through 7. An empty
    // seed list means no restriction, not no result. Expected ids run from newest to oldest.
    const struct {
        const char* name;
        ActionSearchFilters filters;
        QStringList expected;
    } cases[] = {
        {"no filter", {}, {"next-day", "last-second", "wildcard"}},
        {"keyword ignores ASCII case", {.keyword = "WALKED"}, {"next-day", "last-second", "wildcard"}},
        {"percent is literal", {.keyword = "100%"}, {"last-second"}},
        {"underscore is literal", {.keyword = "r_s"}, {"wildcard"}},
        {"underscore matches no other letter", {.keyword = "rxs"}, {}},
        {"whole end day counts", {.endDate = endDay}, {"last-second", "wildcard"}},
        {"from a start", {.startDate = QDateTime(QDate(2026, 3, 2), QTime(0, 0))}, {"next-day", "last-second"}},
        {"type and rank", {.type = ActionType::negative, .rank = 3}, {"wildcard"}},
        {"any of the seeds", {.seedIds = QList<qint64>{3, 7}}, {"next-day", "last-second"}},
        {"empty seed list keeps all", {.seedIds = QList<qint64>{}}, {"next-day", "last-second", "wildcard"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idsOf(await(actions.searchCachedActions(c.filters))), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
