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
Json practicePendingRecord(const QString& method, const QString& path, const QString& requestId,
                           const std::optional<Json>& body, std::optional<qint64> version);

// Sends the record with its stored headers; "/practice/configurations/import-file"
// goes as multipart form data with one file part "file" ("practice.json") holding body.json.
QCoro::Task<Json> sendPracticeRecord(UserApi api, Json record);

}  // namespace verdane
