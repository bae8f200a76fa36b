/*
 * Turns the JSON of the Tavix service into entities and decides whether a check-in takes a new
 * submission. Each fromJson wraps its object in a TavixFields, which applies one set of rules for
 * null and mistyped values, and nested objects and lists call the fromJson of their own type, so a
 * stage brings its assignments, their active submission and its grades. The entities are built in
 * one pass, and only a stage's assignments are reordered. acceptsNewSubmission later works from
 * the parsed fields alone.
 */
#include "features/tavix/domain/entities/tavix_entities.h"

#include <algorithm>

namespace verdane {
namespace {

// The fields of one object, read by the rules of the Tavix readers.
class TavixFields {
public:
    // Keeps a reference, not a copy, so the JSON passed in must outlive this reader. The fromJson
    // methods meet this by using it only as a local.
    explicit TavixFields(const Json& value) : object_(tavix_json::map(value)) {}
    const Json& raw(const char* key) const { return tavix_json::at(object_, key); }
    QString text(const char* key) const { return tavix_json::string(raw(key)); }
    // The fallback replaces null only. An empty string in the JSON is a value and stays empty.
    QString text(const char* key, const QString& fallback) const {
        return raw(key).is_null() ? fallback : tavix_json::string(raw(key));
    }
    std::optional<QString> optionalText(const char* key) const { return tavix_json::nullableString(raw(key)); }
    qint64 integer(const char* key, qint64 fallback = 0) const { return tavix_json::integer(raw(key), fallback); }
    std::optional<qint64> optionalInteger(const char* key) const { return tavix_json::nullableInteger(raw(key)); }
    std::optional<TavixNumber> optionalNumber(const char* key) const { return tavix_json::nullableNumber(raw(key)); }
    bool flag(const char* key) const { return tavix_json::boolean(raw(key)); }
    TavixTime time(const char* key) const { return tavix_json::dateTime(raw(key)); }
    TavixFormSchema schema(const char* key) const { return TavixFormSchema::fromJson(raw(key)); }
    // Returns a copy in both cases, so the result does not depend on the source JSON. Text, a list
    // or null becomes an empty object, which callers can search without a check.
    Json object(const char* key) const { return raw(key).is_object() ? raw(key) : Json::object(); }
    template <typename T>
    QList<T> list(const char* key) const {
        // Anything but an array gives an empty list, so null and [] cannot be told apart
        // afterwards. Elements are not filtered: three elements give three items, in the order
        // received.
        QList<T> items;
        if (raw(key).is_array()) {
            for (const Json& each : raw(key)) {
                items.append(T::fromJson(each));
            }
        }
        return items;
    }
    template <typename T>
    std::optional<T> nested(const char* key) const {
        // Only null means absent. An empty object still gives a T, with its fields at whatever the
        // readers make of missing values.
        return raw(key).is_null() ? std::nullopt : std::optional<T>(T::fromJson(raw(key)));
    }

private:
    const Json& object_;
};

// Checks the shape of one term's access window: whole numbers, a positive term id and an opening
// before the closing. For instance, termId 3, openAt 100, closeAt 200 passes; closeAt 100 fails,
// as the window would be empty.
bool tavixIsWellFormedAccess(const Json& access) {
    const Json& termId = tavix_json::at(access, "termId");
    const Json& openAt = tavix_json::at(access, "openAt");
    const Json& closeAt = tavix_json::at(access, "closeAt");
    // Types are checked before any conversion. A number with a fraction part, such as 12.0, counts
    // as floating point and is refused, as is "12" in quotes.
    if (!termId.is_number_integer() || !openAt.is_number_integer() || !closeAt.is_number_integer()) {
        return false;
    }
    // Unsigned JSON numbers can exceed the signed range, and converting them would wrap to a
    // negative value. 9223372036854775807 is accepted; one more gives nullopt and makes the whole
    // entry malformed.
    const auto signedValue = [](const Json& value) -> std::optional<qint64> {
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(INT64_MAX)) {
            return std::nullopt;
        }
        return value.get<qint64>();
    };
    const auto term = signedValue(termId);
    const auto open = signedValue(openAt);
    const auto close = signedValue(closeAt);
    return term && open && close && *term > 0 && *open < *close;
}

}  // namespace

// The values are positional, so their order must match the members of TavixTerm. Swapping two of
// the same type, such as startDate and endDate, would still compile.
TavixTerm TavixTerm::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.integer("termId"), f.text("termName"), f.text("startDate"), f.text("endDate"),
            f.flag("canceled"),  f.optionalText("cancelReason"), f.time("activatedAt"), f.integer("version")};
}

TavixMemberEnrollment TavixMemberEnrollment::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.integer("enrollmentId"), f.integer("termId"),     f.text("termName"),     f.text("startDate"),
            f.text("endDate"),         f.flag("termCanceled"),  f.text("status"),       f.flag("currentTerm"),
            f.time("enrolledAt"),      f.time("revokedAt")};
}

// Names, credits and the best term are optional, so a missing value stays apart from an empty name
// or zero credits; the two counts become plain integers.
TavixStudiedStage TavixStudiedStage::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.integer("stageId"),
            f.optionalText("stageName"),
            f.optionalText("stageStatus"),
            f.integer("submittedAssignmentCount"),
            f.integer("assignmentSubmissionCount"),
            f.optionalNumber("effectiveCredits"),
            f.optionalInteger("bestTermId"),
            f.optionalText("bestTermName"),
            f.time("firstSubmittedAt"),
            f.time("lastSubmittedAt")};
}

// A null currentTerm stays absent instead of becoming a term with id 0. The lists are empty when
// the service sends none.
TavixOverview TavixOverview::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.flag("tavixStudent"),
            f.flag("assignmentSubmitEligible"),
            f.nested<TavixTerm>("currentTerm"),
            f.optionalText("assignmentEligibilityReason"),
            f.optionalNumber("totalCredits"),
            f.list<TavixMemberEnrollment>("enrollments"),
            f.list<TavixStudiedStage>("studiedStages"),
            f.integer("submittedAssignmentCount"),
            f.integer("assignmentSubmissionCount"),
            f.integer("checkinRecordCount")};
}

// A null score stays absent, which the score list relies on to leave out grades without one while
// keeping a score of zero.
TavixGrade TavixGrade::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.integer("gradeId"),       f.integer("revisionNo"),      f.text("status"),
            f.text("source"),           f.optionalInteger("version"), f.optionalNumber("score"),
            f.optionalText("comment"),  f.time("createdAt"),          f.time("updatedAt"),
            f.time("publishedAt"),      f.optionalText("publicationMode")};
}

// Filled by name rather than by position, which keeps this long list of same-typed fields from
// being mixed up.
TavixSubmission TavixSubmission::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixSubmission s;
    s.submissionId = f.text("submissionId");
    s.assignmentId = f.integer("assignmentId");
    s.assignmentName = f.text("assignmentName");
    s.stageId = f.integer("stageId");
    s.stageName = f.text("stageName");
    s.termId = f.integer("termId");
    s.termName = f.text("termName");
    // Falls back to 1 rather than the usual 0, so a submission without a number counts as the
    // first attempt.
    s.attemptNo = f.integer("attemptNo", 1);
    s.answers = f.object("answers");
    s.formSnapshot = f.schema("formSnapshot");
    s.assignmentRevision = f.integer("assignmentRevision");
    s.status = f.text("status");
    s.displayMessage = f.optionalText("displayMessage");
    s.returnReason = f.optionalText("returnReason");
    s.resubmitDeadline = f.time("resubmitDeadline");
    s.submittedAt = f.time("submittedAt");
    s.aiConsentId = f.optionalText("aiConsentId");
    // The grade in force and the history are read separately; the first is not derived from the
    // second, so either can be present without the other.
    s.currentPublishedGrade = f.nested<TavixGrade>("currentPublishedGrade");
    s.gradeTimeline = f.list<TavixGrade>("gradeTimeline");
    return s;
}

TavixAssignment TavixAssignment::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixAssignment a;
    a.assignmentId = f.integer("assignmentId");
    a.assignmentCode = f.text("assignmentCode");
    a.stageId = f.integer("stageId");
    a.assignmentName = f.text("assignmentName");
    a.description = f.optionalText("description");
    a.formSchema = f.schema("formSchema");
    // Missing maximum credits become the integer 0, so users of the field need no null check but
    // cannot tell "not given" from zero.
    a.maxCredits = f.optionalNumber("maxCredits").value_or(TavixNumber::integer(0));
    a.sortOrder = f.integer("sortOrder");
    a.status = f.text("status");
    a.openAt = f.time("openAt");
    a.closeAt = f.time("closeAt");
    a.gradePublishMode = f.optionalText("gradePublishMode");
    a.autoPublishAt = f.time("autoPublishAt");
    a.revision = f.integer("revision");
    a.canSubmit = f.flag("canSubmit");
    a.submitStatus = f.text("submitStatus");
    a.submitMessage = f.optionalText("submitMessage");
    a.currentTermId = f.optionalInteger("currentTermId");
    a.currentTermName = f.optionalText("currentTermName");
    // Null means no active submission. When present, it is parsed in full, including its own form
    // snapshot, which is separate from the assignment's formSchema.
    a.activeSubmission = f.nested<TavixSubmission>("activeSubmission");
    return a;
}

TavixStage TavixStage::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixStage s;
    s.stageId = f.integer("stageId");
    s.stageCode = f.text("stageCode");
    s.stageName = f.text("stageName");
    s.description = f.optionalText("description");
    s.sortOrder = f.integer("sortOrder");
    s.status = f.text("status");
    s.revision = f.integer("revision");
    s.effectiveCredits = f.optionalNumber("effectiveCredits");
    s.bestTermId = f.optionalInteger("bestTermId");
    s.assignments = f.list<TavixAssignment>("assignments");
    // Sorted here so that readers can rely on the order. The sort is stable: assignments A, B, C
    // with sortOrder 2, 1, 2 become B, A, C.
    std::stable_sort(s.assignments.begin(), s.assignments.end(),
                     [](const TavixAssignment& a, const TavixAssignment& b) { return a.sortOrder < b.sortOrder; });
    return s;
}

// Each stage's assignments come out sorted, since TavixStage::fromJson does that, but the stages
// themselves keep the order of the response.
TavixCreditSummary TavixCreditSummary::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.optionalNumber("totalCredits"), f.list<TavixStage>("stages")};
}

// The amounts are optional, so an entry without a recorded balance is not shown as a balance of
// zero.
TavixCreditLog TavixCreditLog::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.integer("logId"),           f.optionalNumber("changeAmount"),  f.optionalNumber("creditsBefore"),
            f.optionalNumber("creditsAfter"), f.text("changeType"),          f.text("description"),
            f.optionalText("referenceType"),  f.optionalText("referenceId"), f.time("createdAt")};
}

// The two values are passed on unconverted, as their JSON kind can differ from field to field;
// whoever shows them must handle text, numbers, lists and null.
TavixFieldDifference TavixFieldDifference::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.text("fieldKey"), f.text("label"), f.text("type"), f.raw("leftValue"), f.raw("rightValue"),
            f.flag("changed")};
}

// Starts from a default-built check-in, whose member defaults serve as fallbacks below. The
// submission fields filled near the end are what acceptsNewSubmission decides on.
TavixCheckin TavixCheckin::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixCheckin c;
    c.checkinId = f.integer("checkinId");
    c.checkinCode = f.text("checkinCode");
    c.checkinName = f.text("checkinName");
    c.description = f.optionalText("description");
    c.iconKey = f.optionalText("iconKey");
    c.iconColor = f.optionalText("iconColor");
    c.feedbackAgentId = f.optionalInteger("feedbackAgentId");
    c.formSchema = f.schema("formSchema");
    // Passes the member's own default as the fallback, so the default is written once, in the
    // type, and a null leaves it unchanged. The feedback mode, pricing type and scope work the
    // same way.
    c.frequencyUnit = f.text("frequencyUnit", c.frequencyUnit);
    c.frequencyLimit = f.optionalInteger("frequencyLimit");
    c.feedbackMode = f.text("feedbackMode", c.feedbackMode);
    c.feedbackPricingType = f.text("feedbackPricingType", c.feedbackPricingType);
    c.sortOrder = f.integer("sortOrder");
    c.status = f.text("status");
    c.revision = f.integer("revision");
    c.currentPeriodUsed = f.integer("currentPeriodUsed");
    c.currentPeriodRemaining = f.optionalInteger("currentPeriodRemaining");
    c.adviceAgentId = f.optionalInteger("adviceAgentId");
    c.maxAdviceRounds = f.optionalInteger("maxAdviceRounds");
    c.scope = f.text("scope", c.scope);
    c.courseId = f.optionalInteger("courseId");
    c.stageId = f.optionalInteger("stageId");
    c.visibility = f.optionalText("visibility");
    // A malformed entry is kept as an empty object instead of being dropped. Dropping it would let
    // the remaining entries pass a check that is meant to cover the whole list.
    if (f.raw("termAccesses").is_array()) {
        for (const Json& access : f.raw("termAccesses")) {
            c.termAccesses.append(access.is_object() ? access : Json::object());
        }
    }
    // Only a JSON boolean sets the flag; 1, "true" or null leave the member's default, so an
    // unclear answer is not taken for a yes or a no.
    if (f.raw("canSubmit").is_boolean()) {
        c.canSubmit = f.raw("canSubmit").get<bool>();
    }
    c.submissionBlockedCode = f.optionalText("submissionBlockedCode");
    c.submissionBlockedMessage = f.optionalText("submissionBlockedMessage");
    c.serverTime = f.time("serverTime");
    c.nextOpenAt = f.time("nextOpenAt");
    c.accessCloseAt = f.time("accessCloseAt");
    return c;
}

// Refuses first on an unknown scope, then on incomplete term data, then on an explicit no, and
// last on a used-up period. It asks no clock and sends no request, so its answer is only as fresh
// as the parsed check-in.
bool TavixCheckin::acceptsNewSubmission() const {
    // Built once, on the first call. The comparison is case-sensitive, so "term" is refused like
    // any unknown scope.
    static const QStringList scopes{QStringLiteral("GLOBAL"), QStringLiteral("COURSE"), QStringLiteral("STAGE"),
                                    QStringLiteral("TERM")};
    if (!scopes.contains(scope)) {
        return false;
    }
    if (scope == QStringLiteral("TERM")) {
        // The TERM scope needs more proof than the others: a submit flag, a server time and at
        // least one window, all well formed. The empty test is needed because all_of is true for
        // an empty list. The windows are checked for shape only; whether one is open now is left
        // to canSubmit.
        if (!canSubmit || !serverTime || termAccesses.isEmpty() ||
            !std::all_of(termAccesses.begin(), termAccesses.end(), tavixIsWellFormedAccess)) {
            return false;
        }
    }
    // Refuses an explicit false only. Outside the TERM scope, a missing flag is no obstacle.
    if (canSubmit == false) {
        return false;
    }
    // No remaining count means no limit to apply, so the submission is accepted. A count of 1 is
    // accepted; 0 or less is refused.
    return !currentPeriodRemaining || *currentPeriodRemaining > 0;
}

TavixCheckinFeedback TavixCheckinFeedback::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixCheckinFeedback b;
    b.feedbackId = f.text("feedbackId");
    b.recordId = f.text("recordId");
    b.quoteId = f.optionalText("quoteId");
    b.maximumAcceptedCharge = f.optionalText("maximumAcceptedCharge");
    b.status = f.text("status");
    b.invocationId = f.optionalText("invocationId");
    b.content = f.optionalText("content");
    // The charge is kept as text and falls back to the member's default when null, so it must be
    // parsed before any arithmetic.
    b.chargedAmount = f.text("chargedAmount", b.chargedAmount);
    b.errorCode = f.optionalText("errorCode");
    b.errorMessage = f.optionalText("errorMessage");
    b.retryCount = f.integer("retryCount");
    b.requestedAt = f.time("requestedAt");
    b.completedAt = f.time("completedAt");
    return b;
}

// The answers are stored with the form snapshot and revision they belong to, so a record can be
// shown by its own form even after the check-in's form has changed.
TavixCheckinRecord TavixCheckinRecord::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixCheckinRecord r;
    r.recordId = f.text("recordId");
    r.requestId = f.optionalText("requestId");
    r.sessionId = f.optionalText("sessionId");
    r.checkinId = f.integer("checkinId");
    r.checkinName = f.text("checkinName");
    r.answers = f.object("answers");
    r.formSnapshot = f.schema("formSnapshot");
    r.definitionRevision = f.integer("definitionRevision");
    r.periodKey = f.optionalText("periodKey");
    r.periodSequence = f.optionalInteger("periodSequence");
    r.status = f.text("status");
    r.submittedAt = f.time("submittedAt");
    // Null means the record has no feedback, which differs from feedback that exists with a status
    // of its own.
    r.feedback = f.nested<TavixCheckinFeedback>("feedback");
    return r;
}

// The quote id is optional while the record id is plain text, so a quote can arrive without an id
// and callers must check before sending it back.
TavixCheckinFeedbackQuote TavixCheckinFeedbackQuote::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixCheckinFeedbackQuote q;
    q.quoteId = f.optionalText("quoteId");
    q.recordId = f.text("recordId");
    q.pricingType = f.text("pricingType");
    // The three amounts are text with the type's defaults for null. Whether the balance suffices
    // is taken from the response, not worked out by comparing them.
    q.minimumCharge = f.text("minimumCharge", q.minimumCharge);
    q.maximumCharge = f.text("maximumCharge", q.maximumCharge);
    q.availableBalance = f.text("availableBalance", q.availableBalance);
    q.sufficientBalance = f.flag("sufficientBalance");
    q.expiresAt = f.time("expiresAt");
    return q;
}

TavixTicketTargetSummary TavixTicketTargetSummary::fromJson(const Json& value) {
    const TavixFields f(value);
    return {f.text("title"), f.optionalText("context"), f.time("occurredAt"), f.optionalNumber("score")};
}

TavixTicket TavixTicket::fromJson(const Json& value) {
    const TavixFields f(value);
    TavixTicket t;
    t.ticketId = f.integer("ticketId");
    t.targetType = f.text("targetType");
    t.targetId = f.text("targetId");
    t.content = f.text("content");
    t.status = f.text("status");
    t.statusText = f.text("statusText");
    // Calls fromJson directly rather than through nested, so a null summary is still turned into a
    // summary object instead of being marked absent.
    t.targetSummary = TavixTicketTargetSummary::fromJson(f.raw("targetSummary"));
    t.acknowledgedAt = f.time("acknowledgedAt");
    t.closedAt = f.time("closedAt");
    t.createdAt = f.time("createdAt");
    t.updatedAt = f.time("updatedAt");
    return t;
}

}  // namespace verdane
