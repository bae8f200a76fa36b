/*
 * Gives the service's JSON a typed shape in plain value structs that own their members. Data
 * enters through the static fromJson readers, and outer objects hold inner ones by value: a stage
 * holds assignments, an assignment its active submission, a submission its grades. A plain member
 * with a default hides whether its key was sent, while an optional one, TavixTime included, can
 * stay empty and so keep "none" apart from 0 or empty text. Structs that declare no reader are
 * filled in directly by the code that builds them.
 */
#pragma once
// The read models of the Tavix programme as the service returns them: the
// overview, terms, enrolments and studied stages; stages, assignments,
// submissions and grades; credits; the generic page of a paged list; the
// check-in definitions, records, feedback, quotes and error-report tickets.
// Every reader takes any JSON value and falls back to defaults for missing
// keys and wrong kinds (features/tavix/domain/tavix_json_readers.h); it fails
// only for a time outside the representable range.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace verdane {

using TavixTime = std::optional<QDateTime>;

// A default term has id 0 and version 0, which look like sent values. A holder that must express
// "no term" wraps it in an optional, as TavixOverview::currentTerm does.
struct TavixTerm {
    qint64 termId = 0;
    QString termName;
    // Held as text rather than as a TavixTime, so it has to be parsed before any date arithmetic.
    QString startDate;
    QString endDate;
    bool canceled = false;
    // Test canceled, not this: a canceled term may come without a reason.
    std::optional<QString> cancelReason;
    TavixTime activatedAt;
    qint64 version = 0;
    static TavixTerm fromJson(const Json& value);
};

// Repeats the term's name, dates and canceled flag instead of holding a TavixTerm, so a row can be
// shown without a lookup. The term's cancel reason and version are not carried here.
struct TavixMemberEnrollment {
    qint64 enrollmentId = 0;
    qint64 termId = 0;
    QString termName;
    QString startDate;
    QString endDate;
    bool termCanceled = false;
    QString status;
    bool currentTerm = false;
    TavixTime enrolledAt;
    TavixTime revokedAt;
    static TavixMemberEnrollment fromJson(const Json& value);
};

struct TavixStudiedStage {
    qint64 stageId = 0;
    std::optional<QString> stageName;
    std::optional<QString> stageStatus;
    qint64 submittedAssignmentCount = 0;
    qint64 assignmentSubmissionCount = 0;
    // Empty is different from a stored 0; keep the two apart when showing or summing credits.
    std::optional<TavixNumber> effectiveCredits;
    std::optional<qint64> bestTermId;
    std::optional<QString> bestTermName;
    TavixTime firstSubmittedAt;
    TavixTime lastSubmittedAt;
    static TavixStudiedStage fromJson(const Json& value);
};

struct TavixOverview {
    bool tavixStudent = false;
    bool assignmentSubmitEligible = false;
    std::optional<TavixTerm> currentTerm;
    std::optional<QString> assignmentEligibilityReason;
    std::optional<TavixNumber> totalCredits;
    QList<TavixMemberEnrollment> enrollments;
    QList<TavixStudiedStage> studiedStages;
    qint64 submittedAssignmentCount = 0;
    qint64 assignmentSubmissionCount = 0;
    qint64 checkinRecordCount = 0;
    static TavixOverview fromJson(const Json& value);
};

struct TavixGrade {
    qint64 gradeId = 0;
    qint64 revisionNo = 0;
    QString status;
    QString source;
    std::optional<qint64> version;
    // A grade can exist without a score, so check this before reading it and do not show a missing
    // score as 0.
    std::optional<TavixNumber> score;
    std::optional<QString> comment;
    TavixTime createdAt;
    TavixTime updatedAt;
    TavixTime publishedAt;
    std::optional<QString> publicationMode;
    static TavixGrade fromJson(const Json& value);
};

struct TavixSubmission {
    QString submissionId;
    qint64 assignmentId = 0;
    QString assignmentName;
    qint64 stageId = 0;
    QString stageName;
    qint64 termId = 0;
    QString termName;
    qint64 attemptNo = 1;
    // Starts as an empty object because a default Json is null, and lookups by key need an object.
    TavixAnswers answers = Json::object();
    // The submission has a schema of its own, separate from TavixAssignment::formSchema, so the
    // two can differ. Read the answers against this one.
    TavixFormSchema formSnapshot;
    qint64 assignmentRevision = 0;
    QString status;
    std::optional<QString> displayMessage;
    std::optional<QString> returnReason;
    TavixTime resubmitDeadline;
    TavixTime submittedAt;
    std::optional<QString> aiConsentId;
    // Stored apart from gradeTimeline, so do not infer it from the timeline's last entry. The
    // optional stores its value inline, which is why TavixGrade must be fully defined above this
    // struct.
    std::optional<TavixGrade> currentPublishedGrade;
    QList<TavixGrade> gradeTimeline;
    static TavixSubmission fromJson(const Json& value);
};

struct TavixAssignment {
    qint64 assignmentId = 0;
    QString assignmentCode;
    qint64 stageId = 0;
    QString assignmentName;
    std::optional<QString> description;
    TavixFormSchema formSchema;
    // Not optional, unlike the other credit values: an unset maximum is 0, so guard any division
    // by it.
    TavixNumber maxCredits = TavixNumber::integer(0);
    qint64 sortOrder = 0;
    QString status;
    TavixTime openAt;
    TavixTime closeAt;
    std::optional<QString> gradePublishMode;
    TavixTime autoPublishAt;
    qint64 revision = 0;
    // A plain flag that starts false, so an assignment without a verdict counts as closed.
    // TavixCheckin::canSubmit is optional instead and can tell "no verdict" from "no".
    bool canSubmit = false;
    QString submitStatus;
    std::optional<QString> submitMessage;
    std::optional<qint64> currentTermId;
    std::optional<QString> currentTermName;
    std::optional<TavixSubmission> activeSubmission;
    static TavixAssignment fromJson(const Json& value);
};

struct TavixStage {
    qint64 stageId = 0;
    QString stageCode;
    QString stageName;
    std::optional<QString> description;
    qint64 sortOrder = 0;
    QString status;
    qint64 revision = 0;
    std::optional<TavixNumber> effectiveCredits;
    std::optional<qint64> bestTermId;
    // Ascending by sortOrder.
    QList<TavixAssignment> assignments;
    static TavixStage fromJson(const Json& value);
};

struct TavixCreditSummary {
    std::optional<TavixNumber> totalCredits;
    QList<TavixStage> stages;
    static TavixCreditSummary fromJson(const Json& value);
};

// The change and the balances before and after are independently optional, and nothing here ties
// them together. Take creditsAfter as given instead of adding changeAmount to creditsBefore.
struct TavixCreditLog {
    qint64 logId = 0;
    std::optional<TavixNumber> changeAmount;
    std::optional<TavixNumber> creditsBefore;
    std::optional<TavixNumber> creditsAfter;
    QString changeType;
    QString description;
    std::optional<QString> referenceType;
    std::optional<QString> referenceId;
    TavixTime createdAt;
    static TavixCreditLog fromJson(const Json& value);
};

// One page of a list with its position. The item reader is a parameter, so the same parsing serves
// element types that have no fromJson of their own.
template <typename T>
struct TavixPage {
    QList<T> content;
    qint64 totalPages = 0;
    qint64 totalElements = 0;
    qint64 number = 0;
    bool last = true;

    static TavixPage fromJson(const Json& value, const std::function<T(const Json&)>& item) {
        const Json& object = tavix_json::map(value);
        TavixPage page;
        const Json& content = tavix_json::at(object, "content");
        if (content.is_array()) {
            // Keeps the array's order and appends one item per element without filtering: three
            // elements, one of them malformed, still give three items. Content that is not an
            // array leaves the list empty.
            for (const Json& each : content) {
                page.content.append(item(each));
            }
        }
        // The totals are read from the object, not derived from content: two items with
        // totalElements 41 give a list of 2 and a total of 41.
        page.totalPages = tavix_json::integer(tavix_json::at(object, "totalPages"));
        page.totalElements = tavix_json::integer(tavix_json::at(object, "totalElements"));
        page.number = tavix_json::integer(tavix_json::at(object, "number"));
        // The fallback is true, so a page without the flag ends a loop that fetches until the last
        // page instead of keeping it running.
        page.last = tavix_json::boolean(tavix_json::at(object, "last"), true);
        return page;
    }
    // Needs a static T::fromJson taking a Json. As a template member it is compiled only when
    // used, so a T without one still works with the two-argument overload.
    static TavixPage fromJson(const Json& value) { return fromJson(value, &T::fromJson); }
};

struct TavixFieldDifference {
    QString fieldKey;
    QString label;
    QString type;
    // Both sides stay raw JSON because a form field can hold text, a number, a flag or a choice.
    // The default is JSON null.
    Json leftValue;
    Json rightValue;
    bool changed = false;
    static TavixFieldDifference fromJson(const Json& value);
};

// The comparison of two submissions: the differences of their fields.
struct TavixComparison {
    QList<TavixFieldDifference> fields;
};

struct TavixCheckin {
    qint64 checkinId = 0;
    QString checkinCode;
    QString checkinName;
    std::optional<QString> description;
    std::optional<QString> iconKey;
    std::optional<QString> iconColor;
    std::optional<qint64> feedbackAgentId;
    TavixFormSchema formSchema;
    // The text defaults describe an uncapped, global check-in without feedback, so a bare object
    // adds no limits or charges.
    QString frequencyUnit = QStringLiteral("UNLIMITED");
    std::optional<qint64> frequencyLimit;
    QString feedbackMode = QStringLiteral("NONE");
    QString feedbackPricingType = QStringLiteral("NONE");
    qint64 sortOrder = 0;
    QString status;
    qint64 revision = 0;
    qint64 currentPeriodUsed = 0;
    // Empty and 0 are opposites: acceptsNewSubmission() lets an empty count pass but refuses 0.
    // With a limit of 3 and 3 used, a remaining count of 0 blocks the next submission.
    std::optional<qint64> currentPeriodRemaining;
    std::optional<qint64> adviceAgentId;
    std::optional<qint64> maxAdviceRounds;
    QString scope = QStringLiteral("GLOBAL");
    std::optional<qint64> courseId;
    std::optional<qint64> stageId;
    std::optional<QString> visibility;
    // Each kept as its JSON object; a non-object item becomes an empty object.
    QList<Json> termAccesses;
    // Only a JSON flag counts.
    std::optional<bool> canSubmit;
    std::optional<QString> submissionBlockedCode;
    std::optional<QString> submissionBlockedMessage;
    TavixTime serverTime;
    TavixTime nextOpenAt;
    TavixTime accessCloseAt;

    // A known scope; a "TERM" check-in with a verdict, a server time and
    // well-formed windows; no refusal; a remaining count above 0 or none.
    bool acceptsNewSubmission() const;
    static TavixCheckin fromJson(const Json& value);
};

struct TavixCheckinFeedback {
    QString feedbackId;
    QString recordId;
    std::optional<QString> quoteId;
    std::optional<QString> maximumAcceptedCharge;
    QString status;
    std::optional<QString> invocationId;
    std::optional<QString> content;
    // Amounts are decimal text, which avoids binary rounding. Do not compare them as strings:
    // "10.00" sorts before "9.00".
    QString chargedAmount = QStringLiteral("0.00");
    std::optional<QString> errorCode;
    std::optional<QString> errorMessage;
    qint64 retryCount = 0;
    TavixTime requestedAt;
    TavixTime completedAt;

    // The three predicates compare exact, case-sensitive codes and do not overlap. An empty or
    // unknown status makes all of them false, so callers need a branch for that case.
    bool isSucceeded() const { return status == QStringLiteral("SUCCEEDED"); }
    bool isInProgress() const { return status == QStringLiteral("PENDING") || status == QStringLiteral("RUNNING"); }
    bool canRetry() const { return status == QStringLiteral("FAILED") || status == QStringLiteral("INSUFFICIENT_BALANCE"); }
    static TavixCheckinFeedback fromJson(const Json& value);
};

struct TavixCheckinRecord {
    QString recordId;
    std::optional<QString> requestId;
    std::optional<QString> sessionId;
    qint64 checkinId = 0;
    QString checkinName;
    TavixAnswers answers = Json::object();
    TavixFormSchema formSnapshot;
    qint64 definitionRevision = 0;
    std::optional<QString> periodKey;
    std::optional<qint64> periodSequence;
    QString status;
    TavixTime submittedAt;
    std::optional<TavixCheckinFeedback> feedback;
    static TavixCheckinRecord fromJson(const Json& value);
};

struct TavixCheckinFeedbackQuote {
    std::optional<QString> quoteId;
    QString recordId;
    QString pricingType;
    QString minimumCharge = QStringLiteral("0.00");
    QString maximumCharge = QStringLiteral("0.00");
    QString availableBalance = QStringLiteral("0.00");
    // A flag of its own that starts false, so an unset quote reads as not covered by the balance.
    bool sufficientBalance = false;
    TavixTime expiresAt;
    static TavixCheckinFeedbackQuote fromJson(const Json& value);
};

struct TavixTicketTargetSummary {
    QString title;
    std::optional<QString> context;
    TavixTime occurredAt;
    std::optional<TavixNumber> score;
    static TavixTicketTargetSummary fromJson(const Json& value);
};

struct TavixTicket {
    qint64 ticketId = 0;
    QString targetType;
    // Read this together with targetType; the id alone does not say which kind of object it
    // belongs to.
    QString targetId;
    QString content;
    QString status;
    QString statusText;
    TavixTicketTargetSummary targetSummary;
    TavixTime acknowledgedAt;
    TavixTime closedAt;
    TavixTime createdAt;
    TavixTime updatedAt;
    static TavixTicket fromJson(const Json& value);
};

// One check-in's entry of the history, built from the record timeline.
struct TavixCheckinHistoryCategory {
    qint64 checkinId = 0;
    QString checkinName;
    qint64 recordCount = 0;
    // Can stay empty even when recordCount is above 0, since a record's submittedAt is itself
    // optional.
    TavixTime latestSubmittedAt;
};

// One published score of an assignment, with what orders the rows.
struct TavixAssignmentScoreItem {
    // A copy, so the row does not depend on the list it came from. TavixSubmission has neither a
    // credit maximum nor sort positions, which is why they travel beside it.
    TavixSubmission submission;
    TavixNumber maxCredits = TavixNumber::integer(0);
    qint64 stageSortOrder = 0;
    qint64 assignmentSortOrder = 0;
};

}  // namespace verdane
