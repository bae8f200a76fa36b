#include "features/course_services/domain/team_summary_filter.h"

#include "core/error/data_format_exception.h"

namespace verdane {
namespace {

bool filterMatches(const std::optional<qint64>& wanted, const Json& object, const char* key) {
    if (!wanted) {
        return true;
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_number() && found->get<double>() == static_cast<double>(*wanted);
}

}  // namespace

bool TeamSummaryFilter::keepsAvailable(const Json& entry) const {
    const auto definition = entry.find("definition");
    if (definition == entry.end() || !definition->is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return filterMatches(courseId, *definition, "courseId") && filterMatches(termId, entry, "termId");
}

bool TeamSummaryFilter::keepsSubmission(const Json& submission) const {
    return filterMatches(courseId, submission, "courseId") && filterMatches(termId, submission, "termId");
}

}  // namespace verdane
