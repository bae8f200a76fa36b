// The assignment's term context counts the user's own submissions: attempts
// made, allowance used and what is left, and submitting ends with the allowance.
#include "tests/support/test_service.h"
#include "tests/tools/service_user.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class CourseAttemptsTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        // Seeding comes first because the ServiceUser made on the next line signs in at once.
        ServiceUser::seedAccount(service());
        user_.emplace(service());
    }
    Json termContext() const {
        Json assignment = user_->call("GET", "/api/courses/12/assignments/7")["data"];
        // An ASSERT cannot be used in a function that returns a value, so a wrong count is
        // recorded and the function goes on.
        EXPECT_EQ(assignment["termContexts"].size(), 1u) << assignment.dump();
        return assignment["termContexts"][0];
    }
    // The requestId is what tells a new submission from a resend. A failed ASSERT leaves only this
    // helper; the calling test continues.
    void submit(const char* requestId) const {
        Json answer = user_->call("POST", "/api/courses/12/assignments/7/submissions",
                                        {{"requestId", requestId},
                                         {"termId", 31},
                                         {"assignmentRevision", 3},
                                         {"answers", {{"essay", "一个发现"}}}});
        ASSERT_EQ(answer["code"], 200) << answer.dump();
    }

private:
    std::optional<ServiceUser> user_;
};

TEST_F(CourseAttemptsTest, EachSubmissionCountsAsAnAttemptUntilTheAllowanceIsUsed) {
    struct Expected {
        int attempts;
        int remaining;
        bool canSubmit;
    };
    // With an allowance of 3, attempts and remaining add up to 3 in each row, and canSubmit turns
    // false in the row where remaining reaches 0.
    const Expected afterEach[] = {{1, 2, true}, {2, 1, true}, {3, 0, false}};
    EXPECT_EQ(termContext()["attemptCount"], 0);
    EXPECT_EQ(termContext()["remainingSubmissions"], 3);
    int made = 0;
    for (const Expected& expected : afterEach) {
        // Gives r-1, r-2 and r-3; the temporary string lives until submit() has returned, so the
        // pointer stays valid.
        submit(("r-" + std::to_string(++made)).c_str());
        Json context = termContext();
        EXPECT_EQ(context["attemptCount"], expected.attempts) << context.dump();
        EXPECT_EQ(context["usedSubmissionCount"], expected.attempts) << context.dump();
        EXPECT_EQ(context["remainingSubmissions"], expected.remaining) << context.dump();
        EXPECT_EQ(context["canSubmit"], expected.canSubmit) << context.dump();
    }
    // Nothing is left of the allowance here, yet submit() still demands code 200, so a known
    // requestId must be accepted even then.
    submit("r-1");  // a resend is the first submission again, not another attempt
    EXPECT_EQ(termContext()["attemptCount"], 3);
}

}  // namespace
}  // namespace verdane::test
