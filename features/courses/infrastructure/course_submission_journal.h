#pragma once
// The journal of assignment submissions, kept in the shared journal of durable
// requests: the account's "course_pending_submissions" documents, one record
// per assignmentKey(course, assignment, term): {body, formSchema, sends}, and
// refusedCode once the service refused it for good. Stored as written.
// Replay: the same body is sent again until the service answers (another body
// is refused while a record stands); an answer removes the record together
// with the device draft; only a first send's form rejection drops it; a
// definite refusal keeps it, marked with its code, for the page's give-up.
#include "core/network/api/pending_record_policy.h"

namespace verdane {

inline const QString kCoursePendingSubmissions = QStringLiteral("course_pending_submissions");

// The records are the feature's own JSON and name no key: every one reads.
inline PendingRecordPolicy courseSubmissionPolicy() { return {.collection = kCoursePendingSubmissions}; }

}  // namespace verdane
