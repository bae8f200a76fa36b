// The commitment card: its countdown texts over every case of the table, the
// look of each kind and status, the countdown timer's life and the
// confirmation before the host's completion runs.
#include "features/verdane/presentation/widgets/verdane_commitment_card.h"

#include "core/widgets/refresh/refresh_snack_bar.h"
#include "tests/support/async.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;
using domain::CommitmentEntity;

// Checks the commitment card and the functions for countdown text and progress against a fixed
// present, 10 March 2026 at 12:00. Samples are built relative to that moment, and the fixture
// hands the card a clock that reads now_, so a test lets time pass by assigning now_ and spinning
// the event loop until the 5 ms tick has changed the label. Status, deadline, action id and the
// presence of a completion callback decide what the card shows. The completion tests click through
// a confirmation dialog, which opens asynchronously and has to be waited for.
const QDateTime commitmentCardTestNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0));

CommitmentEntity commitmentCardSample(CommitmentStatus status, std::optional<QDateTime> deadline,
                                      std::optional<QString> actionId = std::nullopt) {
    CommitmentEntity commitment;
    commitment.id = QStringLiteral("c1");
    commitment.userId = QStringLiteral("u1");
    commitment.content = QStringLiteral("每天早起");
    commitment.timestamp = commitmentCardTestNow.addSecs(-3600);
    commitment.deadline = std::move(deadline);
    commitment.actionId = std::move(actionId);
    commitment.status = status;
    return commitment;
}

TEST(CommitmentCountdownText, FollowsTheTableInEveryLanguage) {
    struct Case {
        std::chrono::milliseconds remaining;
        const char* simplified;
        const char* traditional;
        const char* english;
    };
    // Below 15 minutes the text counts seconds, from there on only minutes, then hours and
    // minutes, then days and hours. Units are cut, not rounded: 59 s 999 ms reads 59 seconds, and
    // 49 hours overdue reads 2 days, since 49 / 24 gives 2 with 1 left over. Zero still counts as
    // time left; one millisecond less is overdue by 0 minutes. English keeps the plural for 1, as
    // in "1 days".
    const Case cases[] = {
        {14min + 59s, "剩余 14 分钟 59 秒", "剩餘 14 分鐘 59 秒", "14 min 59 sec left"},
        {15min, "剩余 15 分钟", "剩餘 15 分鐘", "15 min left"},
        {59s, "剩余 59 秒", "剩餘 59 秒", "59 sec left"},
        {59s + 999ms, "剩余 59 秒", "剩餘 59 秒", "59 sec left"},
        {0ms, "剩余 0 秒", "剩餘 0 秒", "0 sec left"},
        {1min, "剩余 1 分钟 0 秒", "剩餘 1 分鐘 0 秒", "1 min 0 sec left"},
        {24h + 3h + 20min, "剩余 1 天 3 小时", "剩餘 1 天 3 小時", "1 days 3 hr left"},
        {2h + 5min, "剩余 2 小时 5 分钟", "剩餘 2 小時 5 分鐘", "2 hr 5 min left"},
        {59min + 59s, "剩余 59 分钟", "剩餘 59 分鐘", "59 min left"},
        {-(90min), "已逾期 1 小时", "已逾期 1 小時", "1 hours overdue"},
        {-(1ms), "已逾期 0 分钟", "已逾期 0 分鐘", "0 min overdue"},
        {-(59min), "已逾期 59 分钟", "已逾期 59 分鐘", "59 min overdue"},
        {-(49h), "已逾期 2 天", "已逾期 2 天", "2 days overdue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(commitmentCountdownText(TextLanguage::simplified, c.remaining), QString::fromUtf8(c.simplified));
        EXPECT_EQ(commitmentCountdownText(TextLanguage::traditional, c.remaining), QString::fromUtf8(c.traditional));
        EXPECT_EQ(commitmentCountdownText(TextLanguage::english, c.remaining), QString::fromUtf8(c.english));
    }
}

TEST(CommitmentProgress, IsClampedAndNeverDividesByZero) {
    const QDateTime start = commitmentCardTestNow;
    // The arguments are start, deadline and present. A deadline at or before the start leaves no
    // span to divide by, so these two cases give 0 even though the present is 60 seconds past the
    // deadline.
    EXPECT_EQ(commitmentProgress(start, start, start.addSecs(60)), 0);
    EXPECT_EQ(commitmentProgress(start, start.addSecs(-60), start), 0);
    // 25 of 100 seconds have passed, so 0.25; 500 of 100 is cut to 1, and a present 5 seconds
    // before the start to 0.
    EXPECT_DOUBLE_EQ(commitmentProgress(start, start.addSecs(100), start.addSecs(25)), 0.25);
    EXPECT_EQ(commitmentProgress(start, start.addSecs(100), start.addSecs(500)), 1);
    EXPECT_EQ(commitmentProgress(start, start.addSecs(100), start.addSecs(-5)), 0);
}

class VerdaneCommitmentCardTest : public ::testing::Test {
protected:
    // Overrides the caller's clock and tick, and sets a Chinese locale so that the simplified
    // texts are the expected ones. The card becomes a child of the window, whose layout is reused
    // across calls because a widget holds only one. The wait runs events until the content label
    // exists.
    VerdaneCommitmentCard* show(VerdaneCommitmentCard::Params params) {
        params.clock = [this] { return now_; };
        params.tick = 5ms;
        auto* card = new VerdaneCommitmentCard(std::move(params));
        window_.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        auto* layout = window_.widget.layout() ? window_.widget.layout() : new QVBoxLayout(&window_.widget);
        layout->addWidget(card);
        spinUntil([card] { return card->findChild<QLabel*>(QStringLiteral("verdane-commitment-card-content")); });
        return card;
    }
    static QString countdownLabel(VerdaneCommitmentCard* card) {
        auto* label = card->findChild<QLabel*>(QStringLiteral("home-commitment-countdown-fitted-box"));
        return label ? label->text() : QString();
    }

    ThemedWindow window_{AppThemePreset::classicLight, {420, 300}};
    QDateTime now_ = commitmentCardTestNow;
};

TEST_F(VerdaneCommitmentCardTest, CountdownTicksWithTheClockWhilePending) {
    auto* card =
        show({.commitment = commitmentCardSample(CommitmentStatus::pending, commitmentCardTestNow.addSecs(120))});
    EXPECT_TRUE(card->countdownRunning());
    EXPECT_EQ(countdownLabel(card), QStringLiteral("剩余 2 分钟 0 秒"));
    // 120 - 61 leaves 59 seconds. After the next 3600 the deadline lies 3541 seconds back, which
    // is 59 minutes and 1 second, cut to 59 minutes.
    now_ = now_.addSecs(61);
    EXPECT_TRUE(spinUntil([&] { return countdownLabel(card) == QStringLiteral("剩余 59 秒"); }));
    now_ = now_.addSecs(3600);
    EXPECT_TRUE(spinUntil([&] { return countdownLabel(card) == QStringLiteral("已逾期 59 分钟"); }));
}

TEST_F(VerdaneCommitmentCardTest, OverdueCommitmentIsRedWithAFullBar) {
    CommitmentEntity overdue = commitmentCardSample(CommitmentStatus::pending, commitmentCardTestNow.addSecs(-90 * 60));
    // The sample's own timestamp, an hour ago, would lie after this deadline of 90 minutes ago, a
    // span for which commitmentProgress gives 0. Starting three hours ago makes the span 90
    // minutes with 180 passed, which is cut to a full bar.
    overdue.timestamp = commitmentCardTestNow.addSecs(-3 * 3600);
    auto* card = show({.commitment = overdue});
    EXPECT_EQ(card->remainingText(), QStringLiteral("已逾期 1 小时"));
    EXPECT_EQ(card->remainingColor(), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(card->barColor(), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(card->progress(), 1);
}

TEST_F(VerdaneCommitmentCardTest, KindAndStatusDecideLookButtonAndTimer) {
    struct Case {
        const char* name;
        CommitmentStatus status;
        std::optional<QString> actionId;
        bool withComplete;
        bool button;
        bool timer;
        QRgb accent;
        const char* remaining;
    };
    const QDateTime deadline = commitmentCardTestNow.addSecs(3 * 3600);
    // The button needs both a completion callback and a status of pending or unfulfilled; the
    // timer needs only pending. The accent turns orange just for a non-empty action id. Once the
    // status is no longer pending, the countdown label holds the status word, even though the
    // deadline is still 3 hours away.
    const Case cases[] = {
        {"pending standalone", CommitmentStatus::pending, std::nullopt, true, true, true, 0xFF2196F3,
         "剩余 3 小时 0 分钟"},
        {"empty action id is standalone", CommitmentStatus::pending, QString(), true, true, true, 0xFF2196F3,
         "剩余 3 小时 0 分钟"},
        {"attached", CommitmentStatus::pending, QStringLiteral("a1"), true, true, true, 0xFFFF9800,
         "剩余 3 小时 0 分钟"},
        {"pending without host completion", CommitmentStatus::pending, std::nullopt, false, false, true, 0xFF2196F3,
         "剩余 3 小时 0 分钟"},
        {"fulfilled", CommitmentStatus::fulfilled, std::nullopt, true, false, false, 0xFF2196F3, "已完成"},
        {"unfulfilled", CommitmentStatus::unfulfilled, std::nullopt, true, true, false, 0xFF2196F3, "未履行"},
        {"expired", CommitmentStatus::expired, std::nullopt, true, false, false, 0xFF2196F3, "已过期"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerdaneCommitmentCard::Params params{.commitment = commitmentCardSample(c.status, deadline, c.actionId)};
        if (c.withComplete) {
            params.onComplete = [] {};
        }
        auto* card = show(std::move(params));
        EXPECT_EQ(card->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete")) != nullptr,
                  c.button);
        EXPECT_EQ(card->countdownRunning(), c.timer);
        EXPECT_EQ(card->accentColor(), QColor::fromRgba(c.accent));
        EXPECT_EQ(countdownLabel(card), QString::fromUtf8(c.remaining));
        delete card;
    }
}

TEST_F(VerdaneCommitmentCardTest, WithoutDeadlineShowsTheNoticeAndKeepsTicking) {
    auto* card = show({.commitment = commitmentCardSample(CommitmentStatus::pending, std::nullopt)});
    auto* notice = card->findChild<QLabel*>(QStringLiteral("verdane-commitment-card-no-deadline"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("未设置截止时间"));
    // The notice takes the place of the countdown label, yet the timer runs: it follows the
    // pending status, not the deadline.
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("home-commitment-countdown-fitted-box")), nullptr);
    EXPECT_TRUE(card->countdownRunning());
}

TEST_F(VerdaneCommitmentCardTest, NewInputsStopAndRestartTheCountdown) {
    const QDateTime deadline = commitmentCardTestNow.addSecs(600);
    auto* card = show({.commitment = commitmentCardSample(CommitmentStatus::pending, deadline)});
    ASSERT_TRUE(card->countdownRunning());
    card->setCommitment(commitmentCardSample(CommitmentStatus::fulfilled, deadline));
    EXPECT_FALSE(card->countdownRunning());
    EXPECT_EQ(countdownLabel(card), QStringLiteral("已完成"));
    card->setCommitment(commitmentCardSample(CommitmentStatus::pending, deadline));
    EXPECT_TRUE(card->countdownRunning());
    EXPECT_EQ(countdownLabel(card), QStringLiteral("剩余 10 分钟 0 秒"));
}

TEST_F(VerdaneCommitmentCardTest, CompletionRunsOnlyAfterConfirming) {
    int completions = 0;
    auto* card =
        show({.commitment = commitmentCardSample(CommitmentStatus::pending, commitmentCardTestNow.addSecs(600)),
              .onComplete = [&] { ++completions; }});
    auto* button = card->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("确认完成"));
    // Cancel goes first on the same card, so the final count of 1 shows both that cancelling runs
    // nothing and that the button can ask again afterwards.
    for (const char* answer : {"verdane-commitment-confirm-cancel", "verdane-commitment-confirm-complete"}) {
        button->click();
        ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
        AppDialogRoute* route = shownRoute();
        auto* body = route->findChild<QLabel*>(QStringLiteral("verdane-commitment-confirm-body"));
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->text().contains(QStringLiteral("每天早起")));
        route->findChild<QPushButton*>(QString::fromLatin1(answer))->click();
        // The old route has to be gone before the next click, or shownRoute could hand back the
        // dialog already answered.
        ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
        runPendingEvents();
    }
    EXPECT_EQ(completions, 1);
}

// The exception from the host's callback has to end as a snack bar in the window instead of
// escaping. Only the prefix is compared, so the wording after it stays free.
TEST_F(VerdaneCommitmentCardTest, ACompletionThatThrowsShowsTheFailure) {
    auto* card =
        show({.commitment = commitmentCardSample(CommitmentStatus::pending, commitmentCardTestNow.addSecs(600)),
              .onComplete = [] { throw std::runtime_error("boom"); }});
    card->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete"))->click();
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    shownRoute()->findChild<QPushButton*>(QStringLiteral("verdane-commitment-confirm-complete"))->click();
    ASSERT_TRUE(spinUntil([&] { return window_.widget.findChild<RefreshSnackBar*>() != nullptr; }));
    EXPECT_TRUE(window_.widget.findChild<RefreshSnackBar*>()->text().startsWith(QStringLiteral("操作失败: ")));
}

TEST_F(VerdaneCommitmentCardTest, ClosingTheCardWhileAskingCallsNothing) {
    int completions = 0;
    auto* card =
        show({.commitment = commitmentCardSample(CommitmentStatus::pending, commitmentCardTestNow.addSecs(600)),
              .onComplete = [&] { ++completions; }});
    card->findChild<QToolButton*>(QStringLiteral("verdane-commitment-card-complete"))->click();
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    // Fetched before the card goes, since the dialog outlives it. Confirming then still closes the
    // dialog, but the completion must not run on behalf of a deleted card.
    AppDialogRoute* route = shownRoute();
    delete card;
    route->findChild<QPushButton*>(QStringLiteral("verdane-commitment-confirm-complete"))->click();
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    runPendingEvents();
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace verdane::test
