/*
 * Wraps JSON objects of the course programme in value types whose getters pick members out on
 * demand. A fromJson factory keeps the whole object in json_, so members that no getter names
 * survive and can be merged or passed on as raw JSON. Scalar getters go through a few shared
 * readers that turn a missing or wrongly typed member into a fallback instead of failing. Nested
 * entities and lists are built anew from json_ at each call, so a caller that needs one repeatedly
 * should keep the result. Access, deadline, grade timeline and number formatting decisions are
 * left to shared rule functions that receive the raw JSON.
 */
#include "features/courses/domain/course_entities.h"

#include "core/network/api/user_api.h"
#include "features/courses/domain/course_submission_rules.h"

#include <cmath>

namespace verdane {
namespace {

// A missing id and one sent as text both read as 0, so 0 has to be taken as "no id" by callers. A
// fractional number loses its fraction: 12.9 reads as 12.
qint64 entityId(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_number() ? value.get<qint64>() : 0;
}

// Numbers are not converted here: a member holding 5 reads as empty text. Use entityValueText
// where a number should show too.
QString entityText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? json::toQt(value.get<std::string>()) : QString();
}

// A member as the text it shows: texts as they are, numbers as written, else empty.
QString entityValueText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    // Booleans, lists and objects end up as empty text along with null, so a caller can't tell
    // them apart by the text alone.
    return value.is_number() ? courseNumberText(value) : QString();
}

// Compares with the JSON boolean itself, so 1, "true" and a missing member all count as false.
// Permissions read this way stay off unless they are granted explicitly.
bool entityTrue(const Json& object, const char* key) { return json::memberOrNull(object, key) == Json(true); }

// Keeps "no time" apart from time 0: nullopt means the member holds no number, while a stored 0
// comes back as 0.
std::optional<qint64> entityMillis(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    if (!value.is_number()) {
        return std::nullopt;
    }
    // Whole numbers are read directly, which keeps them exact; only fractional ones pass through
    // double and are cut toward zero, so 1500.9 gives 1500 and -1.5 gives -1.
    return value.is_number_integer() ? value.get<qint64>() : static_cast<qint64>(std::trunc(value.get<double>()));
}

}  // namespace

Course Course::fromJson(const Json& value) { return Course(objectJson(value)); }
qint64 Course::id() const { return entityId(json_, "courseId"); }
QString Course::name() const { return entityText(json_, "courseName"); }
QString Course::description() const { return entityText(json_, "description"); }
bool Course::canOpen() const { return CourseAccess::canOpen(json_); }
// The match is exact and case-sensitive; a missing or unfamiliar status counts as not archived.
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

// Works because a term's object carries courseId and courseName under the same keys that Course
// reads. The result holds the term's whole object, so description() or status read through it come
// from the term's members, not from a separately loaded course.
Course CourseTerm::course() const { return Course::fromJson(json_); }

// Returns a copy that shows the given stage's name; this term stays as it was. Only stageName is
// replaced, not stageId, and a stage without a name leaves null there, which stageName() reads as
// empty text.
CourseTerm CourseTerm::inStage(const CourseStage& stage) const {
    Json term = json_;
    term["stageName"] = json::memberOrNull(stage.json(), "stageName");
    return CourseTerm(std::move(term));
}

// Members of the overview's term win, nulls included, and members found only here are kept. For
// example {termId: 31, termName: "A", stageName: "S"} overlaid with {termName: "B"} gives termId
// 31, termName "B" and stageName "S".
CourseTerm CourseTerm::overlaidWith(const CourseTermOverview& overview) const {
    Json term = json_;
    // term() returns by value, so the result needs a name: items() only refers to the object, and
    // a temporary would be gone before the loop body ran.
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
QString CourseTermAssignment::maxCreditsText() const { return courseNumberText(json::memberOrNull(json_, "maxCredits")); }
QString CourseTermAssignment::maxSubmissionsText() const {
    const Json& most = json::memberOrNull(json_, "maxSubmissions");
    // A missing or null limit shows as 1 submission. A stored 0 is not null and is passed on as it
    // is.
    return courseNumberText(most.is_null() ? Json(1) : most);
}

QString CourseTermAssignment::description() const { return entityText(json_, "description"); }
// The reference points into json_, as with the other getters that return const Json&, so it must
// not be kept beyond the life of this entity.
const Json& CourseTermAssignment::revision() const { return json::memberOrNull(json_, "revision"); }
// The empty object stands in only when the member is absent; a stored null comes back as null, so
// callers should check the type before walking the schema.
Json CourseTermAssignment::formSchema() const { return json_.value("formSchema", Json::object()); }
// Entries that aren't objects are skipped, so the result can be shorter than the stored list; the
// order of the rest is kept. Without a list the result is empty.
std::vector<CourseAssignmentTerm> CourseTermAssignment::terms() const {
    std::vector<CourseAssignmentTerm> out;
    const Json& contexts = json::memberOrNull(json_, "termContexts");
    if (contexts.is_array()) {
        for (const Json& context : contexts) {
            if (context.is_object()) {
                out.push_back(CourseAssignmentTerm::fromJson(context));
            }
        }
    }
    return out;
}
// Returns a copy of the first context with this id. Since an entry without a numeric termId has id
// 0, looking up 0 can match such an entry.
std::optional<CourseAssignmentTerm> CourseTermAssignment::term(qint64 termId) const {
    for (const CourseAssignmentTerm& context : terms()) {
        if (context.id() == termId) {
            return context;
        }
    }
    return std::nullopt;
}

CourseResubmission CourseResubmission::fromJson(const Json& value) {
    // Unlike the other factories this one takes any value: something that isn't an object becomes
    // an empty one, whose getters then give nullopt and null.
    return CourseResubmission(value.is_object() ? value : Json::object());
}
std::optional<QString> CourseResubmission::sourceSubmissionId() const {
    const Json& source = json::memberOrNull(json_, "sourceSubmissionId");
    return source.is_string() ? std::optional(json::toQt(source.get<std::string>())) : std::nullopt;
}
const Json& CourseResubmission::effectiveDeadlineAt() const { return json::memberOrNull(json_, "effectiveDeadlineAt"); }

namespace {
// Anything but a number counts as 0, so a missing count is formatted as zero rather than as null.
// A count sent as the text "3" also becomes 0.
QString assignmentCountText(const Json& context, const char* key) {
    const Json& value = json::memberOrNull(context, key);
    return courseNumberText(value.is_number() ? value : Json(0));
}
}  // namespace

CourseAssignmentTerm CourseAssignmentTerm::fromJson(const Json& value) { return CourseAssignmentTerm(objectJson(value)); }
qint64 CourseAssignmentTerm::id() const { return entityId(json_, "termId"); }
QString CourseAssignmentTerm::name() const { return entityText(json_, "termName"); }
const Json& CourseAssignmentTerm::openAt() const { return json::memberOrNull(json_, "openAt"); }
const Json& CourseAssignmentTerm::closeAt() const { return json::memberOrNull(json_, "closeAt"); }
QString CourseAssignmentTerm::attemptCountText() const { return assignmentCountText(json_, "attemptCount"); }
QString CourseAssignmentTerm::usedSubmissionCountText() const { return assignmentCountText(json_, "usedSubmissionCount"); }
QString CourseAssignmentTerm::remainingSubmissionsText() const { return assignmentCountText(json_, "remainingSubmissions"); }
bool CourseAssignmentTerm::canSubmit() const { return entityTrue(json_, "canSubmit"); }
QString CourseAssignmentTerm::submitMessage() const { return entityText(json_, "submitMessage"); }
std::vector<CourseResubmission> CourseAssignmentTerm::resubmissions() const {
    std::vector<CourseResubmission> out;
    const Json& list = json::memberOrNull(json_, "resubmissionOpportunities");
    if (list.is_array()) {
        for (const Json& each : list) {
            // Nothing is filtered out, in contrast to terms(): an entry that isn't an object still
            // yields an empty opportunity, so the result is as long as the stored list.
            out.push_back(CourseResubmission::fromJson(each));
        }
    }
    return out;
}

// The nested results are dropped on purpose; the calls matter for their checks. The term passes
// through the same objectJson that term() applies later, so an unfit value is met while the answer
// is parsed rather than at the first read.
CourseTermOverview CourseTermOverview::fromJson(const Json& value) {
    Json object = objectJson(value);
    objectJson(json::memberOrNull(object, "term"));
    // An assignments member that is missing or not a list skips the check, in line with
    // assignments(), which then gives an empty list.
    if (json::memberOrNull(object, "assignments").is_array()) {
        courseObjectList(json::memberOrNull(object, "assignments"));
    }
    return CourseTermOverview(std::move(object));
}
CourseTerm CourseTermOverview::term() const { return CourseTerm::fromJson(json::memberOrNull(json_, "term")); }
std::vector<CourseTermAssignment> CourseTermOverview::assignments() const {
    const Json& list = json::memberOrNull(json_, "assignments");
    return list.is_array() ? courseEntities<CourseTermAssignment>(list) : std::vector<CourseTermAssignment>{};
}

CourseSubmission CourseSubmission::fromJson(const Json& value) { return CourseSubmission(objectJson(value)); }
QString CourseSubmission::id() const { return entityText(json_, "submissionId"); }
qint64 CourseSubmission::termId() const { return entityId(json_, "termId"); }
QString CourseSubmission::assignmentName() const { return entityText(json_, "assignmentName"); }
// Accepts a number as well as text, where termName() gives empty text for a number. The choice
// between the two decides whether a numeric name is shown.
QString CourseSubmission::termNameText() const { return entityValueText(json_, "termName"); }
QString CourseSubmission::attemptText() const { return entityValueText(json_, "attemptNo"); }
QString CourseSubmission::termName() const { return entityText(json_, "termName"); }
// Stricter than attemptText(): an attempt sent as text gives an empty result here, while
// attemptText() would show it.
QString CourseSubmission::attemptNumberText() const {
    const Json& attempt = json::memberOrNull(json_, "attemptNo");
    return attempt.is_number() ? courseNumberText(attempt) : QString();
}
QString CourseSubmission::status() const { return entityText(json_, "status"); }
std::optional<qint64> CourseSubmission::submittedAt() const { return entityMillis(json_, "submittedAt"); }
// Any value that isn't null marks a resubmission, even an empty text or 0; the id itself is not
// examined.
bool CourseSubmission::isResubmission() const { return !json::memberOrNull(json_, "resubmissionOf").is_null(); }
// nullopt means no reason was stored. A stored value that is neither text nor number gives a
// present but empty text, so test both if an empty reason should be hidden. displayMessage()
// follows the same rule.
std::optional<QString> CourseSubmission::returnReason() const {
    return json::memberOrNull(json_, "returnReason").is_null() ? std::nullopt
                                                         : std::optional(entityValueText(json_, "returnReason"));
}
std::optional<QString> CourseSubmission::displayMessage() const {
    return json::memberOrNull(json_, "displayMessage").is_null() ? std::nullopt
                                                           : std::optional(entityValueText(json_, "displayMessage"));
}
std::optional<QString> CourseSubmission::aiConsentId() const {
    const Json& consent = json::memberOrNull(json_, "aiConsentId");
    return consent.is_string() ? std::optional(json::toQt(consent.get<std::string>())) : std::nullopt;
}
// Tests only for a non-null member. If that member is not an object this is true while
// currentGrade() is nullopt, so check currentGrade() itself before using the grade.
bool CourseSubmission::hasCurrentGrade() const { return !json::memberOrNull(json_, "currentPublishedGrade").is_null(); }
std::optional<CourseGrade> CourseSubmission::currentGrade() const {
    const Json& grade = json::memberOrNull(json_, "currentPublishedGrade");
    return grade.is_object() ? std::optional(CourseGrade::fromJson(grade)) : std::nullopt;
}
std::vector<CourseGrade> CourseSubmission::gradeTimeline() const {
    std::vector<CourseGrade> grades;
    // courseGradeTimelineRows decides which rows appear and in what order; the loop keeps both as
    // given.
    for (const Json& row : courseGradeTimelineRows(json::memberOrNull(json_, "gradeTimeline"))) {
        grades.push_back(CourseGrade::fromJson(row));
    }
    return grades;
}
const Json& CourseSubmission::formSnapshot() const { return json::memberOrNull(json_, "formSnapshot"); }
// Always an object, so callers can look up answers by key without a type check; null, a list or a
// missing member becomes an empty object.
Json CourseSubmission::answers() const {
    const Json& answers = json::memberOrNull(json_, "answers");
    return answers.is_object() ? answers : Json::object();
}

CourseGrade CourseGrade::fromJson(const Json& value) { return CourseGrade(objectJson(value)); }
QString CourseGrade::scoreText() const { return entityValueText(json_, "score"); }
QString CourseGrade::comment() const { return entityText(json_, "comment"); }
bool CourseGrade::byAi() const { return json::memberOrNull(json_, "source") == Json("AI"); }
bool CourseGrade::published() const { return json::memberOrNull(json_, "status") == Json("PUBLISHED"); }
std::optional<QString> CourseGrade::aiInvocationId() const {
    const Json& invocation = json::memberOrNull(json_, "aiInvocationId");
    return invocation.is_string() ? std::optional(json::toQt(invocation.get<std::string>())) : std::nullopt;
}
// A text id is returned without quotes, a missing one as empty text, and any other value in its
// JSON form, so 17 becomes "17".
QString CourseGrade::idText() const {
    const Json& id = json::memberOrNull(json_, "gradeId");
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
// Identifies an entry by the first non-null of logId and id. The JSON form is used, so the number
// 7 gives 7 and the text "7" keeps its quotes, which keeps the two distinct. With neither member
// the whole entry serves as the key, so two entries with identical content then share one key.
QString CourseCreditLogEntry::key() const {
    for (const char* name : {"logId", "id"}) {
        if (!json::memberOrNull(json_, name).is_null()) {
            return json::toQt(json::memberOrNull(json_, name).dump());
        }
    }
    return json::toQt(json_.dump());
}
// The first of the three members that holds a number wins; a non-numeric one is passed over, and
// with none a dash is shown.
QString CourseCreditLogEntry::amountText() const {
    for (const char* name : {"changeAmount", "delta", "changeCredits"}) {
        const Json& amount = json::memberOrNull(json_, name);
        if (amount.is_number()) {
            const QString text = courseNumberText(amount);
            // The plus sign is added for zero as well: 5 gives "+5" and 0 gives "+0". A negative
            // amount keeps the formatted text as it is.
            return amount.get<double>() < 0 ? text : u'+' + text;
        }
    }
    return QStringLiteral("—");
}
QString CourseCreditLogEntry::description() const { return entityText(json_, "description"); }
QString CourseCreditLogEntry::creditsBeforeText() const { return courseNumberText(json::memberOrNull(json_, "creditsBefore")); }
QString CourseCreditLogEntry::creditsAfterText() const { return courseNumberText(json::memberOrNull(json_, "creditsAfter")); }
std::optional<qint64> CourseCreditLogEntry::createdAt() const { return entityMillis(json_, "createdAt"); }

namespace {

// Only null or missing credits become 0; another value goes to the formatter unchanged, unlike in
// assignmentCountText, which replaces everything that isn't a number.
QString creditsText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return courseNumberText(value.is_null() ? Json(0) : value);
}

}  // namespace

CourseAssignmentBest CourseAssignmentBest::fromJson(const Json& value) { return CourseAssignmentBest(objectJson(value)); }
qint64 CourseAssignmentBest::assignmentId() const { return entityId(json_, "assignmentId"); }
QString CourseAssignmentBest::bestSubmissionId() const { return entityText(json_, "bestSubmissionId"); }
const Json& CourseAssignmentBest::bestTermId() const { return json::memberOrNull(json_, "bestTermId"); }
QString CourseAssignmentBest::effectiveCreditsText() const { return creditsText(json_, "effectiveCredits"); }
// Compares the raw JSON rather than id(), so a stage id sent as text does not equal the same
// number. Two sides that both lack a stageId are equal, as null equals null.
bool CourseAssignmentBest::inStage(const CourseCreditStage& stage) const {
    return json::memberOrNull(json_, "stageId") == json::memberOrNull(stage.json(), "stageId");
}

CourseCreditStage CourseCreditStage::fromJson(const Json& value) { return CourseCreditStage(objectJson(value)); }
qint64 CourseCreditStage::id() const { return entityId(json_, "stageId"); }
QString CourseCreditStage::name() const { return entityText(json_, "stageName"); }
QString CourseCreditStage::effectiveCreditsText() const { return creditsText(json_, "effectiveCredits"); }

CourseCredits CourseCredits::fromJson(const Json& value) { return CourseCredits(objectJson(value)); }
// Asks only whether the key exists, so a stored null counts as present. Call it before
// courseCreditsText() to tell an absent total from one that was sent.
bool CourseCredits::hasCourseCredits() const { return json_.contains("courseCredits"); }
QString CourseCredits::courseCreditsText() const { return courseNumberText(json::memberOrNull(json_, "courseCredits")); }
QString CourseCredits::courseCreditsOneDecimal() const { return courseOneDecimal(json::memberOrNull(json_, "courseCredits")); }
QString CourseCredits::totalCreditsText() const { return courseNumberText(json::memberOrNull(json_, "totalCredits")); }
std::vector<CourseCreditStage> CourseCredits::stages() const {
    return courseEntities<CourseCreditStage>(json::memberOrNull(json_, "stages"));
}
std::vector<CourseAssignmentBest> CourseCredits::bests() const {
    return courseEntities<CourseAssignmentBest>(json::memberOrNull(json_, "assignmentBests"));
}

CourseCreditAssignment CourseCreditAssignment::fromJson(const Json& value) {
    return CourseCreditAssignment(objectJson(value));
}
QString CourseCreditAssignment::name() const { return entityText(json_, "assignmentName"); }
// Takes the id as raw JSON, which lets a value such as bestTermId() be passed without conversion;
// the types must agree, so "31" does not find 31. The first match wins, and no match gives empty
// text.
QString CourseCreditAssignment::termName(const Json& termId) const {
    const Json& contexts = json::memberOrNull(json_, "termContexts");
    if (!contexts.is_array()) {
        return {};
    }
    for (const Json& context : contexts) {
        // The object test has to come first: value() throws on anything that isn't an object. A
        // context without termId compares as null.
        if (context.is_object() && context.value("termId", Json()) == termId) {
            return entityText(context, "termName");
        }
    }
    return {};
}

// Both sides and the field list go through their checks here, with the results dropped, before the
// whole object is stored. There is no allowance for an absent field list as CourseTermOverview has
// for its assignments.
CourseComparison CourseComparison::fromJson(const Json& value) {
    Json object = objectJson(value);
    objectJson(json::memberOrNull(object, "left"));
    objectJson(json::memberOrNull(object, "right"));
    objectList(json::memberOrNull(object, "fields"));
    return CourseComparison(std::move(object));
}
CourseSubmission CourseComparison::left() const { return CourseSubmission::fromJson(json::memberOrNull(json_, "left")); }
CourseSubmission CourseComparison::right() const { return CourseSubmission::fromJson(json::memberOrNull(json_, "right")); }
// Both sides must pass the rule; it is applied to the raw members, without building the two
// submissions.
bool CourseComparison::bothInFull() const {
    return comparisonSideShowsInFull(json::memberOrNull(json_, "left")) && comparisonSideShowsInFull(json::memberOrNull(json_, "right"));
}
QSet<QString> CourseComparison::changedKeys() const { return comparisonChangedKeys(json::memberOrNull(json_, "fields")); }
const Json& CourseComparison::fields() const { return json::memberOrNull(json_, "fields"); }

}  // namespace verdane
