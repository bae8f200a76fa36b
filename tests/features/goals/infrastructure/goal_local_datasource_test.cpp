// The per-user goal and custom-seed caches over the real key-value store:
// where large texts are decoded and large lists encoded, damaged caches,
// per-user keys, and overlapping read-modify-writes.
#include "core/platform/local_time.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "core/storage/storage_service.h"
#include "features/goals/infrastructure/goal_cache_writes.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class GoalLocalDatasourceTest : public SessionTest {
protected:
    struct Seen {
        GoalCacheCodecStep step;
        bool onWorker;
        bool operator==(const Seen&) const = default;
    };

    std::shared_ptr<GoalLocalDatasourceImpl> cache(QString userId = QStringLiteral("u1")) {
        return std::make_shared<GoalLocalDatasourceImpl>(
            storage_, std::move(userId),
            [this](GoalCacheCodecStep step, bool onWorker) {
                seen_.push_back({step, onWorker});
            },
            writes_);
    }
    static QCoro::Task<> markDone(QCoro::Task<> task, bool* done) {
        co_await std::move(task);
        *done = true;
    }
    static Goal goal(const std::string& id, const std::string& title = "Goal") {
        return Goal::fromJson(GoalServiceTest::goalJson(id, title));
    }
    static QList<Goal> goals(int count) {
        QList<Goal> list;
        for (int i = 0; i < count; ++i) {
            list.append(goal("g" + std::to_string(i)));
        }
        return list;
    }
    // A stored array of one goal padded with blanks to exactly `length` UTF-16 units.
    QString paddedCacheText(qsizetype length) {
        const QString text = json::dump(Json::array({goal("g1").toJson()}));
        return text.left(text.size() - 1) + QString(length - text.size(), u' ') + QLatin1Char(']');
    }
    QStringList idsOf(const QList<Goal>& list) {
        QStringList ids;
        for (const Goal& g : list) {
            ids.append(g.id);
        }
        return ids;
    }

    std::vector<Seen> seen_;
    std::shared_ptr<GoalCacheWrites> writes_ = std::make_shared<GoalCacheWrites>();
};

TEST_F(GoalLocalDatasourceTest, LargeTextsAreDecodedOnAWorkerFromTheThreshold) {
    for (const auto& [length, onWorker] :
         {std::pair{goalCacheDecodeThreshold - 1, false}, std::pair{goalCacheDecodeThreshold, true}}) {
        const QString text = paddedCacheText(length);
        ASSERT_EQ(text.size(), length);
        await(storage_->set(QStringLiteral("user_u1_goals_cache"), text));
        seen_.clear();
        EXPECT_EQ(idsOf(await(cache()->getCachedGoals())), QStringList{QStringLiteral("g1")});
        EXPECT_EQ(seen_, (std::vector<Seen>{{GoalCacheCodecStep::decode, onWorker}})) << length;
    }
}

TEST_F(GoalLocalDatasourceTest, ALargeCacheReadsInOrderAndOneBadRecordEmptiesIt) {
    // Enough records to be read in more than one part; the bad one lies in the last.
    const QList<Goal> many = goals(2100);
    await(cache()->cacheGoals(many));
    ASSERT_GE(await(storage_->get<QString>(QStringLiteral("user_u1_goals_cache")))->size(), goalCacheDecodeThreshold);
    EXPECT_EQ(await(cache()->getCachedGoals()), many);

    Json stored = Json::array();
    for (const Goal& g : many) {
        stored.push_back(g.toJson());
    }
    stored[1900].erase("createdAt");
    await(storage_->set(QStringLiteral("user_u1_goals_cache"), json::dump(stored)));
    EXPECT_TRUE(await(cache()->getCachedGoals()).isEmpty());
    stored[1900] = 7;
    await(storage_->set(QStringLiteral("user_u1_goals_cache"), json::dump(stored)));
    EXPECT_TRUE(await(cache()->getCachedGoals()).isEmpty());
}

TEST_F(GoalLocalDatasourceTest, StoredTextsReadAsTheirWholeJsonDecodeWouldAtAnySize) {
    // Titles with the characters that separate and nest elements, inside strings.
    const QString a = json::dump(goal("g1", R"(x, [y] {z} "q" \)").toJson());
    const QString b = json::dump(goal("g2", R"(\\" ], {)").toJson());
    // Characters beyond ASCII, one beyond the 16-bit plane, next to quotes, escapes and separators.
    const QString c = json::dump(goal("g3", "\"每天\\😀, [读书] {笔记}\\").toJson());
    // A UTF-16 unit without its pair, inside a title and after an element:
    // each element is turned into UTF-8 as the whole text would be.
    const QString lone(QChar(0xD83D));
    const QString aWithLone = QString(a).replace(QStringLiteral("[y]"), u'[' + lone + QStringLiteral("y]"));
    const QStringList both{QStringLiteral("g1"), QStringLiteral("g2")};
    const struct {
        QString text;
        QStringList ids;
    } cases[] = {
        {u'[' + a + u',' + b + u']', both},
        {QStringLiteral(" \n\t[ ") + a + QStringLiteral(" ,\r\n") + b + QStringLiteral(" ]\r\n "), both},
        {QStringLiteral("\uFEFF[") + a + u']', {QStringLiteral("g1")}},
        {u'[' + c + u',' + a + u',' + c + u']', {QStringLiteral("g3"), QStringLiteral("g1"), QStringLiteral("g3")}},
        {u'[' + aWithLone + u',' + b + u']', both},
        {u'[' + a + lone + u',' + b + u']', {}},
        {u'[' + a + u',' + b + lone + u']', {}},
        {u'[' + c + QStringLiteral(",]"), {}},
        {u'[' + a + QStringLiteral(",]"), {}},
        {QStringLiteral("[,") + a + u']', {}},
        {u'[' + a + QStringLiteral(",,") + b + u']', {}},
        {u'[' + a + u' ' + b + u']', {}},
        {u'[' + a + u',' + b, {}},
        {u'[' + a + QStringLiteral("]]"), {}},
        {u'[' + a + QStringLiteral("] x"), {}},
        {u'[' + a + QStringLiteral(",{]"), {}},
        {u'[' + a + QStringLiteral("}"), {}},
        {u'[' + a + QStringLiteral(",[") + b + QStringLiteral("]]"), {}},
        {u'[' + a + QStringLiteral(",\"g2\"]"), {}},
    };
    for (const auto& [text, ids] : cases) {
        // As typed, and padded with blanks after its bracket past the size decoded on workers.
        const qsizetype bracket = text.indexOf(u'[');
        const QString padded = text.left(bracket + 1) + QString(goalCacheDecodeThreshold, u' ') + text.mid(bracket + 1);
        for (const QString& stored : {text, padded}) {
            await(storage_->set(QStringLiteral("user_u1_goals_cache"), stored));
            EXPECT_EQ(idsOf(await(cache()->getCachedGoals())), ids) << text.toStdString();
        }
    }
}

TEST_F(GoalLocalDatasourceTest, ElementsWrittenElsewhereReadAsTheirDecodedJsonReads) {
    // Elements in the form the cache writes, between ones it never writes but
    // reads (an older writer's numeric id, a real deadline, a missing key, a
    // milestone list kept as text), in a cache small and large.
    const std::vector<Json> others = {
        GoalServiceTest::goalJson("n", "Numeric id", [](Json& g) { g["goalId"] = 42; }),
        GoalServiceTest::goalJson("r", "Real deadline", [](Json& g) { g["deadline"] = 1780000000000.5; }),
        GoalServiceTest::goalJson("m", "No sync time", [](Json& g) { g.erase("syncedAt"); }),
        GoalServiceTest::goalJson("t", "Milestones as text",
                                  [](Json& g) { g["milestones"] = R"([{"date":"2026-02-01","content":"a"}])"; }),
    };
    for (const int written : {3, 900}) {
        Json stored = Json::array();
        QList<Goal> expected;
        std::size_t next = 0;
        for (int i = 0; i < written; ++i) {
            Goal g = goal("w" + std::to_string(i), "目标 \"" + std::to_string(i) + "\"");
            g.deadline = localTime::fromMSecsSinceEpoch(1780000000000 + qint64(i) * 86400000);
            g.milestones = {{QStringLiteral("2026-03-0%1").arg(i % 9 + 1), QStringLiteral("第 %1 步").arg(i)}};
            stored.push_back(g.toJson());
            expected.append(g);
            if (i % std::max(written / 5, 1) == 0) {
                const Json& other = others[next++ % others.size()];
                stored.push_back(other);
                expected.append(Goal::fromJson(other));
            }
        }
        await(storage_->set(QStringLiteral("user_u1_goals_cache"), json::dump(stored)));
        EXPECT_EQ(await(cache()->getCachedGoals()), expected) << written;
    }
}

TEST_F(GoalLocalDatasourceTest, LargeListsAreEncodedOnAWorkerFromTheThreshold) {
    for (const auto& [count, onWorker] :
         {std::pair{goalCacheEncodeThreshold - 1, false}, std::pair{goalCacheEncodeThreshold, true}}) {
        seen_.clear();
        await(cache()->cacheGoals(goals(int(count))));
        EXPECT_EQ(seen_, (std::vector<Seen>{{GoalCacheCodecStep::encode, onWorker}})) << count;
        EXPECT_EQ(await(cache()->getCachedGoals()).size(), count);
    }
}

TEST_F(GoalLocalDatasourceTest, ADamagedCacheReadsAsEmptyAndIsReplacedByTheNextWrite) {
    for (const char* damaged : {"not json", R"({"goalId":"g1"})", R"([1,2])", R"([{"goalId":"g1","title":"x"}])"}) {
        await(storage_->set(QStringLiteral("user_u1_goals_cache"), QString::fromUtf8(damaged)));
        EXPECT_TRUE(await(cache()->getCachedGoals()).isEmpty()) << damaged;
        EXPECT_EQ(await(storage_->get<QString>(QStringLiteral("user_u1_goals_cache"))), QString::fromUtf8(damaged));
    }
    await(cache()->cacheGoal(goal("new")));
    EXPECT_EQ(idsOf(await(cache()->getCachedGoals())), QStringList{QStringLiteral("new")});
}

TEST_F(GoalLocalDatasourceTest, OneGoalIsReplacedInPlaceOrAppended) {
    const auto goalCache = cache();
    await(goalCache->cacheGoals({goal("a"), goal("b"), goal("c")}));
    await(goalCache->cacheGoal(goal("b", "Renamed")));
    await(goalCache->cacheGoal(goal("d")));
    const QList<Goal> cached = await(goalCache->getCachedGoals());
    EXPECT_EQ(idsOf(cached), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(cached[1].name, QStringLiteral("Renamed"));
    await(goalCache->deleteCachedGoal(QStringLiteral("a")));
    EXPECT_EQ(idsOf(await(goalCache->getCachedGoals())), (QStringList{"b", "c", "d"}));
}

TEST_F(GoalLocalDatasourceTest, OverlappingWritesOfOneUserLoseNothing) {
    // Two data sources over the same store and user, as the sync engine and the app have.
    const auto first = cache();
    const auto second = cache();
    await(first->cacheGoals({goal("a")}));
    bool doneB = false;
    bool doneC = false;
    bool doneDelete = false;
    auto b = markDone(first->cacheGoal(goal("b")), &doneB);
    auto c = markDone(second->cacheGoal(goal("c")), &doneC);
    auto d = markDone(second->deleteCachedGoal(QStringLiteral("a")), &doneDelete);
    ASSERT_TRUE(spinUntil([&] { return doneB && doneC && doneDelete; }));
    EXPECT_EQ(idsOf(await(first->getCachedGoals())), (QStringList{"b", "c"}));
    // Once the writes end, no line of theirs is kept.
    EXPECT_EQ(writes_->activeKeys(), 0);
}

TEST_F(GoalLocalDatasourceTest, TheWriteOrderBelongsToItsStoreAndNotToAnAddress) {
    // A line held open on this store's key: this store's write waits; writes of the same key to
    // other stores, made and freed one after another (as a store at a freed store's address
    // would be), go through meanwhile, each in a line of its own.
    std::optional<GoalCacheWrites::Turn> held;
    held.emplace(writes_->join(QStringLiteral("user_u1_goals_cache")));
    bool mineDone = false;
    // The data source that asked is gone before the write gets its turn; the write still lands.
    auto mine = markDone(cache()->cacheGoals({goal("mine")}), &mineDone);
    QTemporaryDir otherHome;
    for (int round = 0; round < 3; ++round) {
        const auto prefs =
            await(PreferencesStore::open(otherHome.filePath(QStringLiteral("prefs-%1.json").arg(round))));
        auto other = std::make_shared<GoalLocalDatasourceImpl>(std::make_shared<SharedPreferencesStorageService>(prefs),
                                                               QStringLiteral("u1"));
        await(other->cacheGoals({goal("other")}));
        EXPECT_EQ(idsOf(await(other->getCachedGoals())), QStringList{QStringLiteral("other")});
    }
    EXPECT_FALSE(mineDone);
    held.reset();
    ASSERT_TRUE(spinUntil([&] { return mineDone; }));
    EXPECT_EQ(idsOf(await(cache()->getCachedGoals())), QStringList{QStringLiteral("mine")});
}

TEST_F(GoalLocalDatasourceTest, KeysArePerUserAndClearingLeavesTheSeeds) {
    await(cache()->cacheGoals({goal("mine")}));
    await(cache(QStringLiteral("guest"))->cacheGoals({goal("guests")}));
    CustomSeedLocalDatasourceImpl seeds(storage_, QStringLiteral("u1"));
    await(
        seeds.cacheCustomSeeds({CustomSeed{QStringLiteral("s1"), QStringLiteral("Calm"), std::nullopt, std::nullopt}}));
    EXPECT_TRUE(await(storage_->containsKey(QStringLiteral("user_u1_goals_last_sync"))));
    EXPECT_EQ(idsOf(await(cache(QStringLiteral("guest"))->getCachedGoals())), QStringList{QStringLiteral("guests")});

    await(cache()->clearCache());
    EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("user_u1_goals_cache"))));
    EXPECT_FALSE(await(storage_->containsKey(QStringLiteral("user_u1_goals_last_sync"))));
    EXPECT_EQ(await(seeds.getCachedCustomSeeds()).size(), 1);
    EXPECT_EQ(idsOf(await(cache(QStringLiteral("guest"))->getCachedGoals())), QStringList{QStringLiteral("guests")});
}

}  // namespace
}  // namespace verdane::test
