#pragma once
// The course programme's catalogue values as the pages read them: a course, a
// stage, a term and a term's overview with its assignments. Each keeps the
// object the service sent, unknown keys included, and reads its members from
// it the way the course rules do (a missing member is not true, an id that is
// not a number is 0). Construction refuses what is not an object with the
// service's format error, so a malformed answer never reaches a page.
#include "core/json/json.h"
#include "features/courses/domain/course_rules.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace verdane {

class Course {
public:
    static Course fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    QString name() const;
    QString description() const;
    // "canEnter" or "canReadHistory".
    bool canOpen() const;
    bool archived() const;
    bool participationValid() const;
    bool hasHistory() const;

    bool operator==(const Course&) const = default;

private:
    explicit Course(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CourseStage {
public:
    static CourseStage fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    QString name() const;
    QString description() const;
    bool canOpen() const;
    bool canEnter() const;
    bool canReadHistory() const;

    bool operator==(const CourseStage&) const = default;

private:
    explicit CourseStage(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CourseTermOverview;

// A term as a list of terms gives it; a running term of the home also names
// its course and stage.
class CourseTerm {
public:
    static CourseTerm fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    qint64 courseId() const;
    qint64 stageId() const;
    QString name() const;
    QString courseName() const;
    QString stageName() const;
    // Epoch milliseconds; none when the member is not a number.
    std::optional<qint64> startAt() const;
    std::optional<qint64> endAt() const;
    bool canOpen() const;
    bool ongoing(qint64 nowMs) const;
    bool hasEnded(qint64 nowMs) const;
    // The source text of the user's participation.
    QString participationLabel() const;

    // The course this term names (its id and name), for a term reached from the home.
    Course course() const;
    // The term with the name of the stage it was reached from.
    CourseTerm inStage(const CourseStage& stage) const;
    // The term with every member of the overview's term written over it.
    CourseTerm overlaidWith(const CourseTermOverview& overview) const;
    // "Course · stage · term" over the names that are more than blanks.
    QString hierarchyTitle(const Course& course) const;

    bool operator==(const CourseTerm&) const = default;

private:
    explicit CourseTerm(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A resubmission a returned submission opens in a term.
class CourseResubmission {
public:
    // What is not an object reads as one without members.
    static CourseResubmission fromJson(const Json& value);

    const Json& json() const { return json_; }
    // A text id only.
    std::optional<QString> sourceSubmissionId() const;
    // As the service wrote it, for the course time format.
    const Json& effectiveDeadlineAt() const;

private:
    explicit CourseResubmission(Json json) : json_(std::move(json)) {}
    Json json_;
};

// One term of an assignment as its working page reads it: the window, the
// allowance used and left, and whether a new attempt may be made.
class CourseAssignmentTerm {
public:
    static CourseAssignmentTerm fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    QString name() const;
    // As the service wrote them, for the course time format.
    const Json& openAt() const;
    const Json& closeAt() const;
    // Counts as written, 0 when the service gave none.
    QString attemptCountText() const;
    QString usedSubmissionCountText() const;
    QString remainingSubmissionsText() const;
    bool canSubmit() const;
    QString submitMessage() const;
    // Empty when "resubmissionOpportunities" is not a list.
    std::vector<CourseResubmission> resubmissions() const;

private:
    explicit CourseAssignmentTerm(Json json) : json_(std::move(json)) {}
    Json json_;
};

// One assignment of a term's overview.
class CourseTermAssignment {
public:
    static CourseTermAssignment fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    QString name() const;
    QString description() const;
    // The revision as the service wrote it: drafts and requests carry it back unchanged.
    const Json& revision() const;
    // The "formSchema" as written, an empty object when the member is missing.
    Json formSchema() const;
    // The objects of "termContexts", and the one of `termId` when it is there.
    std::vector<CourseAssignmentTerm> terms() const;
    std::optional<CourseAssignmentTerm> term(qint64 termId) const;
    // The full marks as the service wrote them, "—" for none.
    QString maxCreditsText() const;
    // The active submissions allowed per term; 1 when the service gave none.
    QString maxSubmissionsText() const;

    bool operator==(const CourseTermAssignment&) const = default;

private:
    explicit CourseTermAssignment(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A term's overview: the term itself (an object, else refused) and its assignments.
class CourseTermOverview {
public:
    static CourseTermOverview fromJson(const Json& value);

    const Json& json() const { return json_; }
    CourseTerm term() const;
    // Empty when "assignments" is not a list; a malformed element is refused here.
    std::vector<CourseTermAssignment> assignments() const;

    bool operator==(const CourseTermOverview&) const = default;

private:
    explicit CourseTermOverview(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A published grade of a submission, current or past.
class CourseGrade {
public:
    static CourseGrade fromJson(const Json& value);

    const Json& json() const { return json_; }
    // Texts as they are, numbers as written, else "".
    QString scoreText() const;
    QString comment() const;
    bool byAi() const;
    bool published() const;
    std::optional<QString> aiInvocationId() const;
    // The grade id as text (a number as written), "" without one.
    QString idText() const;

private:
    explicit CourseGrade(Json json) : json_(std::move(json)) {}
    Json json_;
};

// One submission of an assignment, as a submission list or its own read gives it.
class CourseSubmission {
public:
    static CourseSubmission fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString id() const;
    qint64 termId() const;
    QString assignmentName() const;
    // Texts as they are, numbers as written, else "".
    QString termNameText() const;
    QString attemptText() const;
    // Only a text name, and only a number as written.
    QString termName() const;
    QString attemptNumberText() const;
    QString status() const;
    std::optional<qint64> submittedAt() const;
    bool isResubmission() const;
    // Given (not null) members only.
    std::optional<QString> returnReason() const;
    std::optional<QString> displayMessage() const;
    std::optional<QString> aiConsentId() const;
    // Whether a current grade is given at all, and the grade when it is an object.
    bool hasCurrentGrade() const;
    std::optional<CourseGrade> currentGrade() const;
    // The published grades of the timeline, as the course rules pick them.
    std::vector<CourseGrade> gradeTimeline() const;
    // The form the answers were given in and the answers, for the form views.
    const Json& formSnapshot() const;
    Json answers() const;

    bool operator==(const CourseSubmission&) const = default;

private:
    explicit CourseSubmission(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A check-in definition as the check-in list gives it, read for the course
// pages that show the check-ins of their scope.
class CourseCheckin {
public:
    static CourseCheckin fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 courseId() const;
    qint64 stageId() const;
    // "COURSE", "STAGE", "TERM" or what the service wrote.
    QString scope() const;
    // Whether it belongs on the page of that term; a list-data failure for
    // "termAccesses" that is there but not a list of objects.
    bool matchesTerm(qint64 courseId, qint64 stageId, qint64 termId) const;

    bool operator==(const CourseCheckin&) const = default;

private:
    explicit CourseCheckin(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CourseCreditStage;

// An assignment's best counted score in a course's credits.
class CourseAssignmentBest {
public:
    static CourseAssignmentBest fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 assignmentId() const;
    // "" when the best score has no submission to open.
    QString bestSubmissionId() const;
    // The term of the best score as the service wrote it, for CourseCreditAssignment::termName.
    const Json& bestTermId() const;
    // The credits it counts, 0 when the service gave none.
    QString effectiveCreditsText() const;
    // Its "stageId" is exactly the stage's (both missing counts as equal).
    bool inStage(const CourseCreditStage& stage) const;

private:
    explicit CourseAssignmentBest(Json json) : json_(std::move(json)) {}
    Json json_;
};

class CourseCreditStage {
public:
    static CourseCreditStage fromJson(const Json& value);

    const Json& json() const { return json_; }
    qint64 id() const;
    QString name() const;
    QString effectiveCreditsText() const;

private:
    explicit CourseCreditStage(Json json) : json_(std::move(json)) {}
    Json json_;
};

// A course's credits summary.
class CourseCredits {
public:
    static CourseCredits fromJson(const Json& value);

    const Json& json() const { return json_; }
    bool hasCourseCredits() const;
    // As the service wrote it ("—" for none), and with one decimal.
    QString courseCreditsText() const;
    QString courseCreditsOneDecimal() const;
    QString totalCreditsText() const;
    // A list-data failure when "stages" or "assignmentBests" is not a list of objects.
    std::vector<CourseCreditStage> stages() const;
    std::vector<CourseAssignmentBest> bests() const;

private:
    explicit CourseCredits(Json json) : json_(std::move(json)) {}
    Json json_;
};

// An assignment as its credit row names it.
class CourseCreditAssignment {
public:
    static CourseCreditAssignment fromJson(const Json& value);

    const Json& json() const { return json_; }
    QString name() const;
    // The name of the term context whose "termId" is exactly `termId`, else "".
    QString termName(const Json& termId) const;

private:
    explicit CourseCreditAssignment(Json json) : json_(std::move(json)) {}
    Json json_;
};

// One change of the credit ledger.
class CourseCreditLogEntry {
public:
    static CourseCreditLogEntry fromJson(const Json& value);

    const Json& json() const { return json_; }
    // The entry's "logId" or "id" as written, else the whole entry's text.
    QString key() const;
    // "+0", "-2", "—": the first numeric of "changeAmount", "delta" and "changeCredits".
    QString amountText() const;
    QString description() const;
    QString creditsBeforeText() const;
    QString creditsAfterText() const;
    std::optional<qint64> createdAt() const;

private:
    explicit CourseCreditLogEntry(Json json) : json_(std::move(json)) {}
    Json json_;
};

// One page of the credit ledger; the page is the last unless the service said otherwise.
struct CourseCreditLogPage {
    std::vector<CourseCreditLogEntry> items;
    bool last = true;
};

// Two submissions of one assignment set against each other. Both sides must be
// objects and the differences a list, else the answer is refused.
class CourseComparison {
public:
    static CourseComparison fromJson(const Json& value);

    const Json& json() const { return json_; }
    CourseSubmission left() const;
    CourseSubmission right() const;
    // Both sides carry what their full view needs (a text status and an object form).
    bool bothInFull() const;
    // The keys of the fields that differ.
    QSet<QString> changedKeys() const;
    // The differences, field by field.
    const Json& fields() const;

    bool operator==(const CourseComparison&) const = default;

private:
    explicit CourseComparison(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The elements of a list answer as `Entity`s: a list of objects, else the list-data failure.
template <typename Entity>
std::vector<Entity> courseEntities(const Json& list) {
    std::vector<Entity> out;
    for (const Json& item : courseObjectList(list)) {
        out.push_back(Entity::fromJson(item));
    }
    return out;
}

}  // namespace verdane
