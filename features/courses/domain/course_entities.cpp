#include "features/courses/domain/course_entities.h"

#include "core/network/api/user_api.h"
#include "features/courses/domain/course_submission_rules.h"

#include <cmath>

namespace verdane {
namespace {

const Json& entityMember(const Json& object, const char* key) {
    static const Json absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

qint64 entityId(const Json& object, const char* key) {
    const Json& value = entityMember(object, key);
    return value.is_number() ? value.get<qint64>() : 0;
}

QString entityText(const Json& object, const char* key) {
    const Json& value = entityMember(object, key);
    return value.is_string() ? json::toQt(value.get<std::string>()) : QString();
}

// A member as the text it shows: texts as they are, numbers as written, else empty.
QString entityValueText(const Json& object, const char* key) {
    const Json& value = entityMember(object, key);
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    return value.is_number() ? courseNumberText(value) : QString();
}

bool entityTrue(const Json& object, const char* key) { return entityMember(object, key) == Json(true); }

std::optional<qint64> entityMillis(const Json& object, const char* key) {
    const Json& value = entityMember(object, key);
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.is_number_integer() ? value.get<qint64>() : static_cast<qint64>(std::trunc(value.get<double>()));
}

}  // namespace

Course Course::fromJson(const Json& value) { return Course(objectJson(value)); }
qint64 Course::id() const { return entityId(json_, "courseId"); }
QString Course::name() const { return entityText(json_, "courseName"); }
QString Course::description() const { return entityText(json_, "description"); }
bool Course::canOpen() const { return CourseAccess::canOpen(json_); }
bool Course::archived() const { return entityText(json_, "status") == QLatin1String("ARCHIVED"); }
bool Course::participationValid() const { return entityTrue(json_, "participationValid"); }
bool Course::hasHistory() const { return entityTrue(json_, "hasHistory"); }

CourseStage CourseStage::fromJson(const Json& value) { return CourseStage(objectJson(value)); }
qint64 CourseStage::id() const { return entityId(json_, "stageId"); }
QString CourseStage::name() const { return entityText(json_, "stageName"); }
QString CourseStage::description() const { return entityText(json_, "description"); }
bool CourseStage::canOpen() const { return CourseAccess::canOpen(json_); }
bool CourseStage::canEnter() const { return entityTrue(json_, "canEnter"); }
bool CourseStage::canReadHistory() const { return entityTrue(json_, "canReadHistory"); }

CourseTerm CourseTerm::fromJson(const Json& value) { return CourseTerm(objectJson(value)); }
qint64 CourseTerm::id() const { return entityId(json_, "termId"); }
qint64 CourseTerm::courseId() const { return entityId(json_, "courseId"); }
qint64 CourseTerm::stageId() const { return entityId(json_, "stageId"); }
QString CourseTerm::name() const { return entityText(json_, "termName"); }
QString CourseTerm::courseName() const { return entityText(json_, "courseName"); }
QString CourseTerm::stageName() const { return entityText(json_, "stageName"); }
std::optional<qint64> CourseTerm::startAt() const { return entityMillis(json_, "startAt"); }
std::optional<qint64> CourseTerm::endAt() const { return entityMillis(json_, "endAt"); }
bool CourseTerm::canOpen() const { return CourseAccess::canOpen(json_); }
bool CourseTerm::ongoing(qint64 nowMs) const { return CourseAccess::ongoing(json_, nowMs); }
bool CourseTerm::hasEnded(qint64 nowMs) const { return courseTermHasEnded(json_, nowMs); }
QString CourseTerm::participationLabel() const { return termParticipationLabel(json_); }

Course CourseTerm::course() const { return Course::fromJson(json_); }

CourseTerm CourseTerm::inStage(const CourseStage& stage) const {
    Json term = json_;
    term["stageName"] = entityMember(stage.json(), "stageName");
    return CourseTerm(std::move(term));
}

CourseTerm CourseTerm::overlaidWith(const CourseTermOverview& overview) const {
    Json term = json_;
    const CourseTerm read = overview.term();
    for (const auto& [key, value] : read.json().items()) {
        term[key] = value;
    }
    return CourseTerm(std::move(term));
}

QString CourseTerm::hierarchyTitle(const Course& course) const { return courseHierarchyTitle(course.json(), json_); }

CourseTermAssignment CourseTermAssignment::fromJson(const Json& value) {
    return CourseTermAssignment(objectJson(value));
}
qint64 CourseTermAssignment::id() const { return entityId(json_, "assignmentId"); }
QString CourseTermAssignment::name() const { return entityText(json_, "assignmentName"); }
QString CourseTermAssignment::maxCreditsText() const { return courseNumberText(entityMember(json_, "maxCredits")); }
QString CourseTermAssignment::maxSubmissionsText() const {
    const Json& most = entityMember(json_, "maxSubmissions");
    return courseNumberText(most.is_null() ? Json(1) : most);
}

QString CourseTermAssignment::description() const { return entityText(json_, "description"); }
const Json& CourseTermAssignment::revision() const { return entityMember(json_, "revision"); }
Json CourseTermAssignment::formSchema() const { return json_.value("formSchema", Json::object()); }
std::vector<CourseAssignmentTerm> CourseTermAssignment::terms() const {
    std::vector<CourseAssignmentTerm> out;
    const Json& contexts = entityMember(json_, "termContexts");
    if (contexts.is_array()) {
        for (const Json& context : contexts) {
            if (context.is_object()) {
                out.push_back(CourseAssignmentTerm::fromJson(context));
            }
        }
    }
    return out;
}
std::optional<CourseAssignmentTerm> CourseTermAssignment::term(qint64 termId) const {
    for (const CourseAssignmentTerm& context : terms()) {
        if (context.id() == termId) {
            return context;
        }
    }
    return std::nullopt;
}

CourseResubmission CourseResubmission::fromJson(const Json& value) {
    return CourseResubmission(value.is_object() ? value : Json::object());
}
std::optional<QString> CourseResubmission::sourceSubmissionId() const {
    const Json& source = entityMember(json_, "sourceSubmissionId");
    return source.is_string() ? std::optional(json::toQt(source.get<std::string>())) : std::nullopt;
}
const Json& CourseResubmission::effectiveDeadlineAt() const { return entityMember(json_, "effectiveDeadlineAt"); }

namespace {
QString assignmentCountText(const Json& context, const char* key) {
    const Json& value = entityMember(context, key);
    return courseNumberText(value.is_number() ? value : Json(0));
}
}  // namespace

CourseAssignmentTerm CourseAssignmentTerm::fromJson(const Json& value) { return CourseAssignmentTerm(objectJson(value)); }
qint64 CourseAssignmentTerm::id() const { return entityId(json_, "termId"); }
QString CourseAssignmentTerm::name() const { return entityText(json_, "termName"); }
const Json& CourseAssignmentTerm::openAt() const { return entityMember(json_, "openAt"); }
const Json& CourseAssignmentTerm::closeAt() const { return entityMember(json_, "closeAt"); }
QString CourseAssignmentTerm::attemptCountText() const { return assignmentCountText(json_, "attemptCount"); }
QString CourseAssignmentTerm::usedSubmissionCountText() const { return assignmentCountText(json_, "usedSubmissionCount"); }
QString CourseAssignmentTerm::remainingSubmissionsText() const { return assignmentCountText(json_, "remainingSubmissions"); }
bool CourseAssignmentTerm::canSubmit() const { return entityTrue(json_, "canSubmit"); }
QString CourseAssignmentTerm::submitMessage() const { return entityText(json_, "submitMessage"); }
std::vector<CourseResubmission> CourseAssignmentTerm::resubmissions() const {
    std::vector<CourseResubmission> out;
    const Json& list = entityMember(json_, "resubmissionOpportunities");
    if (list.is_array()) {
        for (const Json& each : list) {
            out.push_back(CourseResubmission::fromJson(each));
        }
    }
    return out;
}

CourseTermOverview CourseTermOverview::fromJson(const Json& value) {
    Json object = objectJson(value);
    objectJson(entityMember(object, "term"));
    if (entityMember(object, "assignments").is_array()) {
        courseObjectList(entityMember(object, "assignments"));
    }
    return CourseTermOverview(std::move(object));
}
CourseTerm CourseTermOverview::term() const { return CourseTerm::fromJson(entityMember(json_, "term")); }
std::vector<CourseTermAssignment> CourseTermOverview::assignments() const {
    const Json& list = entityMember(json_, "assignments");
    return list.is_array() ? courseEntities<CourseTermAssignment>(list) : std::vector<CourseTermAssignment>{};
}

CourseSubmission CourseSubmission::fromJson(const Json& value) { return CourseSubmission(objectJson(value)); }
QString CourseSubmission::id() const { return entityText(json_, "submissionId"); }
qint64 CourseSubmission::termId() const { return entityId(json_, "termId"); }
QString CourseSubmission::assignmentName() const { return entityText(json_, "assignmentName"); }
QString CourseSubmission::termNameText() const { return entityValueText(json_, "termName"); }
QString CourseSubmission::attemptText() const { return entityValueText(json_, "attemptNo"); }
QString CourseSubmission::termName() const { return entityText(json_, "termName"); }
QString CourseSubmission::attemptNumberText() const {
    const Json& attempt = entityMember(json_, "attemptNo");
    return attempt.is_number() ? courseNumberText(attempt) : QString();
}
QString CourseSubmission::status() const { return entityText(json_, "status"); }
std::optional<qint64> CourseSubmission::submittedAt() const { return entityMillis(json_, "submittedAt"); }
bool CourseSubmission::isResubmission() const { return !entityMember(json_, "resubmissionOf").is_null(); }
std::optional<QString> CourseSubmission::returnReason() const {
    return entityMember(json_, "returnReason").is_null() ? std::nullopt
                                                         : std::optional(entityValueText(json_, "returnReason"));
}
std::optional<QString> CourseSubmission::displayMessage() const {
    return entityMember(json_, "displayMessage").is_null() ? std::nullopt
                                                           : std::optional(entityValueText(json_, "displayMessage"));
}
std::optional<QString> CourseSubmission::aiConsentId() const {
    const Json& consent = entityMember(json_, "aiConsentId");
    return consent.is_string() ? std::optional(json::toQt(consent.get<std::string>())) : std::nullopt;
}
bool CourseSubmission::hasCurrentGrade() const { return !entityMember(json_, "currentPublishedGrade").is_null(); }
std::optional<CourseGrade> CourseSubmission::currentGrade() const {
    const Json& grade = entityMember(json_, "currentPublishedGrade");
    return grade.is_object() ? std::optional(CourseGrade::fromJson(grade)) : std::nullopt;
}
std::vector<CourseGrade> CourseSubmission::gradeTimeline() const {
    std::vector<CourseGrade> grades;
    for (const Json& row : courseGradeTimelineRows(entityMember(json_, "gradeTimeline"))) {
        grades.push_back(CourseGrade::fromJson(row));
    }
    return grades;
}
const Json& CourseSubmission::formSnapshot() const { return entityMember(json_, "formSnapshot"); }
Json CourseSubmission::answers() const {
    const Json& answers = entityMember(json_, "answers");
    return answers.is_object() ? answers : Json::object();
}

CourseGrade CourseGrade::fromJson(const Json& value) { return CourseGrade(objectJson(value)); }
QString CourseGrade::scoreText() const { return entityValueText(json_, "score"); }
QString CourseGrade::comment() const { return entityText(json_, "comment"); }
bool CourseGrade::byAi() const { return entityMember(json_, "source") == Json("AI"); }
bool CourseGrade::published() const { return entityMember(json_, "status") == Json("PUBLISHED"); }
std::optional<QString> CourseGrade::aiInvocationId() const {
    const Json& invocation = entityMember(json_, "aiInvocationId");
    return invocation.is_string() ? std::optional(json::toQt(invocation.get<std::string>())) : std::nullopt;
}
QString CourseGrade::idText() const {
    const Json& id = entityMember(json_, "gradeId");
    return id.is_string() ? json::toQt(id.get<std::string>()) : id.is_null() ? QString() : json::toQt(id.dump());
}

CourseCheckin CourseCheckin::fromJson(const Json& value) { return CourseCheckin(objectJson(value)); }
qint64 CourseCheckin::courseId() const { return entityId(json_, "courseId"); }
qint64 CourseCheckin::stageId() const { return entityId(json_, "stageId"); }
QString CourseCheckin::scope() const { return entityText(json_, "scope"); }
bool CourseCheckin::matchesTerm(qint64 courseId, qint64 stageId, qint64 termId) const {
    return checkinMatchesTerm(json_, courseId, stageId, termId);
}

CourseCreditLogEntry CourseCreditLogEntry::fromJson(const Json& value) { return CourseCreditLogEntry(objectJson(value)); }
QString CourseCreditLogEntry::key() const {
    for (const char* name : {"logId", "id"}) {
        if (!entityMember(json_, name).is_null()) {
            return json::toQt(entityMember(json_, name).dump());
        }
    }
    return json::toQt(json_.dump());
}
QString CourseCreditLogEntry::amountText() const {
    for (const char* name : {"changeAmount", "delta", "changeCredits"}) {
        const Json& amount = entityMember(json_, name);
        if (amount.is_number()) {
            const QString text = courseNumberText(amount);
            return amount.get<double>() < 0 ? text : u'+' + text;
        }
    }
    return QStringLiteral("—");
}
QString CourseCreditLogEntry::description() const { return entityText(json_, "description"); }
QString CourseCreditLogEntry::creditsBeforeText() const { return courseNumberText(entityMember(json_, "creditsBefore")); }
QString CourseCreditLogEntry::creditsAfterText() const { return courseNumberText(entityMember(json_, "creditsAfter")); }
std::optional<qint64> CourseCreditLogEntry::createdAt() const { return entityMillis(json_, "createdAt"); }

namespace {

QString creditsText(const Json& object, const char* key) {
    const Json& value = entityMember(object, key);
    return courseNumberText(value.is_null() ? Json(0) : value);
}

}  // namespace

CourseAssignmentBest CourseAssignmentBest::fromJson(const Json& value) { return CourseAssignmentBest(objectJson(value)); }
qint64 CourseAssignmentBest::assignmentId() const { return entityId(json_, "assignmentId"); }
QString CourseAssignmentBest::bestSubmissionId() const { return entityText(json_, "bestSubmissionId"); }
const Json& CourseAssignmentBest::bestTermId() const { return entityMember(json_, "bestTermId"); }
QString CourseAssignmentBest::effectiveCreditsText() const { return creditsText(json_, "effectiveCredits"); }
bool CourseAssignmentBest::inStage(const CourseCreditStage& stage) const {
    return entityMember(json_, "stageId") == entityMember(stage.json(), "stageId");
}

CourseCreditStage CourseCreditStage::fromJson(const Json& value) { return CourseCreditStage(objectJson(value)); }
qint64 CourseCreditStage::id() const { return entityId(json_, "stageId"); }
QString CourseCreditStage::name() const { return entityText(json_, "stageName"); }
QString CourseCreditStage::effectiveCreditsText() const { return creditsText(json_, "effectiveCredits"); }

CourseCredits CourseCredits::fromJson(const Json& value) { return CourseCredits(objectJson(value)); }
bool CourseCredits::hasCourseCredits() const { return json_.contains("courseCredits"); }
QString CourseCredits::courseCreditsText() const { return courseNumberText(entityMember(json_, "courseCredits")); }
QString CourseCredits::courseCreditsOneDecimal() const { return courseOneDecimal(entityMember(json_, "courseCredits")); }
QString CourseCredits::totalCreditsText() const { return courseNumberText(entityMember(json_, "totalCredits")); }
std::vector<CourseCreditStage> CourseCredits::stages() const {
    return courseEntities<CourseCreditStage>(entityMember(json_, "stages"));
}
std::vector<CourseAssignmentBest> CourseCredits::bests() const {
    return courseEntities<CourseAssignmentBest>(entityMember(json_, "assignmentBests"));
}

CourseCreditAssignment CourseCreditAssignment::fromJson(const Json& value) {
    return CourseCreditAssignment(objectJson(value));
}
QString CourseCreditAssignment::name() const { return entityText(json_, "assignmentName"); }
QString CourseCreditAssignment::termName(const Json& termId) const {
    const Json& contexts = entityMember(json_, "termContexts");
    if (!contexts.is_array()) {
        return {};
    }
    for (const Json& context : contexts) {
        if (context.is_object() && context.value("termId", Json()) == termId) {
            return entityText(context, "termName");
        }
    }
    return {};
}

CourseComparison CourseComparison::fromJson(const Json& value) {
    Json object = objectJson(value);
    objectJson(entityMember(object, "left"));
    objectJson(entityMember(object, "right"));
    objectList(entityMember(object, "fields"));
    return CourseComparison(std::move(object));
}
CourseSubmission CourseComparison::left() const { return CourseSubmission::fromJson(entityMember(json_, "left")); }
CourseSubmission CourseComparison::right() const { return CourseSubmission::fromJson(entityMember(json_, "right")); }
bool CourseComparison::bothInFull() const {
    return comparisonSideShowsInFull(entityMember(json_, "left")) && comparisonSideShowsInFull(entityMember(json_, "right"));
}
QSet<QString> CourseComparison::changedKeys() const { return comparisonChangedKeys(entityMember(json_, "fields")); }
const Json& CourseComparison::fields() const { return entityMember(json_, "fields"); }

}  // namespace verdane
