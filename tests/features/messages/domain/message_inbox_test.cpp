// The inbox's merge of notifications and threads, its time labels, and the
// thread pages and stored copy.
#include "features/messages/domain/message_inbox.h"
#include "features/messages/domain/thread_paging.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A null readAt makes the notification unread, and a read one gets a time just after its creation.
// Only with a target does it belong to a thread; otherwise the target keys are absent and it
// stands as a row of its own.
InboxNotification inboxNotification(const char* id, qint64 at, bool read, const char* target = nullptr,
                                    const char* title = nullptr) {
    Json n{{"notificationId", id}, {"createdAt", at}, {"readAt", read ? Json(at + 1) : Json()}};
    if (target) {
        n["targetType"] = "MESSAGE_THREAD";
        n["targetId"] = target;
    }
    if (title) {
        n["title"] = title;
    }
    return InboxNotification(std::move(n));
}

// Without a time the updatedAt key is left out altogether, which is how the tests reach the
// fallback to a notification's time.
InboxThread inboxThread(const char* id, std::optional<qint64> updated, int unread, const char* subject = nullptr) {
    Json t{{"threadId", id}, {"unreadCount", unread}};
    if (updated) {
        t["updatedAt"] = *updated;
    }
    if (subject) {
        t["subject"] = subject;
    }
    return InboxThread(std::move(t));
}

// Marks unread rows with a star, so one list comparison checks order, identity and unread state
// together.
QStringList inboxIds(const std::vector<MessageInboxItem>& rows) {
    QStringList ids;
    for (const MessageInboxItem& row : rows) {
        ids.append(row.id + (row.unread ? QStringLiteral("*") : QString()));
    }
    return ids;
}

TEST(MergeMessageInboxTest, FoldsThreadNotificationsAndOrdersUnreadFirst) {
    const std::vector<InboxNotification> notifications{
        inboxNotification("n1", 100, true),
        inboxNotification("n2", 500, true, "t1"),
        inboxNotification("n3", 300, false, "t9", "Reply from staff"),
        inboxNotification("n1", 100, false),  // a later copy of n1: replaces its data, keeps its place
        inboxNotification("n4", 900, true),
    };
    // t1 is listed twice, and the later copy with time 60 replaces the one with 50 instead of
    // adding a row.
    const std::vector<InboxThread> threads{inboxThread("t1", 50, 0, "Billing"), inboxThread("t2", std::nullopt, 0),
                                    inboxThread("t1", 60, 0, "Billing")};
    const std::vector<MessageInboxItem> rows = mergeMessageInbox(notifications, threads);
    // Unread rows come first, by time: t9 at 300, then n1 at 100, unread through its later copy.
    // The read ones follow: n4 at 900, t1 at 60, and t2, which has no time at all. n2 has no row
    // because it was folded into t1.
    EXPECT_EQ(inboxIds(rows), (QStringList{"thread:t9*", "n1*", "n4", "thread:t1", "thread:t2"}));
    const MessageInboxItem& onlyNotified = rows[0];
    EXPECT_EQ(onlyNotified.title, QStringLiteral("Reply from staff"));
    EXPECT_EQ(onlyNotified.timestamp, 300);
    EXPECT_TRUE(onlyNotified.isThread());
    EXPECT_EQ(onlyNotified.threadId(), QStringLiteral("t9"));
    // t9 is known only from its notification, so the row has a thread id and a title but no thread
    // record.
    EXPECT_FALSE(onlyNotified.thread);
    const MessageInboxItem& billing = rows[3];
    EXPECT_EQ(billing.title, QStringLiteral("Billing"));
    EXPECT_EQ(billing.timestamp, 60) << "the thread's time wins over its notifications'";
    ASSERT_EQ(billing.notifications.size(), 1u);
    // A thread with neither a subject nor a notification title gets a fixed title, and so does a
    // notice without one, with a different text.
    EXPECT_EQ(rows[4].title, QStringLiteral("客服消息"));
    EXPECT_EQ(rows[1].title, QStringLiteral("消息"));
}

TEST(MergeMessageInboxTest, AThreadIsUnreadByItsCountOrAnyUnreadNotification) {
    const auto byCount = mergeMessageInbox({}, {inboxThread("t1", 1, 2)});
    EXPECT_TRUE(byCount[0].unread);
    // The thread's own count is 0 and one of its notifications is read, so the unread "b" alone
    // makes the row unread.
    const auto byNotification = mergeMessageInbox(
        {inboxNotification("a", 10, true, "t1"), inboxNotification("b", 20, false, "t1")}, {inboxThread("t1", 1, 0)});
    ASSERT_EQ(byNotification.size(), 1u);
    EXPECT_TRUE(byNotification[0].unread);
    EXPECT_EQ(byNotification[0].notification->value("notificationId", std::string()), "b") << "newest represents";
    // The thread's time is the later one by far, so sorting by time alone would put it first.
    const auto read = mergeMessageInbox({inboxNotification("x", 999999, false)}, {inboxThread("t1", 9999999, 0)});
    EXPECT_EQ(inboxIds(read), (QStringList{"x*", "thread:t1"})) << "a read thread sorts below every unread row";
    EXPECT_TRUE(mergeMessageInbox({}, {}).empty());
}

TEST(MergeMessageInboxTest, AThreadHoldsItsNotificationsNewestFirstThoseOfOneTimeInTheOrderSeen) {
    // b and d share time 30 and keep the order they came in, giving b, d, c, a. The unread c lifts
    // t1 above t2, although t2 has the later time of 40.
    const auto rows = mergeMessageInbox({inboxNotification("a", 10, true, "t1"), inboxNotification("b", 30, true, "t1"),
                                         inboxNotification("x", 40, true, "t2"), inboxNotification("c", 20, false, "t1"),
                                         inboxNotification("d", 30, true, "t1")},
                                        {inboxThread("t1", std::nullopt, 0)});
    EXPECT_EQ(inboxIds(rows), (QStringList{"thread:t1*", "thread:t2"}));
    ASSERT_EQ(rows.size(), 2u);
    const MessageInboxItem& thread = rows[0];
    QStringList held;
    for (const std::shared_ptr<const Json>& notification : thread.notifications) {
        held.append(QString::fromStdString(notification->value("notificationId", std::string())));
    }
    EXPECT_EQ(held, (QStringList{"b", "d", "c", "a"}));
    // Compares pointers, so the representative must be the very record at the front of the list
    // and not an equal copy.
    EXPECT_EQ(thread.notification, thread.notifications.front()) << "the first of the newest represents";
    EXPECT_EQ(thread.timestamp, 30) << "an unlisted time gives way to the newest notification's";
    ASSERT_EQ(rows[1].notifications.size(), 1u);
    EXPECT_EQ(rows[1].timestamp, 40);
}

// Records come in time order either way, or in none; rows of one time keep the order their records came in.
TEST(MergeMessageInboxTest, RowsAreInTimeOrderWhateverOrderTheRecordsCameIn) {
    struct Case {
        const char* what;
        // The position gives the id, so times {20, 30, 10} stand for a at 20, b at 30 and c at 10.
        std::vector<qint64> times;  // of read notifications "a", "b", ...; beside them a read thread at 25
        QStringList expected;
    };
    // The ties matter most. Times {10, 20, 20, 30} must give d, b, c, a around the thread, whereas
    // simply reversing the input would swap b and c. In the last row the thread's 25 equals that
    // of b and c, and the notifications go before it.
    const Case cases[] = {
        {"oldest first", {10, 20, 30}, {"c", "thread:t1", "b", "a"}},
        {"newest first", {30, 20, 10}, {"a", "thread:t1", "b", "c"}},
        {"no order", {20, 30, 10}, {"b", "thread:t1", "a", "c"}},
        {"oldest first with a tie", {10, 20, 20, 30}, {"d", "thread:t1", "b", "c", "a"}},
        {"newest first with a tie", {30, 25, 25, 10}, {"a", "b", "c", "thread:t1", "d"}},
    };
    for (const Case& c : cases) {
        std::vector<InboxNotification> notifications;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            const std::string id(1, char('a' + i));
            notifications.push_back(inboxNotification(id.c_str(), c.times[i], true));
        }
        EXPECT_EQ(inboxIds(mergeMessageInbox(notifications, {inboxThread("t1", 25, 0)})), c.expected) << c.what;
    }
    // Unread rows of each kind stay above every read one, whatever order either came in.
    const auto mixed = mergeMessageInbox({inboxNotification("a", 10, false), inboxNotification("b", 40, true),
                                          inboxNotification("c", 30, false), inboxNotification("d", 20, true)},
                                         {inboxThread("t2", 5, 0), inboxThread("t1", 15, 1), inboxThread("t3", 35, 0)});
    // The unread rows run 30, 15, 10 and the read ones 40, 35, 20, 5, so notifications and threads
    // are interleaved by time within each group.
    EXPECT_EQ(inboxIds(mixed), (QStringList{"c*", "thread:t1*", "a*", "b", "thread:t3", "d", "thread:t2"}));
}

TEST(MergeMessageInboxTest, ALaterCopyDecidesWhereANotificationGoes) {
    // n1 came first as a notice and again, on a later page, as a reply in t1: it shows once, in t1.
    const auto rows = mergeMessageInbox(
        {inboxNotification("n1", 100, true), inboxNotification("n2", 50, true), inboxNotification("n1", 300, false, "t1")},
        {});
    // The later copy moves n1 out of the plain notices, so no row "n1" remains. The thread list
    // was empty, so the t1 row is made from the notification alone.
    EXPECT_EQ(inboxIds(rows), (QStringList{"thread:t1*", "n2"}));
    ASSERT_EQ(rows[0].notifications.size(), 1u);
    EXPECT_EQ(rows[0].timestamp, 300);
}

TEST(MergeMessageInboxTest, FieldsOfAnotherTypeCountAsAbsent) {
    const InboxThread thread(Json{{"threadId", "t1"}, {"updatedAt", "yesterday"}, {"unreadCount", 0.5}, {"subject", 7}});
    // Supplies the time and the title that the thread record fails to give. It is marked as read,
    // so the unread state rests on the thread's count of 0.5 alone.
    const InboxNotification reply(Json{{"notificationId", "n1"}, {"createdAt", 250.9}, {"readAt", 260},
                                       {"targetType", "MESSAGE_THREAD"}, {"targetId", "t1"}, {"title", "Re: sync"}});
    const auto rows = mergeMessageInbox({reply}, {thread});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timestamp, 250) << "a time that is no number gives way to the newest notification's, truncated";
    EXPECT_FALSE(rows[0].unread) << "half an unread message is none";
    EXPECT_EQ(rows[0].title, QStringLiteral("Re: sync")) << "a subject that is no text";
    EXPECT_EQ(rows[0].thread.get(), thread.record.get()) << "the row shares the decoded record";
}

TEST(InboxTimeTest, TodayThisYearAndEarlier) {
    // Both this time and those made by the helper below are local, so the expected labels hold in
    // whatever time zone the test runs.
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 0));
    const auto at = [](QDate date) { return QDateTime(date, QTime(9, 5)).toMSecsSinceEpoch(); };
    EXPECT_EQ(inboxTime(at(QDate(2026, 12, 16)), now), QStringLiteral("09:05"));
    EXPECT_EQ(inboxTime(at(QDate(2026, 3, 3)), now), QStringLiteral("03-03 09:05"));
    // The calendar year decides, not the distance: this day is less than a year back, but lies in
    // 2025 and so shows its date without a time.
    EXPECT_EQ(inboxTime(at(QDate(2025, 12, 30)), now), QStringLiteral("2025-12-30"));
}

TEST(ThreadPagingTest, PagesAndLoadPlans) {
    // Pages hold 50 messages and sequences start at 1, so 50 is the last of page 1 and 51 the
    // first of page 2.
    EXPECT_EQ(threadPageOf(1), 1);
    EXPECT_EQ(threadPageOf(50), 1);
    EXPECT_EQ(threadPageOf(51), 2);
    EXPECT_EQ(threadPageOf(150), 3);
    struct Case {
        qint64 highest;
        int last;
        std::vector<int> keep;
        bool resets;
    };
    // A highest sequence of 0 means nothing is held yet, so only the last page is kept and the
    // oldest page is reset. With 120 held, which is on page 3, and 4 as the last page, the plan
    // keeps 3 and 4 and leaves the oldest page as it is.
    for (const Case& c : std::vector<Case>{{0, 3, {3}, true}, {0, 1, {1}, true}, {120, 4, {3, 4}, false}, {20, 1, {1}, false}}) {
        const ThreadLoadPlan plan = threadLoadPlan(c.highest, c.last);
        EXPECT_EQ(plan.keep, c.keep) << c.highest << "/" << c.last;
        EXPECT_EQ(plan.resetsOldest, c.resets);
    }
    // A missing page count and a count of 0 both read as 1, so an empty thread still has a page to
    // load.
    Json page{{"content", Json::array()}};
    EXPECT_EQ(threadTotalPages(page), 1);
    page["totalPages"] = 0;
    EXPECT_EQ(threadTotalPages(page), 1);
}

TEST(ThreadPagingTest, TheStoredCopyKeepsTheNewest150) {
    std::map<qint64, ThreadMessage> messages;
    // Sequences 1 to 200 are 50 more than the copy keeps, so it must drop 1 to 50 and begin at 51.
    for (qint64 s = 1; s <= 200; ++s) {
        messages.insert_or_assign(s, ThreadMessage::fromJson(Json{{"sequence", s}}));
    }
    const Json copy = threadStoredCopy(MessageThread::fromJson(Json{{"threadId", "t"}}), messages);
    ASSERT_EQ(copy["messages"].size(), 150u);
    EXPECT_EQ(copy["messages"][0]["sequence"], 51);
    EXPECT_EQ(copy["messages"][149]["sequence"], 200);
    // Follows from the oldest message kept and not from the oldest one held: 51 is on page 2. With
    // no messages at all the page is 1.
    EXPECT_EQ(copy["oldestPage"], 2);
    EXPECT_EQ(threadStoredCopy(MessageThread::fromJson(Json::object()), {})["oldestPage"], 1);
}

}  // namespace
}  // namespace verdane
