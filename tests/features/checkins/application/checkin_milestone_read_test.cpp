// The milestone read over the test service: pages of 200 from page 1 until
// the last, each asked for once and only after the one before passed its
// checks, and a history that is not whole and consistent (a record of
// another state, a repeated id, a page out of order) gives no milestone; a read
// no longer wanted stops at its next page.
#include "core/network/api/api_client_providers.h"
#include "features/checkins/application/checkin_milestone_providers.h"
#include "tests/support/signed_in_app.h"

namespace verdane::test {
namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kFirstDay = 1767225600000;  // 2026-01-01T00:00:00Z

// One record a day of check-in 1, newest first: record "r-0" is the latest.
Json history(int records) {
    Json list = Json::array();
    for (int n = 0; n < records; ++n) {
        list.push_back(Json{{"recordId", "r-" + std::to_string(n)},
                            {"checkinId", 1},
                            {"checkinName", "Daily reflection"},
                            {"status", "ACTIVE"},
                            {"submittedAt", kFirstDay + qint64(records - 1 - n) * kDay}});
    }
    return list;
}

class CheckinMilestoneReadTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    void serve(const Json& records) { service().setState(QStringLiteral("tavix_checkin_records"), Json{{"u1", records}}); }
    QCoro::Task<CheckinMilestone> read(const QString& recordId, std::function<bool()> wanted = [] { return true; }) {
        return loadCheckinMilestone(container().read(apiClientProvider), CheckinMilestoneKey{1, recordId}, std::move(wanted));
    }
    // The pages asked for since the `from`th request, in the order they came.
    QStringList pagesAsked(qsizetype from = 0) const {
        QStringList queries;
        for (const RecordedRequest& request :
             service().requests(QStringLiteral("GET"), QStringLiteral("/api/checkins/1/records")).mid(from)) {
            queries.append(request.query);
        }
        return queries;
    }
};

TEST_F(CheckinMilestoneReadTest, AWholeHistoryIsWalkedPageByPage) {
    serve(history(450));
    const CheckinMilestone newest = await(read(QStringLiteral("r-0")));
    EXPECT_EQ(newest.count, 450);
    EXPECT_EQ(newest.streak, 450);
    EXPECT_EQ(newest.checkinName, QStringLiteral("Daily reflection"));
    EXPECT_EQ(newest.day, QDateTime::fromMSecsSinceEpoch(kFirstDay + 449 * kDay, Qt::UTC));
    EXPECT_EQ(pagesAsked(), (QStringList{"page=1&size=200", "page=2&size=200", "page=3&size=200"}));
    const CheckinMilestone older = await(read(QStringLiteral("r-300")));
    EXPECT_EQ(older.count, 150) << "records after it do not count";
}

// Every spoiled page is page 2 of three: page 3 is never asked for.
TEST_F(CheckinMilestoneReadTest, AnIncompleteOrInconsistentHistoryGivesNone) {
    struct Case {
        const char* name;
        std::function<void(Json&)> spoil;
    };
    const Case cases[] = {
        {"a record of another state", [](Json& list) { list[250]["status"] = "DELETED"; }},
        {"a repeated id on a later page", [](Json& list) { list[260]["recordId"] = "r-3"; }},
        {"a record without a time", [](Json& list) { list[399].erase("submittedAt"); }},
        {"page 1 again in place of page 2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json records = history(600);
        if (c.spoil) {
            c.spoil(records);
        } else {
            Json first = Json::array();
            for (int n = 0; n < 200; ++n) {
                first.push_back(records[n]);
            }
            service().script({.path = QStringLiteral("/api/checkins/1/records?page=2&size=200"),
                              .times = 1,
                              .envelope = Envelope{.data = Json{{"content", first},
                                                                {"number", 0},
                                                                {"totalPages", 3},
                                                                {"totalElements", 600},
                                                                {"last", false}}}});
        }
        serve(records);
        const qsizetype before = pagesAsked().size();
        EXPECT_THROW(await(read(QStringLiteral("r-0"))), CheckinMilestoneUnavailable);
        EXPECT_EQ(pagesAsked(before), (QStringList{"page=1&size=200", "page=2&size=200"}))
            << "no page is asked for before the one ahead of it has passed its checks";
    }
}

TEST_F(CheckinMilestoneReadTest, AReadNoLongerWantedStopsAtItsNextPage) {
    serve(history(450));
    int pages = 0;
    EXPECT_THROW(await(read(QStringLiteral("r-0"), [&] { return ++pages <= 2; })), CheckinMilestoneUnavailable);
    EXPECT_EQ(pagesAsked().size(), 1) << "page 2 is never asked";
}

}  // namespace
}  // namespace verdane::test
