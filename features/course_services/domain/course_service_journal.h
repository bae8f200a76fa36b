#pragma once
// What the journal of course-service writes needs to know about its records:
// their keys, the checks of a record before it is sent and of the answer that
// settles it, and which refusals are definite. A record that the service
// refused definitely on its first attempt may be released; a replay refused
// by the same rule keeps it releasable, a replay whose outcome is unknown
// makes it replay-only (the replay may have reached the service).
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

namespace courseServiceJournal {
inline const QString collection = QStringLiteral("course_service_pending");
inline const QString summaryKind = QStringLiteral("SUMMARY");
inline const QString feedbackKind = QStringLiteral("FEEDBACK");
inline const QString summaryDrafts = QStringLiteral("team_summary_drafts");
inline const QString feedbackDrafts = QStringLiteral("ai_feedback_drafts");
}  // namespace courseServiceJournal

// "summary:" + summary id + ":" + term id.
QString teamSummaryKey(qint64 summaryId, qint64 termId);
// "feedback:" + the invocation id, else the conversation id.
QString aiFeedbackKey(const std::optional<QString>& invocationId, const std::optional<QString>& conversationId);

// Throws the format error of a record that must not be sent: a body that is
// not an object, an unknown kind, or a summary whose key is not its own.
void checkCourseServiceRecord(const Json& record);
// The request body: the stored body (summary and term ids left out for a
// summary) with the record's request id.
Json courseServiceRequestBody(const Json& record);
// The POST path of the record's kind.
QString courseServiceRequestPath(const Json& record);
// Whether the service's answer settles the record for `userId`.
bool courseServiceAnswerMatches(const Json& record, const Json& answer, const QString& userId);

// A refusal that the same request would meet again: status 400, 403, 404,
// 409 or 422 with an error code that names no request conflict.
bool courseServiceDefiniteRefusal(const std::optional<QString>& errorCode, const std::optional<int>& statusCode);
// The record after its counted attempt (attempts already raised) failed; none
// when it stays as it is.
std::optional<Json> courseServiceRecordAfterFailure(const Json& attempted, bool definite,
                                                    const std::optional<QString>& errorCode);
// Whether every attempt so far was definitely refused, so dropping the record
// loses nothing the service holds.
bool courseServiceReleasable(const Json& record);

}  // namespace verdane
