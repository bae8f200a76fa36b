// The commitment detail view: its opening read of the service (skipped while
// the offline queue owns the record), what it shows for each kind of record,
// and fulfilling and deleting with the service's answers.
#include "features/verdane/presentation/pages/commitment_detail_page.h"

#include "features/verdane/application/verdane_queued_record_check.h"
#include "tests/features/verdane/presentation/verdane_page_fixture.h"

#include <QLabel>

namespace verdane::test {
namespace {

using domain::CommitmentEntity;

// Tests the detail view of one commitment against a test service. The fixture's open() shows the
// page in an anchored dialog, waits until the page reports its opening read as done, and notes the
// closing in closed_, which the tests poll after pressing a button. The container must exist
// before open(), because the page is built on it. The cases compare the page's record, notice and
// visible labels with what the service holds, then check what fulfilling and deleting leave behind
// on the service.
QCoro::Task<bool> detailTestQueued(QString) { co_return true; }

class CommitmentDetailPageTest : public VerdanePageTest {
protected:
    // Opens the view over an empty home page; `closed` is set when it closes.
    CommitmentDetailPage* open(const CommitmentEntity& commitment) {
        // The window is made once per test, so a test that opens a second view, as the fulfil and
        // delete test does, puts it over the same home page.
        if (!window_) {
            showPage({900, 700});
        }
        // Reset on each opening: a view closed earlier in the same test leaves this true, and a
        // later wait for closing would then pass at once.
        closed_ = false;
        ProviderContainer* shown = container.get();
        showAppAnchoredDialog(window_.get(), [shown, commitment, context = window_.get()] {
            return new CommitmentDetailPage(*shown, commitment, context);
        }).then([this](std::optional<QVariant>) { closed_ = true; });
        EXPECT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        auto* page = shownRoute()->findChild<CommitmentDetailPage*>();
        // This wait also has to end for a failed read and for a queued record that is not read at
        // all, so refreshed() means the opening step is over, not that it succeeded.
        EXPECT_TRUE(spinUntil([page] { return page->refreshed(); }, 8000));
        // The predicate is never true, so the event loop simply runs for the whole timeout, and
        // the false result is ignored on purpose.
        spinUntil([] { return false; }, 30);  // the rebuilt view shows
        return page;
    }
    static CommitmentEntity local(const Json& wire) { return CommitmentEntity::fromJson(wire); }
    QStringList texts(QWidget* page) const {
        QStringList all;
        for (auto* label : page->findChildren<QLabel*>()) {
            // Labels hidden inside the page are skipped, so a test that expects a text to be
            // missing is not misled by a label that exists but is not shown.
            if (label->isVisibleTo(page)) {
                all << label->text();
            }
        }
        return all;
    }
    bool closed_ = false;
};

TEST_F(CommitmentDetailPageTest, ShowsTheServicesVersionOfTheRecord) {
    Json onService = wireCommitment(QStringLiteral("c1"), {}, 60);
    onService["content"] = "新内容";
    seedCommitments({onService});
    openContainer();
    Json shown = onService;
    // The local copy differs in its content and has no deadline, so finding the new content on the
    // page proves that it came from the service.
    shown["content"] = "旧内容";
    shown.erase("deadline");
    auto* page = open(local(shown));
    EXPECT_EQ(page->record().content, QStringLiteral("新内容"));
    EXPECT_FALSE(page->notice());
    ASSERT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/commitments/detail")).size(), 1);
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/commitments/detail")).front().query,
              QStringLiteral("commitmentId=c1"));
    const QStringList shownTexts = texts(page);
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("新内容")));
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("独立承诺")));
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("commitment-detail-fulfil")));
}

TEST_F(CommitmentDetailPageTest, AFailedReadKeepsTheShownRecordAndSaysSo) {
    openContainer();
    service().script({.method = "GET", .path = "/api/commitments/detail", .status = 500});
    Json shown = wireCommitment(QStringLiteral("c1"), QStringLiteral("a1"), 60, "EXPIRED");
    shown.erase("deadline");
    auto* page = open(local(shown));
    ASSERT_TRUE(page->notice());
    // Only the opening words are compared, which leaves the reason that follows free to vary.
    EXPECT_TRUE(page->notice()->startsWith(QStringLiteral("当前显示本机缓存：")));
    EXPECT_EQ(page->record().content, QStringLiteral("c1"));
    const QStringList shownTexts = texts(page);
    EXPECT_TRUE(shownTexts.contains(QStringLiteral("未设置")));                               // no deadline
    EXPECT_FALSE(shownTexts.contains(QStringLiteral("独立承诺")));                            // tied to an action
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("commitment-detail-fulfil")));  // not pending
}

TEST_F(CommitmentDetailPageTest, AQueuedRecordIsNotReadAndCannotBeFulfilled) {
    // The check answers true for whatever id it is given, so the record opened below counts as
    // queued.
    openContainer({verdaneQueuedRecordCheckProvider.overrideWithValue(
        std::make_shared<VerdaneQueuedRecordCheck>(detailTestQueued))});
    auto* page = open(local(wireCommitment(QStringLiteral("c-queued"), {}, 60)));
    EXPECT_TRUE(page->queued());
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/api/commitments/detail")).isEmpty());
    auto* fulfil = page->findChild<QPushButton*>(QStringLiteral("commitment-detail-fulfil"));
    // A queued record still has its fulfil button, only disabled, while the expired record above
    // has none.
    ASSERT_NE(fulfil, nullptr);
    EXPECT_FALSE(fulfil->isEnabled());
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("commitment-detail-delete"))->isEnabled());
}

TEST_F(CommitmentDetailPageTest, FulfilsOrDeletesAndCloses) {
    seedCommitments({wireCommitment(QStringLiteral("c1"), {}, 60), wireCommitment(QStringLiteral("c2"), {}, 90)});
    openContainer();
    settle();

    auto* page = open(local(wireCommitment(QStringLiteral("c1"), {}, 60)));
    press(shownRoute(), "commitment-detail-fulfil");
    ASSERT_TRUE(spinUntil([&] { return closed_; }, 8000));
    EXPECT_EQ(serviceCommitment(QStringLiteral("c1"))["status"], "FULFILLED");
    // The home page's controller is polled separately, as its list may still be catching up when
    // the view closes. Of c1 and c2 only c2 may remain pending.
    EXPECT_TRUE(spinUntil([&] {
        const auto pending = controller()->state().pendingCommitments;
        return pending.size() == 1 && pending.front().id == QStringLiteral("c2");
    }));
    Q_UNUSED(page);

    // "保留" keeps the record and the view.
    open(local(wireCommitment(QStringLiteral("c2"), {}, 90)));
    AppDialogRoute* detail = shownRoute();
    press(detail, "commitment-detail-delete");
    ASSERT_TRUE(spinUntil([&] { return routeWith("commitment-delete-keep") != nullptr; }));
    press(routeWith("commitment-delete-keep"), "commitment-delete-keep");
    ASSERT_TRUE(spinUntil([&] { return routeWith("commitment-delete-keep") == nullptr; }));
    // Comparing route pointers shows that the same view stayed open under the question, not that a
    // new one took its place.
    EXPECT_EQ(routeWith("commitment-detail-delete"), detail);
    EXPECT_FALSE(closed_);
    EXPECT_FALSE(serviceCommitment(QStringLiteral("c2")).is_null());

    press(detail, "commitment-detail-delete");
    ASSERT_TRUE(spinUntil([&] { return routeWith("commitment-delete-confirm") != nullptr; }));
    press(routeWith("commitment-delete-confirm"), "commitment-delete-confirm");
    ASSERT_TRUE(spinUntil([&] { return closed_; }, 8000));
    EXPECT_TRUE(serviceCommitment(QStringLiteral("c2")).is_null());
}

TEST_F(CommitmentDetailPageTest, AFailedFulfilStaysOpenWithTheReason) {
    seedCommitments({wireCommitment(QStringLiteral("c1"), {}, 60)});
    openContainer();
    auto* page = open(local(wireCommitment(QStringLiteral("c1"), {}, 60)));
    // Scripted after the page has opened, and for a single request, so that the failure meets the
    // fulfil call.
    service().script({.method = "POST", .path = "/api/commitments/complete", .times = 1, .status = 500});
    press(shownRoute(), "commitment-detail-fulfil");
    // Both conditions are needed: the notice tells that the failure arrived, and busy() turning
    // false tells that the page has finished handling it.
    ASSERT_TRUE(spinUntil([&] { return page->notice() && !page->busy(); }, 8000));
    EXPECT_TRUE(page->notice()->contains(QStringLiteral("完成承诺失败")));
    EXPECT_FALSE(closed_);
    EXPECT_EQ(serviceCommitment(QStringLiteral("c1"))["status"], "PENDING");
}

}  // namespace
}  // namespace verdane::test
