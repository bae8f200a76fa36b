#pragma once
// What a failed agent request tells the user: the service's message when it is
// safe to show, the error object of a refused answer's body, and the business
// failure with its diagnostic record.
#include "core/json/json.h"
#include "core/network/ai_stream/ai_stream_event.h"

#include <QString>

#include <memory>

namespace verdane {

class DiagnosticStore;

// A text of 1..500 characters without markup, "Exception:", "Stacktrace" or a
// stack frame; anything else "智能体请求失败，请稍后重试".
QString aiSafeMessage(const Json& message);

// The error object of a refused answer: its last non-empty "data:" line or the
// whole text as JSON, with "data" entries under the top-level ones, "code" and
// "message" set; {"message": "服务器响应格式无效"} when it is no JSON object.
Json aiErrorFromBody(const QString& body);

// Records one "BUSINESS_ERROR" diagnostic (no message text) and gives the
// exception: the safe message, "\n[BUSINESS_ERROR · <id>]", the code and the safe details.
AiStreamException aiStreamFailure(const Json& error, const QString& route, int status,
                                  const std::shared_ptr<DiagnosticStore>& diagnostics);

}  // namespace verdane
