#pragma once
// A journalled practice request: the record {method, path, body, headers,
// requestId} and how it is sent. The record is the whole truth about the
// request: resending uses only the record.
//
// The records live in the shared journal of durable requests: the account's
// "practice_pending_requests" documents, each under its requestId, stored as
// written. Replay: a calendar write is resent, oldest first, before the next
// calendar write or on the calendar's read, and dropped once the service
// refused it for good; any other record stays until the practice hub resumes
// it or it is discarded unchanged; a confirmed answer ends the record together
// with the answer the cache keeps.
#include "core/json/json.h"
#include "core/network/api/pending_record_policy.h"
#include "core/network/api/user_api.h"

#include <QCoroTask>

#include <optional>

namespace verdane {

// The records are read as they stand and listed in the order first written.
PendingRecordPolicy practiceRequestPolicy();

// headers = {"Idempotency-Key": requestId, then "If-Match": the version's text when given}.
// The body moves into the record: an imported file's text is not copied.
Json practicePendingRecord(const QString& method, const QString& path, const QString& requestId,
                           std::optional<Json> body, std::optional<qint64> version);

// Sends the record with its stored headers; "/practice/configurations/import-file"
// goes as multipart form data with one file part "file" ("practice.json") holding body.json.
// The request is made from the record at the call (throwing then when the
// record cannot be sent), so the record need not outlive it and is not copied.
QCoro::Task<Json> sendPracticeRecord(const UserApi& api, const Json& record);

}  // namespace verdane
