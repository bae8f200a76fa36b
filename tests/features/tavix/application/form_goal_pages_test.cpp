// The goal picker's pages against the test service: what is listed, and the
// shapes that fail a page whole.
#include "features/tavix/application/form_goal_pages.h"

#include "core/error/platform_errors.h"
#include "core/network/api/user_api.h"
#include "features/tavix/application/tavix_providers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Feeds goal pages to loadFormGoalPage through the test service and checks which goals come out
// and which answers are refused. The first test puts goals into the service's state and lets it
// answer the request; the second scripts the endpoint's data directly, to reach page numbers and
// field types chosen by the test. goal makes a valid goal of u1 in progress, and its extra object
// adds or replaces fields, so a case can differ from a good goal in one field.
Json goal(const char* id, const char* status = "IN_PROGRESS", Json extra = Json::object()) {
    Json made{{"goalId", id}, {"title", std::string("Goal ") + id}, {"status", status}, {"userId", "u1"}};
    made.update(extra);
    return made;
}

class FormGoalPagesTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // The signed-in user has to be u1, the owner that goal writes by default, because a goal
        // of another user makes a page invalid.
        openApp({.signIn = QStringLiteral("u1")});
    }
    FormGoalPage load(int page) { return await(loadFormGoalPage(container().read(formGoalsApiProvider), page)); }
    void scriptPage(Json data) {
        service().script({.path = "/api/goals/all", .envelope = Envelope{.data = std::move(data)}});
    }
};

TEST_F(FormGoalPagesTest, ListsOnlyGoalsInProgress) {
    // Of the four goals, g2 drops out by its status and g3 because it is deleted although in
    // progress, which leaves g1 and g4.
    service().setState(QStringLiteral("goals"),
                       Json{{"u1", {{"g1", goal("g1")}, {"g2", goal("g2", "COMPLETED")}, {"g3", goal("g3", "IN_PROGRESS", {{"deleted", true}})},
                                    {"g4", goal("g4", "IN_PROGRESS", {{"description", "Why"}})}}}});
    const FormGoalPage page = load(1);
    ASSERT_EQ(page.goals.size(), 2);
    EXPECT_EQ(page.goals[0].goalId, QStringLiteral("g1"));
    EXPECT_EQ(page.goals[1].description, QStringLiteral("Why"));
    EXPECT_TRUE(page.last);
    const auto asked = service().requests(QStringLiteral("GET"), QStringLiteral("/api/goals/all"));
    ASSERT_EQ(asked.size(), 1);
    // The status is part of the request too, and pages count from 1.
    EXPECT_EQ(asked[0].query, QStringLiteral("page=1&size=30&status=IN_PROGRESS"));
}

TEST_F(FormGoalPagesTest, PageShapes) {
    const auto page = [](Json items, Json current, Json total) {
        return Json{{"items", std::move(items)}, {"currentPage", current}, {"totalPages", total}};
    };
    // A goal whose userId is null is accepted, while one that names another user is refused below.
    scriptPage(page(Json::array({goal("g1", "IN_PROGRESS", {{"userId", nullptr}})}), 2, 2));
    EXPECT_TRUE(load(2).last) << "page 2 of 2";
    service().reset();
    // With no pages at all, page 1 is already past the total of 0 and must still count as the
    // last; a test for equality alone would miss it.
    scriptPage(page(Json::array(), 1, 0));
    EXPECT_TRUE(load(1).last) << "page 1 of none";

    // In order: a current page and a total given as strings, a goal of another user, and a goal
    // whose id is a number.
    const Json invalid[] = {page(Json::array(), "1", 1), page(Json::array(), 1, "1"),
                            page(Json::array({goal("g1", "IN_PROGRESS", {{"userId", "u2"}})}), 1, 1),
                            page(Json::array({Json{{"goalId", 5}, {"title", "x"}}}), 1, 1)};
    for (const Json& data : invalid) {
        service().reset();
        scriptPage(data);
        // Caught by hand because the message is checked as well; an exception of another type
        // leaves the test and fails it.
        try {
            load(1);
            ADD_FAILURE() << data.dump();
        } catch (const FormatException& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("Invalid goal selection response"));
        }
    }
    service().reset();
    scriptPage(Json{{"items", "none"}, {"currentPage", 1}, {"totalPages", 1}});
    // Items that are not a list must fail too, but here neither the type of the exception nor its
    // message is laid down.
    EXPECT_ANY_THROW(load(1));
}

}  // namespace
}  // namespace verdane::test
