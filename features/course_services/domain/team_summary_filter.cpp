/*
 * Decides whether a list entry belongs to the wanted course and term, where an unset id accepts
 * every entry.
 */
#include "features/course_services/domain/team_summary_filter.h"

#include "core/error/data_format_exception.h"

namespace verdane {
namespace {

// Compares as doubles, so 12 and 12.0 both match a wanted 12, while the text "12" or a missing key
// does not.
bool filterMatches(const std::optional<qint64>& wanted, const Json& object, const char* key) {
    if (!wanted) {
        return true;
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_number() && found->get<double>() == static_cast<double>(*wanted);
}

}  // namespace

bool TeamSummaryFilter::keepsAvailable(const TeamSummaryAvailable& entry) const {
    const std::optional<TeamSummaryDefinition> definition = entry.definition();
    if (!definition) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    // The course id stands in the definition, the term id in the entry itself.
    return filterMatches(courseId, definition->json(), "courseId") && filterMatches(termId, entry.json(), "termId");
}

bool TeamSummaryFilter::keepsSubmission(const TeamSummarySubmission& submission) const {
    const Json& object = submission.json();
    return filterMatches(courseId, object, "courseId") && filterMatches(termId, object, "termId");
}

}  // namespace verdane
