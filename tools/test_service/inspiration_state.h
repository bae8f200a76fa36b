#pragma once
// The inspirations of each user, in the state document "inspirations":
// {userId: {"records": [record], "tags": [tag], "metadata": {...},
// "requests": {requestId: answer data}, "analyses": {requestId: {inspirationId,
// version, title, content}}, "next": n}}. The analysis stream of the AI agents
// asks it whether a record may be analysed and tells it what was analysed.
#include "answer.h"
#include "service_context.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace verdane::test_service {

// The refusal of an analysis of the record at `version`, or none when it may run.
std::optional<Answer> inspirationAnalysisRefusal(ServiceContext& context, const std::string& user,
                                                 const std::string& inspirationId, const nlohmann::ordered_json& body);
// Notes that the analysis under the body's requestId saw the record as it is
// now, and answers the text it saw (as first noted; "" for an unknown record).
std::string recordInspirationAnalysis(ServiceContext& context, const std::string& user, const std::string& inspirationId,
                               const nlohmann::ordered_json& body);

}  // namespace verdane::test_service
