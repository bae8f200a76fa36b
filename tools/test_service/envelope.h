#pragma once
// The service's answer envelope {"code", "message", "data", "errorCode"}.
#include "answer.h"

#include <nlohmann/json.hpp>

#include <string>

namespace verdane::test_service {

// A success: HTTP 200 with code 200 and `data`.
Answer envelopeAnswer(nlohmann::ordered_json data);
// A failure: HTTP `status` with the same code, `message` and the upper-case `errorCode`.
Answer envelopeFailure(int status, const std::string& message, const std::string& errorCode,
                       nlohmann::ordered_json data = nullptr);

}  // namespace verdane::test_service
