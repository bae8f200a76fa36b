#pragma once
// Which team summaries and submissions a list shows when it is opened for
// one course and term.
#include "features/course_services/domain/team_summary_entities.h"

#include <optional>

namespace verdane {

struct TeamSummaryFilter {
    std::optional<qint64> courseId;
    std::optional<qint64> termId;

    // An entry of the available list; one whose definition is not an object
    // fails with DataFormatException "缺少对象数据".
    bool keepsAvailable(const TeamSummaryAvailable& entry) const;
    bool keepsSubmission(const TeamSummarySubmission& submission) const;
};

}  // namespace verdane
