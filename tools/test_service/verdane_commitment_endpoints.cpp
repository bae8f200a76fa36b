// The service's commitments, per user: pages newest first, detail, create
// (the deadline is the one asked for, else creation plus the time frame in
// hours, 24 by default), complete and delete. Faults come from route scripts.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "verdane_records.h"

#include <algorithm>

namespace verdane::test_service {
namespace {

using records::Json;

constexpr std::int64_t kHourMs = 3'600'000;

// A missing or non-numeric time counts as 0, which puts the commitment behind those with a
// positive time.
std::int64_t commitmentTime(const Json& commitment) {
    const Json time = commitment.value("timestamp", Json());
    return time.is_number() ? time.get<std::int64_t>() : 0;
}

Answer listCommitments(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const int page = records::positiveParam(request, "page", 1);
    const int size = records::positiveParam(request, "size", 20);
    // An update rather than a read, because userRecords takes the document as changeable. Sorting
    // and paging happen inside the callback, as `ordered` points into the document; only the
    // finished page leaves it.
    Json data = context.state.update("commitments", [&](Json& document) {
        const Json& mine = records::userRecords(document, *caller.userId);
        std::vector<const Json*> ordered;
        for (const auto& [id, commitment] : mine.items()) {
            ordered.push_back(&commitment);
        }
        // Newest first, equal times by ascending id: times a=100, c=300, b=300 are listed b, c, a.
        // The fixed order of ties keeps an item from moving between pages from one request to the
        // next.
        std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
            const std::int64_t left = commitmentTime(*a);
            const std::int64_t right = commitmentTime(*b);
            return left != right ? left > right
                                 : records::textOf((*a)["commitmentId"]) < records::textOf((*b)["commitmentId"]);
        });
        return records::page(ordered, page, size);
    });
    return records::listAnswer(context, std::move(data));
}

// Only the caller's own commitments are searched; another user's id answers the same 404 as an
// unknown one.
Answer commitmentDetail(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string commitmentId = request.param("commitmentId");
    const Json document = context.state.read("commitments");
    if (!document.is_object() || !document.contains(*caller.userId) ||
        !document[*caller.userId].contains(commitmentId)) {
        return records::refused(404, "承诺不存在", "COMMITMENT_NOT_FOUND");
    }
    return envelopeAnswer(document[*caller.userId][commitmentId]);
}

Answer createCommitment(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    // Refused before the state is opened, so an invalid request stores nothing.
    if (!body || !(*body)["content"].is_string() || (*body)["content"].get<std::string>().empty()) {
        return records::refused(400, "请填写承诺内容", "COMMITMENT_INVALID");
    }
    return context.state.update("commitments", [&](Json& document) {
        Json& mine = records::userRecords(document, *caller.userId);
        // A client id makes the create repeatable; without one each call stores a new commitment
        // under a random id.
        std::string commitmentId = records::textOf(body->value("commitmentId", Json()));
        if (commitmentId.empty()) {
            commitmentId = randomUuid();
        }
        // A stored commitment is never overwritten here, so repeating the create cannot reset its
        // status or move its deadline.
        if (!mine.contains(commitmentId)) {
            const Json createdAt = body->value("createdAt", Json());
            const std::int64_t created = createdAt.is_number() ? createdAt.get<std::int64_t>() : nowMs();
            const Json deadlineAt = body->value("deadlineAt", Json());
            const Json hours = body->value("timeFrame", Json());
            // An explicit deadline wins over the time frame. Created at 1,000,000 with a timeFrame
            // of 2, the deadline is 1,000,000 + 2 * 3,600,000 = 8,200,000.
            const std::int64_t deadline =
                deadlineAt.is_number() ? deadlineAt.get<std::int64_t>()
                                       : created + (hours.is_number() ? hours.get<std::int64_t>() : 24) * kHourMs;
            const Json actionId = body->value("actionId", Json());
            // "timeFrame" changes its unit here: the request gives hours, the record holds whole
            // minutes worked out from the deadline. Two hours are stored as 120 and the default
            // day as 1440; an explicit deadline 90 seconds ahead is stored as 1. An action id that
            // is empty or not a string becomes null.
            mine[commitmentId] =
                Json{{"commitmentId", commitmentId},
                     {"actionId", actionId.is_string() && !actionId.get<std::string>().empty() ? actionId : Json()},
                     {"userId", *caller.userId},
                     {"content", (*body)["content"]},
                     {"timestamp", created},
                     {"createdAt", created},
                     {"syncedAt", nowMs()},
                     {"deadline", deadline},
                     {"timeFrame", (deadline - created) / 60'000},
                     {"status", "PENDING"},
                     {"completedAt", nullptr}};
        }
        // Read back from the record, so a repeated create answers the first one's deadline and
        // time frame, whatever its own body asks for.
        const Json& stored = mine[commitmentId];
        return envelopeAnswer(
            Json{{"commitmentId", commitmentId}, {"deadline", stored["deadline"]}, {"timeFrame", stored["timeFrame"]}});
    });
}

// Runs `change` on the caller's commitment named in the body; 404 when there is none.
template <typename Change>
Answer changeCommitment(const ServiceRequest& request, ServiceContext& context, Change change) {
    // Shared by complete and delete, which differ only in `change`. It gets the caller's whole map
    // and the id, not just the record, so that it can also erase.
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    // A body that is not an object gives an empty id, which createCommitment never stores, so it
    // ends in the 404 below.
    const std::string commitmentId = body ? records::textOf(body->value("commitmentId", Json())) : std::string();
    return context.state.update("commitments", [&](Json& document) {
        Json& mine = records::userRecords(document, *caller.userId);
        // The callbacks rely on this check: mine[id] in completeCommitment would otherwise insert
        // a new, nearly empty record.
        if (!mine.contains(commitmentId)) {
            return records::refused(404, "承诺不存在", "COMMITMENT_NOT_FOUND");
        }
        change(mine, commitmentId);
        return envelopeAnswer(nullptr);
    });
}

Answer completeCommitment(const ServiceRequest& request, ServiceContext& context) {
    return changeCommitment(request, context, [](Json& mine, const std::string& id) {
        mine[id]["status"] = "FULFILLED";
        // The earlier status is not looked at, so completing a commitment again succeeds and
        // renews this time.
        mine[id]["completedAt"] = nowMs();
    });
}

// Leaves the action it belonged to unchanged; the action's commitment count is worked out when it
// is answered, so it drops by itself.
Answer deleteCommitment(const ServiceRequest& request, ServiceContext& context) {
    return changeCommitment(request, context, [](Json& mine, const std::string& id) { mine.erase(id); });
}

// Constructing this object ties each method and path to its handler.
const EndpointRegistration commitmentEndpoints{
    {"GET", "/api/commitments/all", listCommitments},      {"GET", "/api/commitments/detail", commitmentDetail},
    {"POST", "/api/commitments/create", createCommitment}, {"POST", "/api/commitments/complete", completeCommitment},
    {"POST", "/api/commitments/delete", deleteCommitment},
};

}  // namespace
}  // namespace verdane::test_service
