// The repositories over the real caches and the test service: cache first,
// the consistent action snapshot with its retries, budget and refresh
// generations, and writes whose cache update is best effort.
#include "features/verdane/infrastructure/action_repository_impl.h"
#include "features/verdane/infrastructure/commitment_repository_impl.h"
#include "features/verdane/infrastructure/verdane_remote_datasource_impl.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "features/verdane/infrastructure/action_local_datasource_impl.h"
#include "features/verdane/infrastructure/commitment_local_datasource_impl.h"
#include "tests/features/verdane/infrastructure/verdane_service_fixture.h"
#include "tests/support/qt_printers.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTemporaryDir>

namespace verdane::test {
namespace {

using domain::ActionEntity;
using domain::ActionRepositoryImpl;
using domain::CommitmentEntity;
using domain::CommitmentRepositoryImpl;

// The same value as the default `newest` of seedActions, which stamps action i at newest - i. So
// +10 sorts ahead of every seeded action, and a1 (at -1) is the newest of them.
constexpr qint64 kSeededNewest = 1'750'000'000'000;

// The history read gate as the repository sees it: closed until the test opens it.
class RepositoryTestGate : public QObject {
    Q_OBJECT
public:
    // Open by default, so a test that does not touch the gate runs straight through it.
    bool open = true;
    void release() {
        // Set before the signal, because a task that reaches the gate after the emission would
        // otherwise wait for a signal that has already passed.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Takes the pointer by value: the coroutine frame keeps its own copy across the suspension, and a
// QPointer turns null if the gate is destroyed. A gate that is gone counts as open.
QCoro::Task<> waitAtRepositoryGate(QPointer<RepositoryTestGate> gate) {
    if (!gate || gate->open) {
        co_return;
    }
    auto opening = qCoro(gate.data(), &RepositoryTestGate::opened);
    co_await std::move(opening);
}

QStringList repositoryIds(const QList<ActionEntity>& actions) {
    QStringList ids;
    for (const ActionEntity& action : actions) {
        ids.append(action.id);
    }
    return ids;
}

CommitmentEntity cachedCommitmentFor(const QString& id) {
    CommitmentEntity commitment;
    commitment.id = id;
    commitment.content = "theirs";
    commitment.timestamp = QDateTime::fromMSecsSinceEpoch(kSeededNewest);
    return commitment;
}

// Runs the task to its end and returns the text of its failure, or an empty string when it
// succeeded, so comparing with an expected message also fails on an unexpected success. Exceptions
// of other types pass through and fail the test.
template <typename T>
QString repositoryFailure(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const AppException& e) {
        return e.message();
    } catch (const TextFormError& e) {
        return e.toString();
    }
    return {};
}

// Each test has its own cache file, while resetService only renews the service. Rows cached before
// a reset are therefore still there afterwards, and some tests below count on that.
class VerdaneRepositoryTest : public VerdaneServiceTest {
protected:
    void SetUp() override {
        VerdaneServiceTest::SetUp();
        cacheDir = std::make_unique<QTemporaryDir>();
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(cacheDir->filePath("verdane_app.db")));
        actionCache = std::make_shared<domain::ActionLocalDatasourceImpl>(database, "u1");
        commitmentCache = std::make_shared<domain::CommitmentLocalDatasourceImpl>(database, "u1");
    }

    // Every call signs in anew and builds a repository with its own refresh generation, but they
    // share the one actionCache. A test that checks generations must keep a single repository.
    std::unique_ptr<ActionRepositoryImpl> actionRepository(
        std::chrono::milliseconds budget = domain::ActionRepositorySettings{}.snapshotBudget) {
        const std::shared_ptr<const domain::VerdaneApiService> api = apiService();
        // The idle callback holds a QPointer and not a reference, so a repository that outlives
        // the gate does not touch a dead object.
        QPointer<RepositoryTestGate> watched = &gate;
        return std::make_unique<ActionRepositoryImpl>(
            actionCache, std::make_shared<domain::ActionRemoteDatasourceImpl>(api),
            domain::ActionRepositorySettings{.waitForIdle = [watched] { return waitAtRepositoryGate(watched); },
                                             .snapshotBudget = budget});
    }

    // The clock is fixed at 1'760'000'000'000, which lets a test check a completion time to the
    // millisecond.
    std::unique_ptr<CommitmentRepositoryImpl> commitmentRepository() {
        return std::make_unique<CommitmentRepositoryImpl>(
            commitmentCache, std::make_shared<domain::CommitmentRemoteDatasourceImpl>(apiService()),
            [] { return QDateTime::fromMSecsSinceEpoch(1'760'000'000'000); });
    }

    // The rows differ from the service's in two ways: the title starts with "stale", and the time
    // lies 1000 seconds before kSeededNewest, older than any action these tests seed.
    void cacheStale(const QStringList& ids) {
        QList<ActionEntity> stale;
        for (const QString& id : ids) {
            ActionEntity action;
            action.id = id;
            action.title = "stale " + id;
            action.timestamp = QDateTime::fromMSecsSinceEpoch(kSeededNewest - 1'000'000);
            stale.append(action);
        }
        await(actionCache->cacheActions(stale, std::nullopt));
    }

    // Keeps the order the cache returns, since tests compare it with the order of a synchronised
    // list.
    QStringList cachedIds() { return repositoryIds(await(actionCache->getCachedActions())); }

    // The query is not part of the path, so every page request counts, whatever its page and
    // including those of a repeated attempt.
    qsizetype pageReads() { return service().requests("GET", "/api/actions/all").size(); }

    RepositoryTestGate gate;
    std::unique_ptr<QTemporaryDir> cacheDir;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<domain::ActionLocalDatasourceImpl> actionCache;
    std::shared_ptr<domain::CommitmentLocalDatasourceImpl> commitmentCache;
};

TEST_F(VerdaneRepositoryTest, ASynchronisationMakesTheCompleteListTheWholeCache) {
    seedActions(250);
    // "gone" is unknown to the service and has to disappear. "a7" exists on both sides and has to
    // take the service's title in place of "stale a7".
    cacheStale({"gone", "a7"});
    const auto repository = actionRepository();
    const QList<ActionEntity> synced = await(repository->synchronizeActions(100));
    ASSERT_EQ(synced.size(), 250);
    EXPECT_EQ(synced.front().id, "a1");
    EXPECT_EQ(synced.back().id, "a250");
    EXPECT_EQ(cachedIds(), repositoryIds(synced));
    EXPECT_EQ(await(actionCache->getCachedActionDetail("a7"))->title, "action 7");
    QStringList queries;
    for (const RecordedRequest& request : service().requests("GET", "/api/actions/all")) {
        queries.append(request.query);
    }
    EXPECT_EQ(queries.first(), "page=1&size=100");
    // 250 actions at 100 per page make three pages. Page 1 has to come first because its answer
    // tells how many there are; the order of the other two is left open, hence the set.
    EXPECT_EQ(QSet<QString>(queries.begin() + 1, queries.end()), (QSet<QString>{"page=2&size=100", "page=3&size=100"}));

    // An empty list is a complete list too: it must clear the 250 cached rows and not be taken for
    // a failure.
    seedActions(0);
    EXPECT_TRUE(await(repository->synchronizeActions(100)).isEmpty());
    EXPECT_TRUE(cachedIds().isEmpty());
}

TEST_F(VerdaneRepositoryTest, AFailedSynchronisationLeavesTheCacheAsItWas) {
    const QString kept = "同步期间服务端数据持续变化，已保留原本地缓存: ";
    // Each case spoils one reply and gives the start of the expected message. In "page 3 short"
    // the metadata agrees with the other pages (3 of 3, 250 items) but the items are missing, so
    // only the final count shows it: 100 + 100 + 0 = 200 against 250. The scripts set no `times`,
    // so a second attempt meets the same reply.
    const struct {
        const char* name;
        Script script;
        QString expected;
    } cases[] = {
        {"too many pages",
         {.path = "/api/actions/all?page=1&size=100",
          .envelope =
              Envelope{.data = Json::parse(R"({"items":[],"currentPage":1,"totalPages":10001,"totalItems":0})")}},
         kept + "非法总页数: 10001"},
        {"page 2 moved",
         {.path = "/api/actions/all?page=2&size=100",
          .envelope = Envelope{.data = Json::parse(R"({"items":[],"currentPage":3,"totalPages":3,"totalItems":250})")}},
         kept + "第 2 页元数据发生变化 (current=3, pages=3, items=250)"},
        {"page 3 short",
         {.path = "/api/actions/all?page=3&size=100",
          .envelope = Envelope{.data = Json::parse(R"({"items":[],"currentPage":3,"totalPages":3,"totalItems":250})")}},
         kept + "完整分页应有 250 条，实际得到 200 条"},
        {"page 2 refused",
         {.path = "/api/actions/all?page=2&size=100", .envelope = Envelope{.code = 500, .message = "忙"}},
         "获取行为列表失败: AppException: 忙"},
        {"connection dropped mid-page",
         {.path = "/api/actions/all?page=3&size=100",
          .envelope = Envelope{.data = Json::object()},
          .dropAfterBytes = 5},
         "网络连接错误，请检查网络设置"},
    };
    for (const auto& c : cases) {
        // A fresh service per case keeps the previous case's script from answering this one.
        resetService();
        seedActions(250);
        cacheStale({"old-1", "old-2"});
        service().script(c.script);
        const QString failure = repositoryFailure(actionRepository()->synchronizeActions(100));
        // Compares the beginning only, so a message may go on after the expected part.
        EXPECT_TRUE(failure.startsWith(c.expected)) << c.name << ": " << failure.toStdString();
        EXPECT_EQ(cachedIds(), (QStringList{"old-1", "old-2"})) << c.name;
    }
}

// Ten pages: the first alone, then three batches whose pages are read while
// the batch before them is checked. Every page is asked for once, none past
// the last, and a page refused late leaves the cache as it was.
TEST_F(VerdaneRepositoryTest, ALongListIsReadAheadOncePerPageAndNeverPastItsEnd) {
    // Sorted because pages of one batch may be requested in varying order. Repeats are kept, so
    // equality with everyPage means each of the ten pages was asked for exactly once.
    const auto pagesAskedFor = [this] {
        QStringList queries;
        for (const RecordedRequest& request : service().requests("GET", "/api/actions/all")) {
            queries.append(request.query);
        }
        std::sort(queries.begin(), queries.end());
        return queries;
    };
    QStringList everyPage;
    for (int page = 1; page <= 10; ++page) {
        everyPage.append(QString("page=%1&size=100").arg(page));
    }
    std::sort(everyPage.begin(), everyPage.end());
    seedActions(950);
    cacheStale({"old"});
    const QList<ActionEntity> synced = await(actionRepository()->synchronizeActions(100));
    ASSERT_EQ(synced.size(), 950);
    for (int i = 0; i < synced.size(); ++i) {
        ASSERT_EQ(synced[i].id, QString("a%1").arg(i + 1)) << "in list order";
    }
    EXPECT_EQ(cachedIds(), repositoryIds(synced));
    EXPECT_EQ(pagesAskedFor(), everyPage);

    // How far reading has got when the refusal is noticed can vary, so these cases do not expect a
    // fixed list of pages, just no repeats and nothing outside pages 1 to 10.
    const struct {
        const char* name;
        int failingPage;
    } cases[] = {{"in the second batch", 6}, {"the last page", 10}};
    for (const auto& c : cases) {
        resetService();
        seedActions(950);
        service().script({.path = QString("/api/actions/all?page=%1&size=100").arg(c.failingPage),
                          .envelope = Envelope{.code = 500, .message = "忙"}});
        const QString failure = repositoryFailure(actionRepository()->synchronizeActions(100));
        EXPECT_TRUE(failure.startsWith("获取行为列表失败: AppException: 忙"))
            << c.name << ": " << failure.toStdString();
        // These 950 rows come from the successful synchronisation above; resetting the service did
        // not touch them.
        EXPECT_EQ(cachedIds().size(), 950) << c.name;
        const QStringList asked = pagesAskedFor();
        // A set as large as the list has no repeats. This also shows that a refused page does not
        // start a second attempt, which would ask for page 1 again.
        EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << c.name << ": a page asked twice";
        for (const QString& query : asked) {
            EXPECT_TRUE(everyPage.contains(query)) << c.name << ": " << query.toStdString();
        }
    }
}

TEST_F(VerdaneRepositoryTest, AnInconsistentFirstAttemptIsTriedOnceMore) {
    seedActions(250);
    // With `times` at 1 the second attempt gets the real page 2. The scripted one claims to be
    // page 3, which makes the first attempt inconsistent.
    service().script(
        {.path = "/api/actions/all?page=2&size=100",
         .times = 1,
         .envelope = Envelope{.data = Json::parse(R"({"items":[],"currentPage":3,"totalPages":3,"totalItems":250})")}});
    EXPECT_EQ(await(actionRepository()->synchronizeActions(100)).size(), 250);
    // Two attempts of three pages each: the second starts over at page 1 and reuses nothing from
    // the first.
    EXPECT_EQ(pageReads(), 6);
    EXPECT_EQ(cachedIds().size(), 250);
}

TEST_F(VerdaneRepositoryTest, ARefreshDuringTheDownloadSupersedesIt) {
    seedActions(120);
    cacheStale({"old"});
    const auto repository = actionRepository();
    // Closed before the synchronisation starts, so that it is still held back when the forced
    // refresh runs. The refresh itself does not wait at the gate, or the await below would never
    // return.
    gate.open = false;
    auto syncing = repository->synchronizeActions(100);
    const domain::ActionsPageResponse forced = await(repository->getActions(true, 1));
    EXPECT_EQ(forced.actions.size(), 50);
    gate.release();
    EXPECT_EQ(repositoryFailure(std::move(syncing)), "历史同步已由较新的刷新取代，本机记录已保留");
    // The 50 actions of the refreshed first page plus "old": the refresh merged its page, and the
    // superseded synchronisation replaced nothing.
    EXPECT_EQ(cachedIds().size(), 51);
    // Only the forced refresh raised the generation; the synchronisation did not.
    EXPECT_EQ(repository->refreshGeneration(), 1);
}

TEST_F(VerdaneRepositoryTest, RowsWrittenDuringTheDownloadSurviveTheReplace) {
    seedActions(150);
    // The delay keeps the download of the two pages running long enough for the local write below
    // to fall inside it.
    service().setState("records_wire", Json{{"pageDelayMs", 300}});
    const auto repository = actionRepository();
    auto syncing = repository->synchronizeActions(100);
    ActionEntity queued;
    queued.id = "from-the-sync-engine";
    queued.title = "written while the pages were read";
    // Ten milliseconds newer than kSeededNewest, so the row belongs at the front. The service does
    // not know it, and a plain replace with the downloaded list would lose it.
    queued.timestamp = QDateTime::fromMSecsSinceEpoch(kSeededNewest + 10);
    await(actionCache->mergeActions({queued}));
    const QList<ActionEntity> synced = await(std::move(syncing));
    // 150 downloaded actions and the one written meanwhile. The returned list contains it as well,
    // not just the cache.
    EXPECT_EQ(synced.size(), 151);
    EXPECT_EQ(synced.front().id, "from-the-sync-engine");
    EXPECT_EQ(cachedIds(), repositoryIds(synced));
}

TEST_F(VerdaneRepositoryTest, ASlowDownloadStopsAtItsBudgetAfterOneAttempt) {
    seedActions(10);
    cacheStale({"old"});
    // One page takes 600 ms against a budget of 250 ms, so time runs out during page 1. The single
    // read shows that no second attempt follows, unlike after an inconsistent snapshot.
    service().setState("records_wire", Json{{"pageDelayMs", 600}});
    EXPECT_EQ(repositoryFailure(actionRepository(std::chrono::milliseconds(250))->synchronizeActions(100)),
              "历史同步暂未完成，本机内容已保留");
    EXPECT_EQ(pageReads(), 1);
    EXPECT_EQ(cachedIds(), QStringList{"old"});
    EXPECT_EQ(repositoryFailure(actionRepository()->synchronizeActions(0)),
              "Invalid argument(s): pageSize: 必须大于 0");
    // Still 1: a page size of 0 is rejected before a page is requested.
    EXPECT_EQ(pageReads(), 1);
}

TEST_F(VerdaneRepositoryTest, PagesAnswerFromTheCacheUntilItRunsOut) {
    const auto repository = actionRepository();
    const domain::ActionsPageResponse empty = await(repository->getCachedActionsPage(1));
    EXPECT_TRUE(empty.actions.isEmpty());
    // An empty cache reports one page, not zero, so page 1 is always a valid page to show.
    EXPECT_EQ(empty.totalPages, 1);
    EXPECT_EQ(empty.totalItems, 0);
    EXPECT_EQ(repositoryFailure(repository->getCachedActionsPage(0)), "Invalid argument(s): page: 必须大于 0");

    seedActions(170);
    QStringList ids;
    for (int i = 1; i <= 120; ++i) {
        ids.append(QString("a%1").arg(i));
    }
    // Caches 120 of the service's 170 actions. At 50 per page that is 50 + 50 + 20, so three
    // pages, and the totals tell the source of an answer: 120 from the cache, 170 from the
    // service.
    cacheStale(ids);
    EXPECT_EQ(await(repository->getCachedActionsPage(1)).totalPages, 3);
    const domain::ActionsPageResponse third = await(repository->getActions(false, 3));
    EXPECT_EQ(third.actions.size(), 20);
    EXPECT_EQ(third.totalItems, 120);
    EXPECT_EQ(pageReads(), 0);
    EXPECT_EQ(repository->refreshGeneration(), 0);

    // Page 4 lies beyond the cached rows and is fetched: actions 151 to 170, which is 20.
    const domain::ActionsPageResponse fourth = await(repository->getActions(false, 4));
    EXPECT_EQ(fourth.totalItems, 170);
    EXPECT_EQ(fourth.actions.size(), 20);
    EXPECT_EQ(pageReads(), 1);
    // 120 + 20: the fetched page is merged in, and a121 to a150 remain uncached.
    EXPECT_EQ(await(actionCache->getCachedActionsCount()), 140);
}

TEST_F(VerdaneRepositoryTest, WritesReachTheServiceAndThenTheCache) {
    const auto repository = actionRepository();
    const domain::CreateActionResponse created =
        await(repository->createAction({.actionId = "n1",
                                        .createdAt = QDateTime::fromMSecsSinceEpoch(kSeededNewest),
                                        .title = "new",
                                        .seedIds = {4}}));
    EXPECT_EQ(created.actionId, "n1");
    EXPECT_EQ(await(actionCache->getCachedActionDetail("n1"))->seedIds, QList<qint64>{4});
    await(repository->updateAction({.actionId = "n1", .title = "renamed", .seedIds = {5}}));
    EXPECT_EQ(await(repository->getActionDetail("n1")).title, "renamed");
    EXPECT_EQ(await(actionCache->getCachedActionDetail("n1"))->seedIds, QList<qint64>{5});

    // Refuses one delete, then lets the next through. The row must survive the refusal, which
    // shows that the cache is changed after the service has agreed and not before.
    service().script({.method = "POST",
                      .path = "/api/actions/delete",
                      .times = 1,
                      .envelope = Envelope{.code = 409, .message = "已被引用"}});
    // Caught by hand because the exception type matters here; repositoryFailure would give just
    // the text.
    try {
        await(repository->deleteAction("n1"));
        ADD_FAILURE() << "deleted despite the refusal";
    } catch (const BusinessException& refusal) {
        EXPECT_EQ(refusal.message(), "已被引用");
    }
    EXPECT_TRUE(await(actionCache->getCachedActionDetail("n1")));
    await(repository->deleteAction("n1"));
    EXPECT_FALSE(await(actionCache->getCachedActionDetail("n1")));

    service().script(
        {.method = "POST", .path = "/api/actions/update", .envelope = Envelope{.code = 500, .message = "忙"}});
    // The whole text is compared, with its prefix standing twice, so a change to how the error is
    // wrapped shows up here.
    EXPECT_EQ(repositoryFailure(repository->updateAction({.actionId = "n1", .title = "x"})),
              "更新行为失败: AppException: 更新行为失败: AppException: 忙");
}

TEST_F(VerdaneRepositoryTest, CommitmentsComeFromTheCacheUnlessForcedOrEmpty) {
    const auto repository = commitmentRepository();
    const auto api = apiService();
    // Created through the API and not the repository, so the cache knows nothing of it. The first
    // read finds the cache empty and goes to the service.
    await(api->createCommitment({.commitmentId = "c1", .content = "walk"}));
    EXPECT_EQ(await(repository->getCommitments()).size(), 1);
    EXPECT_EQ(await(repository->getCachedCommitments()).size(), 1);
    await(api->createCommitment({.commitmentId = "c2", .content = "run"}));
    // Still 1 although the service now has c2: a cache with rows answers without asking. The
    // forced read then finds both, which makes two list requests in total.
    EXPECT_EQ(await(repository->getCommitments()).size(), 1);
    EXPECT_EQ(await(repository->getCommitments(true)).size(), 2);
    EXPECT_EQ(service().requests("GET", "/api/commitments/all").size(), 2);

    await(repository->completeCommitment("c1"));
    await(repository->deleteCommitment("c2"));
    const QList<CommitmentEntity> left = await(repository->getCachedCommitments());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.front().status, CommitmentStatus::fulfilled);
    // The time of the repository's injected clock, not of the service or the machine.
    EXPECT_EQ(left.front().completedAt->toMSecsSinceEpoch(), 1'760'000'000'000);

    // A forced read that fails reports the error and does not fall back to the cached list, yet
    // leaves that list in place.
    service().script({.path = "/api/commitments/all", .envelope = Envelope{.code = 500, .message = "忙"}});
    EXPECT_EQ(repositoryFailure(repository->getCommitments(true)),
              "获取承诺列表失败: AppException: 获取承诺列表失败: AppException: 忙");
    EXPECT_EQ(await(repository->getCachedCommitments()).size(), 1);
}

TEST_F(VerdaneRepositoryTest, ACreatedCommitmentIsASuccessEvenWhenTheCacheRefusesIt) {
    // Puts the same id into the shared database under u2, so that the cache write for u1 collides
    // with it.
    domain::CommitmentLocalDatasourceImpl otherAccount(database, "u2");
    await(otherAccount.addCommitmentToCache(cachedCommitmentFor("shared-id")));
    const auto repository = commitmentRepository();
    const domain::CreateCommitmentResponse created =
        await(repository->createCommitment({.commitmentId = "shared-id",
                                            .createdAt = QDateTime::fromMSecsSinceEpoch(kSeededNewest),
                                            .deadlineAt = QDateTime::fromMSecsSinceEpoch(kSeededNewest + 7'200'000),
                                            .content = "call mum"}));
    EXPECT_EQ(created.commitmentId, "shared-id");
    // In minutes, from creation to deadline: 7'200'000 ms / 60'000 = 120.
    EXPECT_EQ(created.timeFrame, 120);
    // The refused row is absent for u1, though the call succeeded. The single request below shows
    // that the cache failure did not send the creation again.
    EXPECT_TRUE(await(repository->getCachedCommitments()).isEmpty());
    EXPECT_EQ(service().requests("POST", "/api/commitments/create").size(), 1);
}

}  // namespace
}  // namespace verdane::test

#include "verdane_repository_test.moc"
