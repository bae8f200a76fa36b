/*
 * Turns requests into a user, a JSON body or numbers, and stored records into answers. A body or
 * number that cannot be used comes back as nullopt or the fallback, not as an exception. page
 * copies one slice of records in the order it is given, and userRecords hands out one user's part
 * of a document for changing in place.
 */
#include "verdane_records.h"

#include "envelope.h"
#include "session_user.h"

#include <algorithm>

namespace verdane::test_service::records {

Caller callerOf(const ServiceRequest& request) {
    Caller caller;
    caller.userId = sessionUser(request);
    if (!caller.userId) {
        caller.refusal = refusedSession(request);
    }
    return caller;
}

std::optional<Json> objectBody(const ServiceRequest& request) {
    Json body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        return std::nullopt;
    }
    return body;
}

int positiveParam(const ServiceRequest& request, const std::string& name, int fallback) {
    try {
        const int value = std::stoi(request.param(name));
        return value > 0 ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

// Pages count from 1, and size must be above zero because it divides. With 45 records, page 3 of
// size 20 starts at index 40, holds 5 items and reports (45 + 19) / 20 = 3 pages; a page past the
// end has no items.
Json page(const std::vector<const Json*>& ordered, int page, int size) {
    const auto total = static_cast<std::int64_t>(ordered.size());
    Json items = Json::array();
    const std::int64_t first = std::int64_t(page - 1) * size;
    for (std::int64_t i = first; i < std::min<std::int64_t>(total, first + size); ++i) {
        items.push_back(*ordered[std::size_t(i)]);
    }
    return Json{{"items", std::move(items)},
                {"currentPage", page},
                {"totalPages", (total + size - 1) / size},
                {"totalItems", total}};
}

Json& userRecords(Json& document, const std::string& userId) {
    if (!document.is_object()) {
        document = Json::object();
    }
    // The reference points into document. ordered_json keeps its members in a vector, so adding
    // another user can invalidate it.
    Json& mine = document[userId];
    if (!mine.is_object()) {
        mine = Json::object();
    }
    return mine;
}

Answer listAnswer(ServiceContext& context, Json data) {
    Answer answer = envelopeAnswer(std::move(data));
    const Json wire = context.state.read("records_wire");
    if (wire.is_object() && wire.value("pageDelayMs", 0) > 0) {
        answer.wire.delayMs = wire["pageDelayMs"].get<int>();
    }
    return answer;
}

Answer refused(int status, const std::string& message, const std::string& errorCode) {
    return envelopeFailure(status, message, errorCode);
}

// The integer 42 and the string "42" give the same text; fractions, booleans, null and containers
// give an empty one.
std::string textOf(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_number_integer() || value.is_number_unsigned()) {
        return value.dump();
    }
    return {};
}

}  // namespace verdane::test_service::records
