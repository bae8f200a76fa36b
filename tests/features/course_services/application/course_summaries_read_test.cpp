// The summaries list read over the test service: every page of
// "/course-summaries" is walked, only published summaries are kept in the
// service's order, and a summary repeated across pages fails the read.
#include "features/course_services/application/course_service_providers.h"
#include "features/course_services/application/course_summary_providers.h"
#include "core/messages/feature_error.h"
#include "tests/support/l10n_test_support.h"
#include "tests/support/signed_in_app.h"
#include "core/network/api/api_client.h"
#include "core/network/api/user_api.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Seeds a list of summaries for user u1 in the test service, reads it through
// courseSummariesProvider and checks the settled result. SetUp signs u1 in and opens the app, then
// each test calls seedSummaries before read, because the provider fetches from whatever the
// service holds at that moment. A failed read comes back as an error state instead of an
// exception, so tests ask the returned value whether it has data or an error.
class CourseSummariesReadTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
        await(UserApi(container().read(apiClientProvider)->httpClient(), QStringLiteral("u1")).get(QStringLiteral("/course-summaries")));
    }
    void seedSummaries(const Json& summaries) {
        // The whole feature state is fetched, one list in it is replaced and everything is written
        // back, so the rest of the state survives the seeding.
        Json state = service().state(QStringLiteral("course_services"));
        state["u1"]["courseSummaries"] = summaries;
        service().setState(QStringLiteral("course_services"), state);
    }
    AsyncValue<std::vector<CourseSummary>> read() {
        // A page watches the read while it shows; without a listener the entry is dropped.
        const ProviderSubscription watch = container().listen(courseSummariesProvider, [] {});
        const std::shared_ptr<CourseSummariesRead> handle = container().read(courseSummariesProvider);
        // The state is taken only once the read has settled; before that there would be neither a
        // value nor an error to check.
        await(handle->settled());
        return handle->state();
    }
};

TEST_F(CourseSummariesReadTest, WalksEveryPageAndKeepsThePublishedInOrder) {
    Json summaries = Json::array();
    for (int i = 0; i < 230; ++i) {
        Json summary{{"summaryId", "cs-" + std::to_string(i)}, {"courseId", 12}, {"termId", 31}, {"content", "x"}};
        // Multiples of 3 from 0 to 228 become drafts: 77 of the 230 rows. That leaves 153
        // published ones, starting at cs-1 and ending at cs-229.
        summary["publicationStatus"] = i % 3 == 0 ? "DRAFT" : "PUBLISHED";
        summary["status"] = "SUCCEEDED";
        summaries.push_back(summary);
    }
    seedSummaries(summaries);
    const AsyncValue<std::vector<CourseSummary>> value = read();
    ASSERT_TRUE(value.hasValue()) << featureError(catalogueFor("zh_CN"), value.error()).toStdString();
    std::vector<std::string> ids;
    for (const CourseSummary& summary : value.value()) {
        ids.push_back(summary.id().toStdString());
    }
    ASSERT_EQ(ids.size(), 153u);
    EXPECT_EQ(ids.front(), "cs-1");
    EXPECT_EQ(ids[1], "cs-2");
    EXPECT_EQ(ids.back(), "cs-229");
    const QList<RecordedRequest> pages = service().requests(QStringLiteral("GET"), QStringLiteral("/api/course-summaries"));
    // SetUp requests the same list, so the count is only a lower bound: 230 rows at 100 a page
    // need three pages.
    ASSERT_GE(pages.size(), 3);
    EXPECT_EQ(pages.back().query, QStringLiteral("page=3&size=100"));
}

TEST_F(CourseSummariesReadTest, ASummaryRepeatedOnTheNextPageFailsTheRead) {
    Json summaries = Json::array();
    for (int i = 0; i < 101; ++i) {
        // Row 100 reuses the id of row 0. With 100 rows a page it is the first row of page two, so
        // the repeat shows only when ids are compared across pages. The rows carry no
        // publicationStatus, and the repeat still fails the read.
        summaries.push_back(Json{{"summaryId", i == 100 ? "cs-0" : "cs-" + std::to_string(i)}, {"content", "x"}});
    }
    seedSummaries(summaries);
    const AsyncValue<std::vector<CourseSummary>> value = read();
    ASSERT_TRUE(value.hasError());
    EXPECT_EQ(featureError(catalogueFor("zh_CN"), value.error()), QStringLiteral("历史分页含重复记录，请刷新重试"));
}

}  // namespace
}  // namespace verdane::test
