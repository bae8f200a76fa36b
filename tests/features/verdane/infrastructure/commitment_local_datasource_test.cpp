// The commitment cache over a real database file.
#include "tests/features/verdane/infrastructure/verdane_cache_fixture.h"

#include "core/error/app_exceptions.h"
#include "tests/support/qt_printers.h"

namespace verdane::test {
namespace {

using domain::CommitmentEntity;

// Checks how one account's commitments are written, linked to actions, listed and replaced while a
// second account writes to the same database. Most tests write through one account's datasource
// and read the list back, then look at the other account to see that it was left alone. Writes go
// in one by one, as steps inside a caller's transaction, or as a full snapshot that may carry a
// write mark taken earlier. This fixed epoch time in milliseconds keeps the stored times
// independent of the clock.
constexpr qint64 kNow = 1'750'000'000'000;
// 24 * 60 * 60 * 1000 milliseconds, so kNow + 7 * kDayMs lies one week after kNow.
constexpr qint64 kDayMs = 86'400'000;

// Keeps the order of the list, which the deadline test compares directly.
QStringList commitmentIds(const QList<CommitmentEntity>& list) {
    QStringList ids;
    for (const CommitmentEntity& commitment : list) {
        ids.append(commitment.id);
    }
    return ids;
}

// Returns the text of a CacheException, or an empty string when the task succeeds. Another
// exception type is not caught here and fails the test.
QString commitmentCacheFailure(QCoro::Task<> task) {
    try {
        await(std::move(task));
    } catch (const CacheException& e) {
        return e.message();
    }
    return {};
}

class CommitmentLocalDatasourceTest : public VerdaneCacheTest {};

// A commitment is stored in all three cases, but its action link survives only for "mine". An
// action cached by the other account counts as little as one that is not cached at all.
TEST_F(CommitmentLocalDatasourceTest, KeepsTheActionLinkOnlyForTheUsersCachedActions) {
    await(actions.addActionToCache(cachedAction("mine", kNow)));
    await(otherActions.addActionToCache(cachedAction("theirs", kNow)));
    await(commitments.addCommitmentToCache(cachedCommitment("c1", "mine")));
    await(commitments.addCommitmentToCache(cachedCommitment("c2", "theirs")));
    await(commitments.addCommitmentToCache(cachedCommitment("c3", "not-cached")));
    QHash<QString, std::optional<QString>> links;
    for (const CommitmentEntity& c : await(commitments.getCachedCommitments())) {
        links.insert(c.id, c.actionId);
        EXPECT_EQ(c.userId, "u1");
        EXPECT_EQ(c.timeFrame, 90);
    }
    EXPECT_EQ(links.value("c1"), std::optional<QString>("mine"));
    EXPECT_EQ(links.value("c2"), std::nullopt);
    EXPECT_EQ(links.value("c3"), std::nullopt);
}

// The steps a caller runs in its own transaction: written together with it, or not at all.
TEST_F(CommitmentLocalDatasourceTest, StepsWriteWithTheCallersTransactionOrNotAtAll) {
    await(otherActions.addActionToCache(cachedAction("theirs", kNow)));
    await(otherCommitments.addCommitmentToCache(cachedCommitment("taken", std::nullopt)));
    // Makes both steps without running them; nothing reaches the database until a transaction
    // calls them with its session. The two actions are the same each time, and only the
    // commitments vary.
    const auto steps = [&](QList<CommitmentEntity> batch) {
        return std::pair{actions.mergeActionsStep({cachedAction("a1", kNow), cachedAction("a2", kNow + 1)}),
                         commitments.addCommitmentsStep(std::move(batch))};
    };
    // Unlike commitmentCacheFailure, this also returns the text of other exceptions, because the
    // first transaction below fails with a plain std::runtime_error. CacheException comes first so
    // that its own message() is used.
    const auto failureOf = [](QCoro::Task<> task) -> QString {
        try {
            await(std::move(task));
        } catch (const CacheException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };

    // Taken before the steps exist: the mark has to move when a step is made, even though this
    // first pair is rolled back.
    const domain::CacheWriteMark before = commitments.writeMark();
    const auto [rolledActions, rolledCommitments] = steps({cachedCommitment("c1", "a1")});
    EXPECT_GT(commitments.writeMark(), before) << "counted as written when the step is made";
    // Both steps have already run when the exception is thrown, so the empty lists below show a
    // rollback and not a write that was skipped.
    EXPECT_EQ(failureOf(database->transaction([&](DatabaseSession& session) {
                  rolledActions(session);
                  rolledCommitments(session);
                  throw std::runtime_error("a later write of the caller failed");
              })),
              "a later write of the caller failed");
    EXPECT_TRUE(await(actions.getCachedActions()).isEmpty());
    EXPECT_TRUE(await(commitments.getCachedCommitments()).isEmpty());

    // "taken" belongs to the other account, so the second step throws after the first has written
    // a1 and a2, and the transaction must undo those too.
    const auto [refusedActions, refusedCommitments] = steps({cachedCommitment("taken", "a1")});
    EXPECT_EQ(failureOf(database->transaction([&](DatabaseSession& session) {
                  refusedActions(session);
                  refusedCommitments(session);
              })),
              "检测到跨账号承诺缓存主键冲突，已拒绝覆盖: taken");
    EXPECT_TRUE(await(actions.getCachedActions()).isEmpty()) << "the actions went with the refused commitments";

    // Repeats the id c1 with another action and content. The batch then has four entries but
    // yields three rows, and c1 ends with a2 and "second".
    CommitmentEntity again = cachedCommitment("c1", "a2");
    again.content = "second";
    const auto [writtenActions, writtenCommitments] = steps({cachedCommitment("c1", "a1"), cachedCommitment("c2", "theirs"),
                                                             cachedCommitment("c3", "not-cached"), again});
    // The actions go first: the earlier transactions were rolled back, so a2 is only there for
    // c1's link because the step before it wrote it in this same transaction.
    await(database->transaction([&](DatabaseSession& session) {
        writtenActions(session);
        writtenCommitments(session);
    }));
    EXPECT_EQ(await(actions.getCachedActions()).size(), 2);
    QHash<QString, CommitmentEntity> written;
    for (const CommitmentEntity& c : await(commitments.getCachedCommitments())) {
        written.insert(c.id, c);
    }
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written["c1"].actionId, std::optional<QString>("a2")) << "the later one of the same id wins";
    EXPECT_EQ(written["c1"].content, "second");
    EXPECT_EQ(written["c2"].actionId, std::nullopt) << "another account's action is no owner";
    EXPECT_EQ(written["c3"].actionId, std::nullopt);
}

TEST_F(CommitmentLocalDatasourceTest, WritesStayWithinTheAccount) {
    await(otherCommitments.addCommitmentToCache(cachedCommitment("shared", std::nullopt)));
    EXPECT_EQ(commitmentCacheFailure(commitments.addCommitmentToCache(cachedCommitment("shared", std::nullopt))),
              "检测到跨账号承诺缓存主键冲突，已拒绝覆盖: shared");
    // The snapshot path has to refuse a foreign id just as the single write does, with the same
    // text.
    EXPECT_EQ(
        commitmentCacheFailure(commitments.cacheCommitments({cachedCommitment("shared", std::nullopt)}, std::nullopt)),
        "检测到跨账号承诺缓存主键冲突，已拒绝覆盖: shared");
    EXPECT_TRUE(await(commitments.getCachedCommitments()).isEmpty());

    // An id the account already owns is overwritten in place: two writes leave one row with the
    // later content.
    CommitmentEntity twice = cachedCommitment("twice", std::nullopt);
    await(commitments.addCommitmentToCache(twice));
    twice.content = "second";
    await(commitments.addCommitmentToCache(twice));
    const QList<CommitmentEntity> mine = await(commitments.getCachedCommitments());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.front().content, "second");
    // Removing an id owned by the other account raises no error and deletes nothing.
    await(commitments.removeCommitmentFromCache("shared"));
    EXPECT_EQ(await(otherCommitments.getCachedCommitments()).size(), 1);
}

TEST_F(CommitmentLocalDatasourceTest, MarksFulfilledWithMillisecondPrecision) {
    // Updating an unknown id neither throws nor creates a row; the count of one at the end
    // confirms it.
    await(commitments.updateCommitmentInCache("absent", CommitmentStatus::fulfilled, QDateTime::currentDateTime()));
    await(commitments.addCommitmentToCache(cachedCommitment("c1", std::nullopt)));
    // The odd 321 milliseconds matter: a store that kept whole seconds would return kNow + 4000
    // and fail the comparison.
    const QDateTime done = QDateTime::fromMSecsSinceEpoch(kNow + 4321);
    await(commitments.updateCommitmentInCache("c1", CommitmentStatus::fulfilled, done));
    const CommitmentEntity read = await(commitments.getCachedCommitments()).front();
    EXPECT_EQ(read.status, CommitmentStatus::fulfilled);
    EXPECT_EQ(read.completedAt, done);
    EXPECT_EQ(read.content, "promise c1");
    EXPECT_EQ(await(commitments.getCachedCommitments()).size(), 1);
}

TEST_F(CommitmentLocalDatasourceTest, ListsByDeadlineThoseWithoutOneFirst) {
    // Written in neither the expected order nor its reverse, so the listing has to sort by
    // deadline to pass.
    await(commitments.addCommitmentToCache(cachedCommitment("next-week", std::nullopt, kNow + 7 * kDayMs)));
    await(commitments.addCommitmentToCache(cachedCommitment("none", std::nullopt)));
    await(commitments.addCommitmentToCache(cachedCommitment("tomorrow", std::nullopt, kNow + kDayMs)));
    // Sets the column to NULL by raw SQL to show that such a row still reads, with a time frame of
    // 0.
    await(database->customStatement("UPDATE commitments SET time_frame = NULL WHERE commitment_id = 'none'"));
    const QList<CommitmentEntity> listed = await(commitments.getCachedCommitments());
    EXPECT_EQ(commitmentIds(listed), (QStringList{"none", "tomorrow", "next-week"}));
    EXPECT_EQ(listed.front().timeFrame, 0);
    EXPECT_EQ(listed[1].deadline->toMSecsSinceEpoch(), kNow + kDayMs);
}

TEST_F(CommitmentLocalDatasourceTest, ASnapshotReplacesTheUsersListWhollyOrNotAtAll) {
    await(actions.addActionToCache(cachedAction("a1", kNow)));
    await(commitments.addCommitmentToCache(cachedCommitment("old", std::nullopt)));
    await(otherCommitments.addCommitmentToCache(cachedCommitment("theirs", std::nullopt)));
    // A repeated id and an empty id are both refused before the old list is lost, so "old" is
    // still there afterwards.
    for (const auto& bad : {QList<CommitmentEntity>{cachedCommitment("x", std::nullopt), cachedCommitment("x", "a1")},
                            QList<CommitmentEntity>{cachedCommitment("", std::nullopt)}}) {
        EXPECT_EQ(commitmentCacheFailure(commitments.cacheCommitments(bad, std::nullopt)),
                  "承诺完整快照包含空 ID 或重复 ID");
    }
    EXPECT_EQ(commitmentIds(await(commitments.getCachedCommitments())), QStringList{"old"});

    await(commitments.cacheCommitments({cachedCommitment("n1", "a1"), cachedCommitment("n2", "gone")}, std::nullopt));
    const QList<CommitmentEntity> replaced = await(commitments.getCachedCommitments());
    const QStringList replacedIds = commitmentIds(replaced);
    // Compared as sets, since these two have no deadline to order them by.
    EXPECT_EQ(QSet<QString>(replacedIds.begin(), replacedIds.end()), (QSet<QString>{"n1", "n2"}));
    for (const CommitmentEntity& c : replaced) {
        EXPECT_EQ(c.actionId, c.id == "n1" ? std::optional<QString>("a1") : std::nullopt);
    }

    // An empty snapshot is valid and clears this user's list, but not the other account's.
    await(commitments.cacheCommitments({}, std::nullopt));
    EXPECT_TRUE(await(commitments.getCachedCommitments()).isEmpty());
    EXPECT_EQ(commitmentIds(await(otherCommitments.getCachedCommitments())), QStringList{"theirs"});
}

TEST_F(CommitmentLocalDatasourceTest, AnOlderSnapshotKeepsCommitmentsWrittenSinceItBegan) {
    await(commitments.addCommitmentToCache(cachedCommitment("done", std::nullopt)));
    // The mark stands for the moment the snapshot's read began. "done" was first written before
    // it; the new "created" and the update of "done" come after it.
    const domain::CacheWriteMark started = commitments.writeMark();
    await(commitments.addCommitmentToCache(cachedCommitment("created", std::nullopt)));
    await(commitments.updateCommitmentInCache("done", CommitmentStatus::fulfilled, QDateTime::currentDateTime()));

    // Without the mark, "created" would be dropped for not being in the snapshot. With it,
    // "created" stays, "done" keeps its fulfilled status over the snapshot's copy, and "listed" is
    // added, which makes three.
    await(commitments.cacheCommitments(
        {cachedCommitment("done", std::nullopt), cachedCommitment("listed", std::nullopt)}, started));
    QHash<QString, CommitmentStatus> statuses;
    for (const CommitmentEntity& c : await(commitments.getCachedCommitments())) {
        statuses.insert(c.id, c.status);
    }
    EXPECT_EQ(statuses.keys().size(), 3);
    EXPECT_TRUE(statuses.contains("created"));
    EXPECT_TRUE(statuses.contains("listed"));
    EXPECT_EQ(statuses.value("done"), CommitmentStatus::fulfilled);
}

}  // namespace
}  // namespace verdane::test
