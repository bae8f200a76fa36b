// The placeholder and the title follow the client's online state as real
// requests to the test service report it.
#include "core/di/provider.h"
#include "core/theme/app_scope.h"
#include "core/widgets/feedback/network_status_title.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// These are the wordings for a Chinese locale, so they match only under a root whose locale is set
// to Chinese; the test with an English locale spells out its own strings.
const QString kLoading = QStringLiteral("加载中...");
const QString kNoLocalCopy = QStringLiteral("本机暂无缓存，联网后将自动读取。");
const QString kOffline = QStringLiteral("当前未连接 · 正在显示本机内容，联网后自动同步");

class NetworkStatusViewsTest : public TestServiceTest {};

TEST_F(NetworkStatusViewsTest, GoingOfflineChangesEveryViewAtOnceAndAResponseRestoresThem) {
    // The chain's client and the views share one NetworkAvailability: the outcome of a request
    // changes it, and the container override hands that same object to the views. With a separate
    // instance in the container, the requests below would change nothing on screen.
    ServiceChain chain(service().url("/api"));
    ProviderContainer container({networkAvailabilityProvider.overrideWithValue(chain.availability)});
    QWidget root;
    root.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // The container is declared before root, so it is destroyed after root and the child views
    // that may still look to it.
    setAppProviderContainer(&root, &container);
    auto* layout = new QVBoxLayout(&root);
    auto* first = new QuietReadPlaceholder;
    auto* second = new QuietReadPlaceholder;
    auto* title = new NetworkStatusTitle(new QLabel(QStringLiteral("积分明细")));
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(title);
    root.show();
    // isVisible() is false while an ancestor is hidden, so the window has to be up before the
    // checks on the mark mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    EXPECT_EQ(first->text(), kLoading);
    EXPECT_FALSE(title->offlineMark()->isVisible());

    // The reply is held back for 3000 ms while the client waits only 300 ms, so the request times
    // out and throws. The client adds "/slow" to its base "/api", which gives the scripted path
    // "/api/slow".
    service().script({.path = "/api/slow", .envelope = Envelope{}, .delayMs = 3000});
    HttpOptions impatient;
    impatient.receiveTimeout = std::chrono::milliseconds(300);
    EXPECT_THROW(await(chain.client->get(QStringLiteral("/slow"), {}, impatient)), HttpClientException);

    // No event loop runs between the failed request and these checks, so both placeholders must
    // have changed by the time await() has thrown.
    EXPECT_EQ(first->text(), kNoLocalCopy);
    EXPECT_EQ(second->text(), kNoLocalCopy);
    QWidget* mark = title->findChild<QWidget*>(QStringLiteral("offline-title-icon"));
    ASSERT_EQ(mark, title->offlineMark());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->size(), QSize(24, 22));
    EXPECT_EQ(mark->toolTip(), kOffline);
    EXPECT_EQ(mark->accessibleName(), kOffline);

    // An ordinary answer is enough to bring the online state back; nothing in the test sets it by
    // hand.
    service().script({.path = "/api/ping", .envelope = Envelope{}});
    await(chain.client->get(QStringLiteral("/ping")));
    EXPECT_EQ(first->text(), kLoading);
    EXPECT_EQ(second->text(), kLoading);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(NetworkStatusViewsTest, ViewsWithoutAContainerCountAsOnlineUntilMovedUnderOne) {
    auto availability = std::make_shared<NetworkAvailability>();
    availability->setState(false);
    ProviderContainer container({networkAvailabilityProvider.overrideWithValue(availability)});

    QWidget loose;
    loose.setLocale(QLocale(QLocale::English));
    auto* layout = new QVBoxLayout(&loose);
    auto* placeholder = new QuietReadPlaceholder;
    auto* title = new NetworkStatusTitle(new QLabel(QStringLiteral("Ledger")));
    layout->addWidget(placeholder);
    layout->addWidget(title);
    loose.show();
    // The offline object exists already, but no container is reachable from loose, so the views
    // fall back to the online look.
    EXPECT_EQ(placeholder->text(), QStringLiteral("Loading..."));
    EXPECT_FALSE(title->offlineMark()->isVisible());

    QWidget root;
    root.setLocale(QLocale(QLocale::English));
    setAppProviderContainer(&root, &container);
    new QVBoxLayout(&root);
    // Adding a widget to a layout under another window also changes its parent. The views must
    // then look for a container again, and from here on root, not loose, deletes them.
    root.layout()->addWidget(placeholder);
    root.layout()->addWidget(title);
    root.show();
    EXPECT_EQ(placeholder->text(),
              QStringLiteral("No local content yet. It will load automatically when the connection returns."));
    EXPECT_TRUE(title->offlineMark()->isVisible());
    EXPECT_EQ(title->offlineMark()->toolTip(),
              QStringLiteral("Offline \u00B7 Showing local content; changes sync automatically when connected."));
}

// Built straight under a parent that already reaches an offline container,
// the views find the container while they are still being constructed.
TEST_F(NetworkStatusViewsTest, ViewsBuiltUnderAnOfflineContainerShowTheOfflineStateFromTheStart) {
    // The state is already offline before any view exists, so no change signal can arrive to
    // correct a view that missed it while being built.
    auto availability = std::make_shared<NetworkAvailability>();
    availability->setState(false);
    ProviderContainer container({networkAvailabilityProvider.overrideWithValue(availability)});
    QWidget root;
    root.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setAppProviderContainer(&root, &container);
    auto* layout = new QVBoxLayout(&root);

    auto* bar = new AppRefreshAppBar({.title = QStringLiteral("日历")}, &root);
    auto* title = new NetworkStatusTitle(new QLabel(QStringLiteral("智能体中心")), &root);
    auto* placeholder = new QuietReadPlaceholder(&root);
    layout->addWidget(bar);
    layout->addWidget(title);
    layout->addWidget(placeholder);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    // The bar builds its title mark itself, so the mark is reached by object name through a
    // recursive child search.
    auto* barMark = bar->findChild<QWidget*>(QStringLiteral("offline-title-icon"));
    ASSERT_NE(barMark, nullptr);
    EXPECT_TRUE(barMark->isVisible());
    EXPECT_TRUE(title->offlineMark()->isVisible());
    EXPECT_EQ(placeholder->text(), kNoLocalCopy);

    // One direct change of state must reach all three views before the call returns, since no
    // events are processed before the checks.
    availability->setState(true);
    EXPECT_FALSE(barMark->isVisible());
    EXPECT_FALSE(title->offlineMark()->isVisible());
    EXPECT_EQ(placeholder->text(), kLoading);
}

}  // namespace
}  // namespace verdane::test
