#pragma once
// What the "/actions" and "/commitments" endpoints share: the signed-in user
// of a request, its JSON body, and pages of a user's records.
//
// State "actions":     {userId: {actionId: the action as GET /api/actions/all lists it}}
// State "commitments": {userId: {commitmentId: the commitment as GET /api/commitments/all lists it}}
// State "records_wire": {"pageDelayMs": n} delays every list page by n ms (a slow network).
#include "answer.h"
#include "service_context.h"
#include "service_request.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace verdane::test_service::records {

using Json = nlohmann::ordered_json;

// The request's user, or the 401 answer to give instead.
struct Caller {
    std::optional<std::string> userId;
    Answer refusal;
};
Caller callerOf(const ServiceRequest& request);

// The body as a JSON object; nullopt for anything else.
std::optional<Json> objectBody(const ServiceRequest& request);

// A positive integer query parameter, or the fallback.
int positiveParam(const ServiceRequest& request, const std::string& name, int fallback);

// One page ("items", "currentPage", "totalPages", "totalItems") of records already in list order.
Json page(const std::vector<const Json*>& ordered, int page, int size);

// The user's map of one record document, created when missing.
Json& userRecords(Json& document, const std::string& userId);

// A list answer, delayed when "records_wire" asks for it.
Answer listAnswer(ServiceContext& context, Json data);

// A 400/404 failure in the service's envelope.
Answer refused(int status, const std::string& message, const std::string& errorCode);

std::string textOf(const Json& value);

}  // namespace verdane::test_service::records
