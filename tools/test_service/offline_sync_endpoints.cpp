// The batch upload of records written offline, and the reachability probe.
//
// POST /api/offline-records/sync {goals, actions, commitments}: all or nothing.
// Each record is written, in its list form, into the shared state documents
// "goals", "actions" and "commitments" ({userId: {recordId: record}}) so that
// the list endpoints serve it. A record id the user already has is not written
// again: its stored record is confirmed (a resent batch creates no duplicates).
// A batch with a bad record writes nothing and answers 409 with
// {"rolledBack": true, "errors": [{"recordId", "errorCode", "message"}]}.
//
// Faults on demand, state "offline_sync_faults":
//   {"rejectRecords": {recordId: errorCode}   refused records (rolled back),
//    "dropAnswers": n                          n batches committed whose answer is lost,
//    "refuseBatches": {"status", "errorCode", "message", "times"}  refused without rollback}
// Served batches and newly written records are counted under "offline_sync" {"batches", "created"}.
//
// GET /api/seeds/all: the ten predefined seeds.
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <set>
#include <string>
#include <unordered_map>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Describes one kind of record: the key of its list in both request and receipt, the field that
// holds its id, and the state document it is stored in. syncRecords runs its checking pass and its
// writing pass over the same table of kinds.
struct SyncKind {
    const char* list;
    const char* idKey;
    const char* document;
};
// The order here is also the order in which errors are reported and documents are written.
const SyncKind kSyncKinds[] = {
    {"goals", "goalId", "goals"}, {"actions", "actionId", "actions"}, {"commitments", "commitmentId", "commitments"}};

// The fallback stands in only for an absent key. A field sent as null stays null, so "title": null
// is stored as null and not as an empty string.
Json syncField(const Json& object, const char* key, Json fallback = nullptr) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : *it;
}

// Builds the stored goal from named fields, so anything else in the request is dropped. The id and
// "createdAt" are read without a fallback and must have been checked by syncRecords. Status,
// completion and deletion always start from fixed values, whatever the client sent.
Json syncedGoal(const Json& request, const std::string& userId, std::int64_t syncedAt) {
    return {{"goalId", request["goalId"]},
            {"userId", userId},
            {"title", syncField(request, "title", "")},
            {"description", syncField(request, "description")},
            {"deadline", syncField(request, "deadline")},
            {"seedIds", syncField(request, "seedIds", Json::array())},
            {"customSeedIds", syncField(request, "customSeedIds", Json::array())},
            {"status", "IN_PROGRESS"},
            {"createdAt", request["createdAt"]},
            {"syncedAt", syncedAt},
            {"lastUpdated", syncedAt},
            {"completedAt", nullptr},
            {"deleted", false},
            {"milestones", syncField(request, "milestones", Json::array())}};
}

// Follows the same rules as syncedGoal. The client's creation time fills both "timestamp" and
// "createdAt", while "syncedAt" is the server's time. An action starts with no commitments
// attached.
Json syncedAction(const Json& request, const std::string& userId, std::int64_t syncedAt) {
    return {{"actionId", request["actionId"]},
            {"userId", userId},
            {"title", syncField(request, "title", "")},
            {"description", syncField(request, "description")},
            {"timestamp", request["createdAt"]},
            {"createdAt", request["createdAt"]},
            {"syncedAt", syncedAt},
            {"type", syncField(request, "type", "POSITIVE")},
            {"actionRank", syncField(request, "actionRank")},
            {"seedIds", syncField(request, "seedIds", Json::array())},
            {"customSeedIds", syncField(request, "customSeedIds", Json::array())},
            {"goalIds", syncField(request, "goalIds", Json::array())},
            {"imageNames", syncField(request, "imageNames", Json::array())},
            {"pluginName", syncField(request, "pluginName")},
            {"pluginContent", syncField(request, "pluginContent")},
            {"seedPartnerUserId", syncField(request, "seedPartnerUserId")},
            {"seedPartnerPermission", syncField(request, "seedPartnerPermission")},
            {"seedPartner", syncField(request, "seedPartner")},
            {"commitmentCount", 0},
            {"commitments", Json::array()}};
}

// An integer "deadlineAt" wins; without one the deadline is worked out from "timeFrame", which the
// request gives in hours. The stored "timeFrame" is in minutes and is derived from the deadline in
// both cases. Created at 1000000 with timeFrame 48, the deadline is 173800000 and the stored
// timeFrame 2880.
Json syncedCommitment(const Json& request, const std::string& userId, std::int64_t syncedAt) {
    const Json createdAt = request["createdAt"];
    Json deadline = syncField(request, "deadlineAt");
    if (!deadline.is_number_integer()) {
        // A timeFrame that is missing, null or not an integer, such as "48" in quotes, counts as
        // 24 hours.
        const std::int64_t hours = syncField(request, "timeFrame", 24).is_number_integer()
                                       ? syncField(request, "timeFrame", 24).get<std::int64_t>()
                                       : 24;
        deadline = createdAt.get<std::int64_t>() + hours * 3600000;
    }
    return {{"commitmentId", request["commitmentId"]},
            {"actionId", syncField(request, "actionId")},
            {"userId", userId},
            {"content", syncField(request, "content", "")},
            {"timestamp", createdAt},
            {"createdAt", createdAt},
            {"syncedAt", syncedAt},
            {"deadline", deadline},
            {"timeFrame", (deadline.get<std::int64_t>() - createdAt.get<std::int64_t>()) / 60000},
            {"status", "PENDING"},
            {"completedAt", nullptr}};
}

// Whatever is neither a goal nor an action is built as a commitment, so a new entry in kSyncKinds
// needs its own branch here.
Json syncedRecord(const SyncKind& kind, const Json& request, const std::string& userId, std::int64_t syncedAt) {
    if (std::string(kind.list) == "goals") {
        return syncedGoal(request, userId, syncedAt);
    }
    if (std::string(kind.list) == "actions") {
        return syncedAction(request, userId, syncedAt);
    }
    return syncedCommitment(request, userId, syncedAt);
}

// Whether another user already holds the id in that document.
bool heldByAnother(const Json& document, const std::string& userId, const std::string& id) {
    if (!document.is_object()) {
        return false;
    }
    for (const auto& [owner, records] : document.items()) {
        // The user's own records are left out, because an id the user already has is a resend to
        // confirm and not a conflict.
        if (owner != userId && records.is_object() && records.contains(id)) {
            return true;
        }
    }
    return false;
}

// Works in two passes: the first checks the records of all three lists and writes none of them,
// the second writes. The batch can be all or nothing only because no record is written until every
// one has passed.
Answer syncRecords(const ServiceRequest& request, ServiceContext& context) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    Json body;
    try {
        body = Json::parse(request.body);
    } catch (const Json::parse_error&) {
        return envelopeFailure(400, "请求格式不正确", "SYNC_BODY_INVALID");
    }
    if (!body.is_object()) {
        return envelopeFailure(400, "请求格式不正确", "SYNC_BODY_INVALID");
    }
    for (const SyncKind& kind : kSyncKinds) {
        if (!body.contains(kind.list) || !body[kind.list].is_array()) {
            return envelopeFailure(400, std::string("缺少 ") + kind.list, "SYNC_BODY_INVALID");
        }
    }
    Json faults = context.state.read("offline_sync_faults");
    if (!faults.is_object()) {
        faults = Json::object();
    }
    // A forced refusal comes before the records are checked, and each one uses up one of its
    // "times".
    if (faults.contains("refuseBatches") && faults["refuseBatches"].value("times", 0) > 0) {
        const Json refusal = context.state.update("offline_sync_faults", [](Json& document) {
            document["refuseBatches"]["times"] = document["refuseBatches"]["times"].get<int>() - 1;
            return document["refuseBatches"];
        });
        return envelopeFailure(refusal.value("status", 409), refusal.value("message", "同步被拒绝"),
                               refusal.value("errorCode", "SYNC_REFUSED"));
    }

    // Errors are gathered over all three lists instead of stopping at the first, so one answer
    // names every bad record, each with a single error.
    Json errors = Json::array();
    for (const SyncKind& kind : kSyncKinds) {
        // Read in place: a copy of the document per record costs a batch of 1,000 a quadratic time.
        struct Unused {};
        context.state.view<Unused>(kind.document, "", [&](const Json& document, Unused&) {
            for (const Json& record : body[kind.list]) {
                // An entry that is not an object gets a null id and fails the next test, and its
                // error then carries "recordId": null.
                const Json id = record.is_object() ? syncField(record, kind.idKey) : Json();
                if (!id.is_string() || id.get<std::string>().empty() ||
                    !syncField(record, "createdAt").is_number_integer()) {
                    errors.push_back(
                        {{"recordId", id}, {"errorCode", "RECORD_INVALID"}, {"message", "记录缺少 ID 或创建时间"}});
                    continue;
                }
                const std::string text = id.get<std::string>();
                if (faults.contains("rejectRecords") && faults["rejectRecords"].contains(text)) {
                    errors.push_back(
                        {{"recordId", text}, {"errorCode", faults["rejectRecords"][text]}, {"message", "记录被拒绝"}});
                    continue;
                }
                if (heldByAnother(document, *user, text)) {
                    errors.push_back(
                        {{"recordId", text}, {"errorCode", "RECORD_ID_CONFLICT"}, {"message", "记录 ID 已被占用"}});
                }
            }
        });
    }
    if (!errors.empty()) {
        return envelopeFailure(409, "同批记录校验失败", "SYNC_VALIDATION_FAILED",
                               {{"rolledBack", true}, {"errors", errors}});
    }

    // Taken once, so that all new records of a batch share the same sync time.
    const std::int64_t syncedAt = nowMs();
    int created = 0;
    Json receipt = Json::object();
    for (const SyncKind& kind : kSyncKinds) {
        Json confirmed = Json::array();
        context.state.update(kind.document, [&](Json& document) {
            if (!document.is_object()) {
                document = Json::object();
            }
            Json& mine = document[*user];
            if (!mine.is_object()) {
                mine = Json::object();
            }
            // Ids found by an index: the object's own lookups walk all its keys.
            auto& records = static_cast<Json::object_t::Container&>(*mine.get_ptr<Json::object_t*>());
            // Maps each id to its position in the user's records. Positions stay right because
            // records are only appended while the map is in use.
            std::unordered_map<std::string, std::size_t> places;
            places.reserve(records.size() + body[kind.list].size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                places.emplace(records[i].first, i);
            }
            for (const Json& record : body[kind.list]) {
                const std::string id = record[kind.idKey].get<std::string>();
                // records.size() is the position a new record is about to take, so it must be read
                // before the record is appended. With 3 records stored, a new id maps to 3 and
                // lands there. A known id keeps its old position and adds nothing, which also
                // covers an id that occurs twice in one batch.
                auto [place, fresh] = places.emplace(id, records.size());
                if (fresh) {
                    records.emplace_back(id, syncedRecord(kind, record, *user, syncedAt));
                    ++created;
                }
                // Each record sent gets one entry, in the order of the request. For a known id it
                // is the stored version, even when the resent fields differ.
                confirmed.push_back(records[place->second].second);
            }
        });
        receipt[kind.list] = std::move(confirmed);
    }
    // Counts batches that got through, including those whose answer is dropped below. A pure
    // resend adds 1 to "batches" and 0 to "created".
    context.state.update("offline_sync", [created](Json& document) {
        if (!document.is_object()) {
            document = Json::object();
        }
        document["batches"] = document.value("batches", 0) + 1;
        document["created"] = document.value("created", 0) + created;
    });
    Answer answer = envelopeAnswer(std::move(receipt));
    // Decided only after the records are written, so the client loses the answer to work that was
    // done, and a resend is answered from the stored records.
    const bool drop = context.state.update("offline_sync_faults", [](Json& document) {
        if (!document.is_object() || document.value("dropAnswers", 0) <= 0) {
            return false;
        }
        document["dropAnswers"] = document["dropAnswers"].get<int>() - 1;
        return true;
    });
    if (drop) {
        answer.wire.dropAfterBytes = 0;
    }
    return answer;
}

// Needs no session and touches no state. The ids run from 1 to 10 and follow the order of the
// names.
Answer allSeeds(const ServiceRequest&, ServiceContext&) {
    static const char* const virtues[] = {"慈悲", "诚实", "布施", "忍辱", "精进",
                                          "专注", "智慧", "谦逊", "感恩", "持戒"};
    Json seeds = Json::array();
    for (int number = 1; number <= 10; ++number) {
        seeds.push_back({{"seedId", number}, {"name", virtues[number - 1]}});
    }
    return envelopeAnswer(std::move(seeds));
}

const EndpointRegistration offlineSyncEndpoints{
    {"POST", "/api/offline-records/sync", syncRecords},
    {"GET", "/api/seeds/all", allSeeds},
};

}  // namespace
}  // namespace verdane::test_service
