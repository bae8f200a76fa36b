// The course and term filter of the team-summary list.
#include "features/course_services/domain/team_summary_filter.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(TeamSummaryFilterTest, CourseAndTerm) {
    // An entry carries its course inside the definition, a submission carries it at the top level.
    // The terms differ, 31 and 30, so a term filter can keep one and drop the other.
    const TeamSummaryAvailable entry =
        TeamSummaryAvailable::fromJson(Json{{"definition", {{"summaryId", 7}, {"courseId", 12}}}, {"termId", 31}});
    const TeamSummarySubmission submission = TeamSummarySubmission::fromJson(Json{{"courseId", 12}, {"termId", 30}});
    struct Case {
        TeamSummaryFilter filter;
        bool entryKept;
        bool submissionKept;
    };
    // An unset part of the filter places no limit, and set parts must all match. Course 12 with
    // term 31 keeps the entry but drops the submission of term 30.
    const Case cases[] = {
        {{}, true, true},
        {{12, std::nullopt}, true, true},
        {{12, 31}, true, false},
        {{13, 31}, false, false},
        {{std::nullopt, 30}, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.filter.keepsAvailable(entry), c.entryKept);
        EXPECT_EQ(c.filter.keepsSubmission(submission), c.submissionKept);
    }
    // Even a filter without limits reads the definition, so a malformed entry throws and does not
    // slip through as kept.
    EXPECT_THROW(TeamSummaryFilter{}.keepsAvailable(TeamSummaryAvailable::fromJson(Json{{"definition", "7"}, {"termId", 31}})), DataFormatException);
}

}  // namespace
}  // namespace verdane::test
