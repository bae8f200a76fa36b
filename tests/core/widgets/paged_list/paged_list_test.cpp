// The paged list over real HTTP to the test service: de-duplication by item
// key, retry after a failed page, head refresh and its banner, stale results,
// cache-first pages through the page read cache, and the item views: built
// near the viewport only, interactive, kept by key across reloads.
#include "core/database/app_database.h"
#include "core/network/snapshots/page_read_cache.h"
#include "core/network/api/user_api.h"
#include "core/theme/app_scope.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/paged_list/paged_list.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <coroutine>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using Items = AppPagedList<Json>;

// Exact texts of the footer's error, the banner for waiting updates and the banner after a failed
// refresh. They depend on the Chinese locale that SetUp gives to root.
const QString kLoadFailed = QStringLiteral("暂时无法加载，请重试");
const QString kUpdates = QStringLiteral("有更新，点击刷新");
const QString kRefreshFailed = QStringLiteral("刷新未完成，点击重试");

// Keeps the page reads of one kind from going out until the test releases
// them, so that a test can look at the list while a read is under way.
class ReadGate {
public:
    // The first `passing` reads of that kind still go through (a stored page is
    // read back through the same loader before the live read).
    void hold(QString kind, int passing = 0) {
        // Replaces an earlier hold, while reads already waiting stay in the queue until release().
        held_ = std::move(kind);
        passing_ = passing;
    }
    // Uses up one of the passing reads, so it must be asked exactly once per read. Reads of
    // another kind return early and leave the count alone.
    bool holds(const QString& kind) {
        if (!held_ || *held_ != kind) {
            return false;
        }
        // With hold(kind, 1) the first read sees 1, goes through and leaves 0; the second sees 0
        // and is held.
        return passing_-- <= 0;
    }
    int waiting() const { return int(waiting_.size()); }
    // Lets the held reads go out, in the order they came; later reads pass.
    void release() {
        // Cleared before anything is resumed, so a read that a resumed one sets off passes
        // straight through.
        held_.reset();
        // The queue is swapped out first, so the loop walks a vector that nothing can grow while
        // the reads run.
        for (std::coroutine_handle<> read : std::exchange(waiting_, {})) {
            // Runs the read on this call stack until it next suspends.
            read.resume();
        }
    }

    // The awaiter behind a held read: it refuses to be ready, so the coroutine suspends, and
    // leaves its handle with the gate. The await itself yields no value.
    struct Passage {
        ReadGate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> read) { gate->waiting_.push_back(read); }
        void await_resume() const noexcept {}
    };
    Passage passage() { return Passage{this}; }

private:
    // Empty means that nothing is held, which is how a fresh fixture starts.
    std::optional<QString> held_;
    int passing_ = 0;
    // The gate does not own these coroutines. release() takes each handle out of the list before
    // resuming it, so none is resumed twice.
    std::vector<std::coroutine_handle<>> waiting_;
};

// Counts each page whose answer came (`answered`), so that a test can wait for a late one.
QCoro::Task<AppListPage<Json>> loadItems(UserApi api, QString kind, int page, int* answered, ReadGate* gate) {
    // Asked before the request is made, so a held read has sent nothing and does not show up in
    // requestsFor.
    if (gate->holds(kind)) {
        ReadGate::Passage passage = gate->passage();
        co_await passage;
    }
    QueryParameters query;
    // The page goes before the kind, as in itemsPath, and requestsFor matches on a query that
    // starts with the page.
    query.append({QStringLiteral("page"), QString::number(page)});
    query.append({QStringLiteral("kind"), kind});
    auto request = api.get(QStringLiteral("/items"), query);
    const Json data = co_await std::move(request);
    // Reached when the read returned a value; one that ends in an exception is not counted. The
    // caller gets the result after this, so a test must still run pending events once the count is
    // right.
    ++*answered;
    AppListPage<Json> result;
    for (const Json& item : data.at("items")) {
        result.items.append(item);
    }
    // An answer without the flag means that more pages may follow.
    result.isLast = data.value("isLast", false);
    co_return result;
}

// Builds the data of one page in the shape loadItems reads. The id a comes with the title "item
// a", which is the text its label shows.
Json page(std::initializer_list<const char*> ids, bool isLast) {
    Json items = Json::array();
    for (const char* id : ids) {
        items.push_back({{"id", id}, {"title", std::string("item ") + id}});
    }
    return {{"items", items}, {"isLast", isLast}};
}

// These items have no title, so their labels show the id itself, n0 up to n29 for a count of 30.
// Another prefix gives a page that shares no key with the first.
Json numbered(int count, bool isLast, const char* prefix = "n") {
    Json items = Json::array();
    for (int i = 0; i < count; ++i) {
        items.push_back({{"id", prefix + std::to_string(i)}});
    }
    return {{"items", items}, {"isLast", isLast}};
}

// An item's view: its id, or its title when it has one, 40 pixels high.
QLabel* itemLabel(const Json& item) {
    // The fallback is evaluated in any case, so an item needs an id even when it has a title.
    auto* label = new QLabel(QString::fromStdString(item.value("title", item.at("id").get<std::string>())));
    label->setObjectName(QStringLiteral("item-view"));
    label->setFixedHeight(40);
    return label;
}

// Runs a real list in root against the scripted test service. A test scripts answers by page,
// shows a list, waits for it to settle and then compares its keys, texts and the requests recorded
// by the service.
class PagedListTest : public TestServiceTest {
protected:
    void SetUp() override {
        // Comes first, because the chain below needs the address of the running service.
        TestServiceTest::SetUp();
        chain = std::make_unique<ServiceChain>(service().url("/api"));
        // Child widgets inherit the locale, so lists added to root use the texts compared above.
        root.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        root.resize(360, 480);
        new QVBoxLayout(&root);
    }

    // Carries the /api prefix, which the loader leaves out because it is part of the base address
    // given to the chain.
    static QString itemsPath(int pageNumber, const QString& kind = QStringLiteral("all")) {
        return QStringLiteral("/api/items?page=%1&kind=%2").arg(pageNumber).arg(kind);
    }
    // Without a count the answer serves its path for good. With a count of 1 it serves once and
    // the next answer scripted for the same path takes over, so tests script them in the order
    // they are to be used.
    void answer(int pageNumber, const Json& data, std::optional<int> times = std::nullopt,
                const QString& kind = QStringLiteral("all")) {
        service().script({.path = itemsPath(pageNumber, kind), .times = times, .envelope = Envelope{.data = data}});
    }
    // The failure shows both in the HTTP status and in the envelope's code.
    void fail(int pageNumber, int status, std::optional<int> times = std::nullopt) {
        service().script({.path = itemsPath(pageNumber),
                          .times = times,
                          .status = status,
                          .envelope = Envelope{.code = status, .message = "failed"}});
    }
    int requestsFor(int pageNumber) const {
        int count = 0;
        for (const RecordedRequest& r : service().requests(QStringLiteral("GET"), QStringLiteral("/api/items"))) {
            // The & at the end keeps page 1 from also counting page 10. The kind is not looked at,
            // so reads of different queries add up.
            count += r.query.startsWith(QStringLiteral("page=%1&").arg(pageNumber)) ? 1 : 0;
        }
        return count;
    }

    // Two calls with the same kind give the same query, so passing a second set with a new
    // revision refreshes the list, while another kind starts it over.
    Items::Params params(std::optional<QString> cacheNamespace = std::nullopt, QString kind = QStringLiteral("all")) {
        Items::Params p;
        p.query = Json{{"kind", kind.toStdString()}};
        p.cacheNamespace = std::move(cacheNamespace);
        // The loader copies the api and the kind but holds plain pointers to the counter and the
        // gate, so both must outlive the list.
        p.loadPage = [api = UserApi(chain->client, QStringLiteral("u1")), kind, answered = &answeredPages,
                      gate = &gate](int n) { return loadItems(api, kind, n, answered, gate); };
        p.itemKey = [](const Json& item) { return QString::fromStdString(item.at("id").get<std::string>()); };
        p.itemBuilder = [](QWidget*, const Json& item) { return itemLabel(item); };
        p.emptyView = [] {
            auto* empty = new QLabel(QStringLiteral("暂无记录"));
            empty->setObjectName(QStringLiteral("empty-view"));
            return empty;
        };
        return p;
    }

    Items* show(Items::Params p) {
        auto* list = new Items(std::move(p));
        // The layout hands the list over to root, which deletes it unless a test does so earlier.
        root.layout()->addWidget(list);
        // A child of the list, so it goes away together with it when a test deletes the list.
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::Fatal, list);
        root.show();
        // Not an ASSERT, which would return without a value and so cannot be used in a function
        // that returns the list.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        return list;
    }

    static bool idle(const Items* list) { return !list->loading() && !list->refreshingHead(); }
    // Idle, and still idle once the steps scheduled after the last one ran.
    static bool settle(const Items* list) {
        // One round is not enough: the end of a load can schedule a further step, and the list
        // looks idle until that step starts. The second round runs it and waits again.
        for (int round = 0; round < 2; ++round) {
            runPendingEvents();
            if (!spinUntil([list] { return idle(list); })) {
                return false;
            }
        }
        return true;
    }
    // A missing label and a hidden one both give an empty string, so tests can compare the text
    // without checking visibility.
    static QString footerError(const Items* list) {
        const auto* label = list->footer()->findChild<QLabel*>(QStringLiteral("app-paged-list-error"));
        return label && label->isVisible() ? label->text() : QString();
    }
    static void clickRetry(Items* list) {
        auto* retry = list->footer()->findChild<QPushButton*>(QStringLiteral("app-paged-list-retry"));
        ASSERT_NE(retry, nullptr);
        QTest::mouseClick(retry, Qt::LeftButton);
    }
    // Empty while the banner is hidden, whatever text it still holds.
    static QString bannerText(const Items* list) {
        return list->banner()->isVisible() ? list->banner()->text() : QString();
    }

    std::unique_ptr<ServiceChain> chain;
    // The loader of each list writes here through a pointer. As root is declared later, its lists
    // are destroyed before this counter.
    int answeredPages = 0;
    ReadGate gate;  // outlives the lists in `root`
    QWidget root;
};

TEST_F(PagedListTest, RepeatedItemsAppearOnceAndARepeatOnlyPageStillAdvances) {
    answer(1, page({"a", "b", "c"}, false));
    // Repeats c from the page before and d within the page itself, so both kinds of duplicate are
    // covered.
    answer(2, page({"c", "d", "d"}, false));
    // Brings nothing new. A list that waited for its item count to grow would stop here and not
    // reach page 4.
    answer(3, page({"a", "b"}, false));
    // An empty page ends the list even though it says that more would follow.
    answer(4, page({}, false));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list->nextPage(), 5);
    // The item kept under d is the whole value and not just its key.
    EXPECT_EQ(list->item(3).at("title"), "item d");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(requestsFor(n), 1) << n;
    }
    EXPECT_EQ(list->footer()->findChild<QLabel*>(QStringLiteral("empty-view")), nullptr);
    // One view per kept item, showing that item.
    EXPECT_EQ(list->findChildren<QLabel*>(QStringLiteral("item-view")).size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto* view = qobject_cast<QLabel*>(list->itemWidget(i));
        ASSERT_NE(view, nullptr) << i;
        EXPECT_EQ(view->text(), QStringLiteral("item ") + list->model()->keys()[i]);
    }
}

TEST_F(PagedListTest, AnEmptyFirstPageCompletesTheListWithTheEmptyView) {
    // Not marked as last, so it is the emptiness alone that completes the list.
    answer(1, page({}, false));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_NE(list->footer()->findChild<QLabel*>(QStringLiteral("empty-view")), nullptr);
    // The footer row is shown again by the view's next relayout, not at once.
    EXPECT_TRUE(spinUntil([&] {
        const auto* empty = list->footer()->findChild<QLabel*>(QStringLiteral("empty-view"));
        return empty && empty->isVisible();
    }));
    // The list must not go looking for items on a second page.
    EXPECT_EQ(requestsFor(2), 0);
}

TEST_F(PagedListTest, AFailedPageStopsLoadingUntilRetried) {
    answer(1, page({"a", "b"}, false));
    // Page 2 fails once and then succeeds, so an automatic retry would bring in c and show up in
    // the checks before the click.
    fail(2, 503, 1);
    answer(2, page({"c"}, true));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->error() != nullptr; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(footerError(list), kLoadFailed);
    runPendingEvents();
    EXPECT_EQ(requestsFor(2), 1);  // no automatic retries

    // The second answer scripted for page 2 serves this retry; a and b stay in place and c is
    // added after them.
    clickRetry(list);
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    EXPECT_EQ(list->model()->keys(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(list->error());
    EXPECT_TRUE(footerError(list).isEmpty());
}

TEST_F(PagedListTest, ANewRevisionAtTheTopRefreshesTheFirstPage) {
    // Serves the first load alone, and the answer after it serves the refresh.
    answer(1, page({"a", "b"}, true), 1);
    answer(1, page({"new", "a", "b"}, true));
    auto p = params();
    Items* list = show(p);
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"a", "b"}));

    p = params();
    // The query stays the same and just the revision changes, which asks for a refresh of the
    // first page instead of a new list.
    p.revision = 1;
    list->setParams(std::move(p));
    // The list was complete before the refresh, so completion would tell nothing here; the new
    // count shows that the answer has come in.
    ASSERT_TRUE(spinUntil([&] { return list->model()->itemCount() == 3; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"new", "a", "b"}));
    EXPECT_FALSE(list->updateAvailable());
    EXPECT_TRUE(bannerText(list).isEmpty());
}

TEST_F(PagedListTest, ARevisionWhileScrolledDownWaitsBehindTheBannerUntilTheTop) {
    answer(1, numbered(30, true), 1);
    // The ids start with m, so not one key of the first load comes back and the first key tells
    // which page is shown.
    answer(1, numbered(31, true, "m"));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    QScrollBar* bar = list->listView()->verticalScrollBar();
    // Thirty rows of 40 pixels are 1200 pixels in a window of 480, so the end of the list is far
    // from the top.
    ASSERT_GT(bar->maximum(), 400);
    bar->setValue(bar->maximum());

    auto p = params();
    // A string serves as revision as well as the numbers in the other tests do.
    p.revision = QStringLiteral("r2").toStdString();
    list->setParams(std::move(p));
    runPendingEvents();
    EXPECT_EQ(bannerText(list), kUpdates);
    EXPECT_TRUE(list->banner()->isEnabled());
    // The update is just announced so far: the page has not been asked for again and the old rows
    // are untouched.
    EXPECT_EQ(requestsFor(1), 1);
    EXPECT_EQ(list->model()->itemCount(), 30);

    // Reaching the top starts the refresh without a click on the banner.
    bar->setValue(0);
    ASSERT_TRUE(spinUntil([&] { return list->model()->itemCount() == 31; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys().first(), QStringLiteral("m0"));
    EXPECT_TRUE(bannerText(list).isEmpty());
}

TEST_F(PagedListTest, AHeadRefreshDeniedEmptiesTheListAndTheBannerRetries) {
    answer(1, page({"a", "b"}, true), 1);
    // A refusal with 403 takes away rows that are already shown, unlike the 503 in the stored page
    // test, which leaves them standing.
    fail(1, 403, 1);
    answer(1, page({"c"}, true));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));

    auto p = params();
    p.revision = 7;
    list->setParams(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->headRefreshFailed(); }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->itemCount(), 0);
    // Emptied, but not back to loading: the list counts as complete, with the error in its footer
    // and the retry in its banner.
    EXPECT_TRUE(list->complete());
    EXPECT_EQ(footerError(list), kLoadFailed);
    EXPECT_EQ(bannerText(list), kRefreshFailed);
    EXPECT_TRUE(list->banner()->isEnabled());
    runPendingEvents();
    EXPECT_EQ(requestsFor(1), 2);  // a failed head refresh is not repeated by itself

    // The third answer scripted for page 1 serves this read.
    QTest::mouseClick(list->banner(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return list->model()->itemCount() == 1; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), QStringList{"c"});
    EXPECT_TRUE(bannerText(list).isEmpty());
    EXPECT_TRUE(footerError(list).isEmpty());
}

TEST_F(PagedListTest, ResultsOfAReplacedQueryAreDropped) {
    // The first query's page arrives late; the second query's at once.
    answer(1, page({"old"}, true));
    answer(1, page({"fresh"}, true), std::nullopt, QStringLiteral("mine"));
    // Set before the list is shown, since the first read goes out as soon as it loads. The second
    // query is of another kind and passes.
    gate.hold(QStringLiteral("all"));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->loading() && gate.waiting() == 1; }));
    // A pull-to-refresh while the page loads does nothing.
    await(list->refresh());
    EXPECT_FALSE(list->updateAvailable());

    // Another kind makes another query, so the list drops the old read and loads from the start.
    list->setParams(params(std::nullopt, QStringLiteral("mine")));
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    gate.release();
    // The first query's late page has come too, and its result has had its turn.
    ASSERT_TRUE(spinUntil([&] { return answeredPages == 2; }));
    // The count goes up inside the loader, before its result reaches the list. Without this step
    // the check could run before a wrongly kept result had its chance to appear.
    runPendingEvents();
    EXPECT_EQ(list->model()->keys(), QStringList{"fresh"});
    // One read for each of the two queries, as the kind is not told apart here.
    EXPECT_EQ(requestsFor(1), 2);
}

TEST_F(PagedListTest, APullAtTheTopRunsTheHeadRefreshWithTheBannerDisabledMeanwhile) {
    answer(1, page({"a", "b"}, true), 1);
    answer(1, page({"new", "a", "b"}, true));
    int ownerRefreshes = 0;
    auto p = params();
    p.onRefresh = [&ownerRefreshes] {
        // Counted at the call itself, so the number is right before the returned task has run. The
        // inner lambda captures nothing, so its coroutine does not depend on the lambda object
        // that is gone after this line.
        ++ownerRefreshes;
        return QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    };
    Items* list = show(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    // Set after the first load, so the read held is the one made by the refresh.
    gate.hold(QStringLiteral("all"));

    QWidget* viewport = list->listView()->viewport();
    const QPoint from(viewport->width() / 2, 20);
    // Past the threshold by 20 pixels, enough for the release to count as a pull.
    const int distance = AppPullToRefresh::threshold + 20;
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // Moves in steps of 5 pixels, as a real drag arrives in many small moves and not in one jump.
    for (int y = 5; y <= distance; y += 5) {
        QTest::mouseMove(viewport, from + QPoint(0, y));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(0, distance));
    // Checked straight after the release, with no events run, so the refresh must have begun
    // within the release itself.
    EXPECT_TRUE(list->refreshingHead());
    EXPECT_TRUE(list->pullToRefresh()->refreshing());
    EXPECT_EQ(bannerText(list), kUpdates);
    EXPECT_FALSE(list->banner()->isEnabled());
    EXPECT_EQ(ownerRefreshes, 1);

    ASSERT_TRUE(spinUntil([&] { return gate.waiting() == 1; }));
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return list->model()->itemCount() == 3; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"new", "a", "b"}));
    EXPECT_TRUE(bannerText(list).isEmpty());
    // The indicator may take a while to go away after the rows are there, so its return to idle is
    // awaited on its own.
    ASSERT_TRUE(spinUntil([&] { return list->pullToRefresh()->mode() == AppPullToRefresh::Mode::idle; }));
    EXPECT_EQ(requestsFor(1), 2);
    EXPECT_EQ(ownerRefreshes, 1);
}

TEST_F(PagedListTest, AnItemsButtonReportsItsItemAndItsFieldTakesTheKeyboard) {
    answer(1, page({"a", "b", "c"}, true));
    QStringList clicked;
    auto p = params();
    p.itemBuilder = [&clicked](QWidget*, const Json& item) {
        // Copied into the handler below by value, because the item reference need not last longer
        // than this call.
        const QString id = QString::fromStdString(item.at("id").get<std::string>());
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        auto* button = new QPushButton(id);
        button->setObjectName(QStringLiteral("item-button"));
        QObject::connect(button, &QPushButton::clicked, [&clicked, id] { clicked.append(id); });
        auto* note = new QLineEdit;
        note->setObjectName(QStringLiteral("item-note"));
        layout->addWidget(button);
        layout->addWidget(note);
        return row;
    };
    Items* list = show(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));

    // Clicks the rows out of order, so buttons that merely reported the order of the clicks would
    // fail.
    for (int position : {1, 0, 2}) {
        QWidget* view = list->itemWidget(position);
        ASSERT_NE(view, nullptr) << position;
        auto* button = view->findChild<QPushButton*>(QStringLiteral("item-button"));
        ASSERT_TRUE(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(clicked, (QStringList{"b", "a", "c"}));

    auto* note = list->itemWidget(1)->findChild<QLineEdit*>(QStringLiteral("item-note"));
    ASSERT_NE(note, nullptr);
    // A widget can hold the keyboard focus just while its window is active.
    root.activateWindow();
    QTest::mouseClick(note, Qt::LeftButton);
    // Sent to whichever widget has the focus and not to the field directly, so the text arrives in
    // the field if the click really moved the focus there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("later"));
    EXPECT_TRUE(note->hasFocus());
    EXPECT_EQ(note->text(), QStringLiteral("later"));
}

TEST_F(PagedListTest, OnlyRowsNearTheViewportHaveViewsAndScrollingBuildsTheNewOnes) {
    answer(1, numbered(500, true));
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    ASSERT_EQ(list->model()->itemCount(), 500);
    QListView* view = list->listView();
    // Rows are 40 pixels: those in the viewport, those within the build margin, one cut at each end.
    const int bound = (view->viewport()->height() + 2 * PagedListItems::buildMargin) / 40 + 2;
    // Counts the widgets that exist under the list, so a view taken out of its row but not deleted
    // would still count.
    const auto views = [list] { return list->findChildren<QLabel*>(QStringLiteral("item-view")).size(); };
    const auto shownAt = [view](int y) { return view->indexAt(QPoint(view->viewport()->width() / 2, y)); };
    EXPECT_GT(views(), 0);
    EXPECT_LE(views(), bound);
    EXPECT_NE(list->itemWidget(0), nullptr);
    EXPECT_EQ(list->itemWidget(499), nullptr);

    // Goes to the middle, the end and back to a quarter, so both jumps down and a jump up must
    // build new views. With 480 pixels shown the quarter lies 4880 pixels down, at row 122, and so
    // leaves the first and the last row far away.
    for (const double share : {0.5, 1.0, 0.25}) {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(int(bar->maximum() * share));
        runPendingEvents();
        for (int y : {0, view->viewport()->height() / 2, view->viewport()->height() - 1}) {
            const QModelIndex index = shownAt(y);
            ASSERT_TRUE(index.isValid()) << share << " " << y;
            if (index.row() == list->model()->footerRow()) {
                continue;  // the gap below the last item
            }
            // The row number can serve as the position here because this list has no header rows.
            const auto* label = qobject_cast<QLabel*>(list->itemWidget(index.row()));
            ASSERT_NE(label, nullptr) << share << " " << y;
            EXPECT_EQ(label->text(), index.data(PagedListModel::KeyRole).toString());
            EXPECT_TRUE(label->isVisible());
        }
        EXPECT_LE(views(), bound) << share;
        EXPECT_LE(list->builtItemCount(), bound) << share;
        // Row 499 is within reach at the end and at neither of the other two stops.
        EXPECT_EQ(list->itemWidget(499) != nullptr, share == 1.0) << share;
    }
    EXPECT_EQ(list->itemWidget(0), nullptr);
    EXPECT_EQ(list->itemWidget(499), nullptr);
}

TEST_F(PagedListTest, TheRowHoldingTheFocusKeepsItsViewOutOfReachUntilTheFocusLeaves) {
    answer(1, numbered(300, true));
    auto p = params();
    // The field itself is the row's view, so itemWidget returns the very widget that has the
    // focus.
    p.itemBuilder = [](QWidget*, const Json&) {
        auto* note = new QLineEdit;
        note->setObjectName(QStringLiteral("item-note"));
        return note;
    };
    Items* list = show(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    auto* note = qobject_cast<QLineEdit*>(list->itemWidget(1));
    ASSERT_NE(note, nullptr);
    root.activateWindow();
    QTest::mouseClick(note, Qt::LeftButton);
    // Text typed by the user is in no item, so a view that was dropped and built again would come
    // back without it.
    QTest::keyClicks(note, QStringLiteral("half typed"));
    ASSERT_TRUE(note->hasFocus());

    QScrollBar* bar = list->listView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    runPendingEvents();
    // Far out of reach, the focused field and what was typed stay; its neighbours go.
    EXPECT_EQ(list->itemWidget(1), note);
    EXPECT_EQ(note->text(), QStringLiteral("half typed"));
    EXPECT_EQ(list->itemWidget(0), nullptr);
    EXPECT_EQ(list->itemWidget(2), nullptr);

    auto* other = qobject_cast<QLineEdit*>(list->itemWidget(299));
    ASSERT_NE(other, nullptr);
    // Takes the focus away from row 1, which was the one thing keeping its view.
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(other->hasFocus());
    // Moves by one pixel, so that the view changes and the list decides again which rows are in
    // reach.
    bar->setValue(bar->maximum() - 1);
    runPendingEvents();
    EXPECT_EQ(list->itemWidget(1), nullptr);
}

TEST_F(PagedListTest, AReloadRebuildsTheViewOfAChangedItemAndKeepsTheOthers) {
    answer(1, page({"a", "b", "c"}, true), 1);
    Json changed = page({"new", "a", "b", "c"}, true);
    // In the new page b is at index 2, behind new and a. Its key stays and its title changes,
    // which calls for a new view.
    changed["items"][2]["title"] = "item b, edited";
    answer(1, changed);
    Items* list = show(params());
    ASSERT_TRUE(spinUntil([&] { return list->complete(); }));
    ASSERT_TRUE(settle(list));
    // A QPointer turns null when its widget is destroyed, so a later null shows that the view was
    // deleted and not just taken out of its row.
    const QPointer<QWidget> a = list->itemWidget(0);
    const QPointer<QWidget> b = list->itemWidget(1);
    const QPointer<QWidget> c = list->itemWidget(2);
    ASSERT_TRUE(a && b && c);

    auto p = params();
    p.revision = 2;
    list->setParams(std::move(p));
    ASSERT_TRUE(spinUntil([&] { return list->model()->itemCount() == 4; }));
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list->model()->keys(), (QStringList{"new", "a", "b", "c"}));
    // The same widget as before, now one position further down because of the item inserted above
    // it.
    EXPECT_EQ(list->itemWidget(1), a.data());
    EXPECT_EQ(list->itemWidget(3), c.data());
    EXPECT_TRUE(b.isNull());
    const auto* edited = qobject_cast<QLabel*>(list->itemWidget(2));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->text(), QStringLiteral("item b, edited"));
    const auto* added = qobject_cast<QLabel*>(list->itemWidget(0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(), QStringLiteral("item new"));
    // Four items and four views, so the old view of b has not been left behind.
    EXPECT_EQ(list->findChildren<QLabel*>(QStringLiteral("item-view")).size(), 4);
}

// Fresh entries applied from a position keep the rows (and persistent
// indexes) of the keys that stay, in the fresh order.
TEST(PagedListModelTest, FreshEntriesAreAppliedByKey) {
    // Items before the position from are out of bounds for the change. Fresh entries replace the
    // rest, and an entry whose key is already kept or came earlier is skipped.
    struct Case {
        QStringList before;
        int from;
        QStringList fresh;
        QStringList after;
    };
    // In the third case a and b stay. Of the fresh keys b is skipped as kept, d, e and c follow,
    // and the second e is a repeat, which leaves a, b, d, e, c.
    std::vector<Case> cases = {
        {{"a", "b", "c"}, 0, {"x", "a", "b", "c"}, {"x", "a", "b", "c"}},
        {{"a", "b", "c"}, 0, {"c", "a"}, {"c", "a"}},
        {{"a", "b", "c", "d"}, 2, {"b", "d", "e", "c", "e"}, {"a", "b", "d", "e", "c"}},
        {{"a", "b"}, 1, {}, {"a"}},
        {{}, 0, {"a", "a", "b"}, {"a", "b"}},
        {{"a", "b", "c"}, 3, {"a", "d"}, {"a", "b", "c", "d"}},
    };
    // Enough keys that many share a start in the key table: the first 50 stay, the rest come back reversed.
    const auto numbered = [](int from, int to) {
        QStringList keys;
        // Includes both ends and runs in either direction, so numbered(249, 0) counts down through
        // 250 keys.
        for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1) {
            keys.append(QStringLiteral("k%1").arg(i));
        }
        return keys;
    };
    // Keys 49 to 0 of the descending run are already kept and 120 to 130 are repeats, so 249 down
    // to 50 remain. Of these 200 to 249 are new and the others keep their rows in reversed order.
    cases.push_back({numbered(0, 199), 50, numbered(249, 0) + numbered(120, 130), numbered(0, 49) + numbered(249, 50)});
    for (const Case& c : cases) {
        const QString name = c.before.join(',') + QStringLiteral(" from %1 + ").arg(c.from) + c.fresh.join(',');
        PagedListModel model(
            1, [](const std::any& x, const std::any& y) { return std::any_cast<int>(x) == std::any_cast<int>(y); });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        std::vector<PagedListEntry> before;
        for (const QString& key : c.before) {
            // Each item starts with the value 1, so a later 2 is what makes an item differ.
            before.push_back({key, std::any(1)});
        }
        model.appendNew(std::move(before));
        // A persistent index follows its row through moves and turns invalid when the row is
        // removed. Removing and inserting a kept key again would therefore show.
        std::vector<QPersistentModelIndex> held;
        for (int i = 0; i < model.itemCount(); ++i) {
            held.emplace_back(model.index(model.itemRow(i)));
        }
        const QPersistentModelIndex footer(model.index(model.footerRow()));
        int changedRows = 0;
        // Connected after the first entries went in, so it counts the changes made by replaceFrom
        // alone. A signal may cover several rows, hence the sum over its range.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            changedRows += to.row() - from.row() + 1;
        });

        std::vector<PagedListEntry> fresh;
        for (const QString& key : c.fresh) {
            // Key c is the one that comes back with another value.
            fresh.push_back({key, std::any(key == QStringLiteral("c") ? 2 : 1)});
        }
        model.replaceFrom(c.from, std::move(fresh));
        EXPECT_EQ(model.keys(), c.after) << name.toStdString();
        EXPECT_EQ(footer.row(), model.footerRow()) << name.toStdString();
        for (std::size_t i = 0; i < held.size(); ++i) {
            // The indexes were taken in the order of the first keys, which holds because those
            // lists contain no duplicates.
            const QString key = c.before[int(i)];
            if (c.after.contains(key)) {
                ASSERT_TRUE(held[i].isValid()) << name.toStdString() << " " << key.toStdString();
                EXPECT_EQ(held[i].data(PagedListModel::KeyRole).toString(), key) << name.toStdString();
            } else {
                EXPECT_FALSE(held[i].isValid()) << name.toStdString() << " " << key.toStdString();
            }
        }
        // Only a staying "c" with its new value counts as changed.
        const bool cChanged = c.before.indexOf(QStringLiteral("c")) >= c.from && c.after.contains(QStringLiteral("c"));
        // In the third case c is at index 2 with from 2 and stays, so one row has changed. In the
        // last of the short cases from is 3, which leaves c alone and the count at 0.
        EXPECT_EQ(changedRows, cChanged ? 1 : 0) << name.toStdString();
    }
}

// Adds a page cache kept in a database file and offers it to the lists under root. A test loads
// through one list, deletes it and shows a second one, so what the second can show without the
// service comes from the cache.
class PagedListCacheTest : public PagedListTest {
protected:
    void SetUp() override {
        PagedListTest::SetUp();
        database = std::make_shared<AppDatabase>(DatabaseConnection::atPath(folder.filePath(QStringLiteral("app.db"))));
        // The cache belongs to one base address and account, the same u1 that params() gives to
        // the loader.
        container =
            std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{pageReadCacheProvider.overrideWithValue(
                PageReadCache::forAccount(database, chain->client->options().baseUrl, QStringLiteral("u1")))});
        setAppProviderContainer(&root, container.get());
    }
    void TearDown() override {
        // Closed while the folder with its file still exists.
        database->close();
        PagedListTest::TearDown();
    }

    // Declared before the database, so the folder is removed after the database object is gone.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> database;
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(PagedListCacheTest, TheStoredPageShowsOfflineAndARetryReplacesIt) {
    answer(1, page({"a", "b"}, true));
    Items* first = show(params(QStringLiteral("ledger")));
    ASSERT_TRUE(spinUntil([&] { return first->complete(); }));
    ASSERT_TRUE(settle(first));
    // Takes the first list with its views and items away, which leaves the stored page as the
    // source of early items.
    delete first;

    // Needed because the first answer has no limit and would otherwise go on serving page 1.
    service().reset();
    service().script(
        {.path = itemsPath(1), .times = 1, .status = 503, .envelope = Envelope{.code = 503, .message = "down"}});
    answer(1, page({"a", "b", "c"}, true));
    // Lets one read through, the one that brings the stored page, and holds the live read after
    // it.
    gate.hold(QStringLiteral("all"), 1);
    Items* second = show(params(QStringLiteral("ledger")));
    // While the fresh read runs, the stored items show without a placeholder under them.
    ASSERT_TRUE(spinUntil([&] { return second->model()->itemCount() == 2 && gate.waiting() == 1; }));
    // Two items are shown and the list is still loading, as the live read has not been answered.
    EXPECT_TRUE(second->loading());
    EXPECT_EQ(second->footer()->findChild<QuietReadPlaceholder*>(), nullptr);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return second->error() != nullptr; }));
    ASSERT_TRUE(settle(second));
    // The stored copy stays under the retry footer through the transient failure.
    EXPECT_EQ(second->model()->keys(), (QStringList{"a", "b"}));
    EXPECT_EQ(footerError(second), kLoadFailed);
    const QPointer<QWidget> storedA = second->itemWidget(0);
    ASSERT_FALSE(storedA.isNull());

    // The 503 was scripted for one use, so this read gets the page with three items.
    clickRetry(second);
    ASSERT_TRUE(spinUntil([&] { return second->complete(); }));
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(second->model()->keys(), (QStringList{"a", "b", "c"}));
    // The fresh page brought the same "a": its view stays.
    EXPECT_EQ(second->itemWidget(0), storedA.data());
}

TEST_F(PagedListCacheTest, ANonTransientFailureRemovesTheStoredCopyFromView) {
    answer(1, page({"a"}, true));
    Items* first = show(params(QStringLiteral("ledger")));
    ASSERT_TRUE(spinUntil([&] { return first->complete(); }));
    ASSERT_TRUE(settle(first));
    delete first;

    service().reset();
    // A 400 is no passing trouble, so the stored a must go from view, unlike the copy that stays
    // through the 503 above.
    fail(1, 400);
    Items* second = show(params(QStringLiteral("ledger")));
    ASSERT_TRUE(spinUntil([&] { return second->error() != nullptr; }));
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(second->model()->itemCount(), 0);
    EXPECT_EQ(footerError(second), kLoadFailed);
}

TEST_F(PagedListCacheTest, WithoutANamespaceNothingIsStoredOrReplayed) {
    answer(1, page({"a"}, true));
    // No namespace is given, so the list has no place to store its page.
    Items* first = show(params());
    ASSERT_TRUE(spinUntil([&] { return first->complete(); }));
    ASSERT_TRUE(settle(first));
    delete first;

    service().reset();
    service().script({.path = itemsPath(1), .status = 503, .envelope = Envelope{.code = 503, .message = "down"}});
    // No read is let through first, because without a stored copy the first read is already the
    // live one.
    gate.hold(QStringLiteral("all"));
    Items* second = show(params());
    // Nothing stored: the quiet placeholder shows until the read fails.
    ASSERT_TRUE(spinUntil([&] { return second->loading() && gate.waiting() == 1; }));
    auto* placeholder = second->footer()->findChild<QuietReadPlaceholder*>();
    ASSERT_NE(placeholder, nullptr);
    gate.release();
    ASSERT_TRUE(spinUntil([&] { return second->error() != nullptr; }));
    ASSERT_TRUE(settle(second));
    // A page stored in spite of the missing namespace would show up here as one item, as it does
    // through a 503 when a namespace is given.
    EXPECT_EQ(second->model()->itemCount(), 0);
    EXPECT_EQ(footerError(second), kLoadFailed);
    EXPECT_EQ(second->footer()->findChild<QuietReadPlaceholder*>(), nullptr);
}

}  // namespace
}  // namespace verdane::test
