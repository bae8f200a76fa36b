/*
 * Turns a service object into a stored entity and reads its members anew on each call. fromJson
 * runs the value through objectJson before the private constructor takes it, and the text
 * accessors share serviceText, which gives an empty string for a missing or mistyped member. The
 * points accessors pass the raw delta on to the service points rules, so sign and text come from
 * one place.
 */
#include "features/course_services/domain/course_service_entities.h"

#include "core/network/api/user_api.h"
#include "features/course_services/domain/service_points_rules.h"

namespace verdane {
namespace {

QString serviceText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? json::toQt(value.get<std::string>()) : QString();
}

}  // namespace

ServicePointsEntry ServicePointsEntry::fromJson(const Json& value) { return ServicePointsEntry(objectJson(value)); }
QString ServicePointsEntry::id() const { return serviceText(json_, "entryId"); }
bool ServicePointsEntry::award() const { return servicePointsAward(json::memberOrNull(json_, "delta")); }
QString ServicePointsEntry::deltaText() const { return servicePointsDeltaText(json::memberOrNull(json_, "delta")); }
QString ServicePointsEntry::sourceType() const { return serviceText(json_, "sourceType"); }
QString ServicePointsEntry::reason() const { return serviceText(json_, "reason"); }
std::optional<qint64> ServicePointsEntry::createdAt() const {
    const Json& created = json::memberOrNull(json_, "createdAt");
    // Integers and fractions both pass, and the fraction is cut off: 1500.9 gives 1500, while the
    // text "1500" gives none.
    return created.is_number() ? std::optional(created.get<qint64>()) : std::nullopt;
}

AiFeedbackCase AiFeedbackCase::fromJson(const Json& value) { return AiFeedbackCase(objectJson(value)); }
QString AiFeedbackCase::id() const { return serviceText(json_, "caseId"); }
QString AiFeedbackCase::complaint() const { return serviceText(json_, "complaint"); }
QString AiFeedbackCase::status() const { return serviceText(json_, "status"); }

}  // namespace verdane
