#pragma once
// A journalled practice request: the record {method, path, body, headers,
// requestId} and how it is sent. The record is the whole truth about the
// request: resending uses only the record.
#include "core/json/json.h"
#include "core/network/api/user_api.h"

#include <QCoroTask>

#include <optional>

namespace verdane {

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
