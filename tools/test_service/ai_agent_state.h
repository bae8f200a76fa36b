#pragma once
// The AI agents of the service, kept per user in the state document
// "ai_agents": {userId: {"agents", "courseAgents", "balance", "charged",
// "conversations": [conversation with "messages" and "contextReferences"],
// "invocations": [invocation with "result"], "quotes": [quote]}}. An account
// seen for the first time gets a small catalogue. Faults of the streamed
// answers come from the document "ai_stream_plan" (see ai_stream_endpoints.cpp).
#include "answer.h"
#include "service_context.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace verdane::test_service {

using AiJson = nlohmann::ordered_json;

AiJson aiSeedAccount();

// Runs `change` on the user's document (seeded when new) under the state lock.
template <typename Change>
auto withAiUser(ServiceContext& context, const std::string& user, Change&& change) {
    return context.state.update("ai_agents", [&](AiJson& root) {
        if (!root.is_object()) {
            root = AiJson::object();
        }
        AiJson& own = root[user];
        if (!own.is_object()) {
            own = aiSeedAccount();
        }
        return change(own);
    });
}

// The element of an array whose `key` equals `value`; null when none.
AiJson* aiFind(AiJson& list, const char* key, const std::string& value);
// A 404 envelope with the code "NOT_FOUND".
Answer aiNotFound(const std::string& what);
std::string aiNewId(const char* prefix);

}  // namespace verdane::test_service
