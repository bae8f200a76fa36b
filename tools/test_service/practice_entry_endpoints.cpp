// The practice journal entries of a user: pages newest first (void ones on
// request), one entry, its revisions, the queued creation (idempotent on
// entryId, answering the whole entry with its actions and commitments), the
// versioned note, occurrence, void and restore writes, and the appends and
// detachments, which are repeated safely under one "Idempotency-Key".
#include "access_tokens.h"
#include "endpoint_registry.h"
#include "practice_calendar_schedule.h"
#include "practice_state.h"
#include "verdane_records.h"

#include <algorithm>

namespace verdane::test_service {
namespace {

using practice::Json;

Json entryField(const Json& object, const char* key) {
    // Uses find, so a missing key is neither inserted nor an error. It gives null, as does a value
    // that is no object, and callers need to test just the type they want.
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

Json arrayField(const Json& object, const char* key) {
    // A missing, null or wrongly typed field becomes an empty list, so callers can loop over it
    // without a check. A string sent as "actions" therefore adds no records and is not refused.
    const Json value = entryField(object, key);
    return value.is_array() ? value : Json::array();
}

std::string entryIdOf(const ServiceRequest& request) { return practice::decodedSegment(request.captures.at(0)); }

Answer listEntries(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const bool includeVoid = request.param("includeVoid") == "true";
    // Paged under the lock, copying only the page: a list of thousands is read page by page.
    Json page = context.state.update("practice", [&](Json& document) {
        const Json& entries = practice::userMap(document, *caller.userId, "entries");
        // Pointers into the live document, valid just inside this callback. The page has to be
        // built before it returns, and nothing may change the entries in between.
        std::vector<const Json*> listed;
        for (const auto& [id, entry] : entries.items()) {
            if (includeVoid || entry.value("status", "") != "VOID") {
                listed.push_back(&entry);
            }
        }
        // The stable sort keeps entries of equal createdAt in map order, so they do not change
        // places between two page requests. Times 100, 300, 300 are listed as 300, 300, 100 with
        // the two equal ones in their old order. An entry without a time counts as 0 and sorts
        // behind those with positive times.
        std::stable_sort(listed.begin(), listed.end(), [](const Json* a, const Json* b) {
            return a->value("createdAt", std::int64_t(0)) > b->value("createdAt", std::int64_t(0));
        });
        return practice::pageOf(listed, request);
    });
    return practice::practiceAnswer(std::move(page));
}

Answer oneEntry(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    Json document = context.state.read("practice");
    const Json& entries = practice::userMap(document, *caller.userId, "entries");
    const std::string entryId = entryIdOf(request);
    // The status is not checked, so a void entry can be read by its id even though the default
    // list hides it.
    if (!entries.contains(entryId)) {
        return practice::practiceRefusal(404, "练习记录不存在", "PRACTICE_ENTRY_NOT_FOUND");
    }
    return practice::practiceAnswer(entries[entryId]);
}

Answer entryRevisions(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    Json document = context.state.read("practice");
    const Json& revisions = practice::userMap(document, *caller.userId, "revisions");
    const std::string entryId = entryIdOf(request);
    // An entry without revisions, and also an unknown entry id, gives an empty list instead of a
    // 404. Revisions come from reviseEntry; creating, appending and detaching add none.
    return practice::practiceAnswer(revisions.contains(entryId) ? revisions[entryId] : Json::array());
}

// Marks the occurrence the entry records as completed by it: a scheduled time of
// a legacy plan, or a step of a custom or seed-cycle plan.
void completeOccurrence(Json& practiceOfUser, const Json& entry) {
    Json occurrenceId = entryField(entry, "occurrenceId");
    if (!occurrenceId.is_string()) {
        occurrenceId = entryField(entry, "planStepId");
    }
    // An entry that names no occurrence, such as a free practice, completes nothing.
    if (!occurrenceId.is_string()) {
        return;
    }
    const std::string id = occurrenceId.get<std::string>();
    const auto complete = [&](Json& occurrence) {
        occurrence["status"] = "COMPLETED";
        occurrence["completedEntryId"] = entry["entryId"];
    };
    // Looked up with find so that a user without this map does not get one. A hit does not end the
    // function: the same id may also belong to a step of the entry's plan.
    const auto occurrences = practiceOfUser.find("occurrences");
    if (occurrences != practiceOfUser.end() && occurrences->is_object() && occurrences->contains(id)) {
        complete((*occurrences)[id]);
    }
    // Steps are searched in the entry's own plan alone, so without a known planId no step is
    // completed.
    const Json planId = entryField(entry, "planId");
    const auto plans = practiceOfUser.find("plans");
    if (!planId.is_string() || plans == practiceOfUser.end() || !plans->is_object() ||
        !plans->contains(planId.get<std::string>())) {
        return;
    }
    Json& plan = (*plans)[planId.get<std::string>()];
    const auto steps = plan.find("steps");
    if (steps == plan.end() || !steps->is_array()) {
        return;
    }
    for (Json& step : *steps) {
        // A step is known by its occurrenceId, and by its stepId when it has none. {"stepId":
        // "s2"} matches "s2", but {"occurrenceId": "o1", "stepId": "s2"} matches "o1" alone. The
        // loop goes on after a match.
        if (step.is_object() && step.value("occurrenceId", step.value("stepId", "")) == id) {
            complete(step);
        }
    }
}

Answer createEntry(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::optional<Json> body = records::objectBody(request);
    // The id, type and time are the client's and have no default. A createdAt of 1.5 or "1000" is
    // refused, as it must be a JSON integer.
    if (!body || !entryField(*body, "entryId").is_string() || !entryField(*body, "createdAt").is_number_integer() ||
        !entryField(*body, "type").is_string()) {
        return practice::practiceRefusal(400, "练习记录缺少 ID、类型或时间", "PRACTICE_ENTRY_INVALID");
    }
    const std::string entryId = (*body)["entryId"].get<std::string>();
    const std::string& userId = *caller.userId;
    // Has to come before the actions and commitments are stored, since a repeated creation would
    // otherwise store them again. The repeat gets the entry as it stands now, later edits
    // included, and its body is not compared.
    const std::optional<Json> existing = context.state.update("practice", [&](Json& document) -> std::optional<Json> {
        const Json& entries = practice::userMap(document, userId, "entries");
        return entries.contains(entryId) ? std::optional<Json>(entries[entryId]) : std::nullopt;
    });
    if (existing) {
        return practice::practiceAnswer(*existing);
    }
    const std::int64_t syncedAt = nowMs();
    // New actions are stored first and existing ones linked after them, so the entry lists them in
    // that order; the commitments follow the same pattern. The entry keeps the returned records
    // themselves, not just their ids.
    Json actions = practice::storeEntryActions(context, userId, entryId, arrayField(*body, "actions"), syncedAt);
    for (Json& linked : practice::linkRecords(context, "actions", userId, arrayField(*body, "actionIds"), entryId)) {
        actions.push_back(std::move(linked));
    }
    Json commitments =
        practice::storeEntryCommitments(context, userId, entryId, arrayField(*body, "commitments"), syncedAt);
    for (Json& linked :
         practice::linkRecords(context, "commitments", userId, arrayField(*body, "commitmentIds"), entryId)) {
        commitments.push_back(std::move(linked));
    }
    Json entry = Json::object();
    // Copies just these client fields; others are dropped, so a "status" or "version" in the body
    // has no effect. A field that was not sent stays absent instead of becoming null.
    for (const char* key : {"entryId", "type", "createdAt", "note", "planId", "occurrenceId", "calendarAllocationId",
                            "seedId", "standardMode", "plannedSeedId", "roundRootId", "roundNo", "item"}) {
        if (body->contains(key)) {
            entry[key] = (*body)[key];
        }
    }
    // These fields are set by the service. syncedAt is its own clock at arrival, while createdAt
    // stays the client's time, so the two can lie far apart for an entry that waited in a queue.
    entry["userId"] = userId;
    entry["status"] = "ACTIVE";
    entry["version"] = 1;
    entry["syncedAt"] = syncedAt;
    entry["actions"] = std::move(actions);
    entry["commitments"] = std::move(commitments);
    // Looked up before the entry is stored, because slot states are worked out from the user's
    // entries and this one would then count too. An allocation id that matches no slot leaves
    // null, and the entry is still accepted.
    if (entry.contains("calendarAllocationId") && entry["calendarAllocationId"].is_string()) {
        // The calendar occurrence as it stood when the entry was recorded.
        entry["calendarOccurrence"] =
            practice::calendarOccurrence(context, userId, entry["calendarAllocationId"].get<std::string>())
                .value_or(Json());
    }
    // The entry and the completed occurrence are written in one update, so a reader does not see
    // one without the other.
    context.state.update("practice", [&](Json& document) {
        Json& mine = practice::userPractice(document, userId);
        practice::userMap(document, userId, "entries")[entryId] = entry;
        completeOccurrence(mine, entry);
    });
    return practice::practiceAnswer(entry);
}

// Changes one entry under its version and notes the revision.
Answer reviseEntry(const ServiceRequest& request, ServiceContext& context, const char* operation,
                   const std::function<std::optional<Answer>(Json& entry, const Json& body)>& change) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string entryId = entryIdOf(request);
    // A missing or malformed body counts as empty: a void or restore can be sent without one,
    // while an update is then refused for its missing note.
    const Json body = records::objectBody(request).value_or(Json::object());
    // The version check and the change share one update, so of two writers with the same version
    // the second finds it raised and is refused.
    return context.state.update("practice", [&](Json& document) {
        Json& entries = practice::userMap(document, *caller.userId, "entries");
        if (!entries.contains(entryId)) {
            return practice::practiceRefusal(404, "练习记录不存在", "PRACTICE_ENTRY_NOT_FOUND");
        }
        Json& entry = entries[entryId];
        if (std::optional<Answer> stale = practice::staleVersion(request, entry["version"])) {
            return *stale;
        }
        // Taken before `change` runs, as that edits the stored entry in place. It holds the note
        // and occurrenceId alone, so a VOID revision does not tell the earlier status.
        const Json before{{"note", entryField(entry, "note")}, {"occurrenceId", entryField(entry, "occurrenceId")}};
        // `entry` is the live record and a refusal does not roll it back, so a change must make
        // its checks before its first assignment, as updateEntry does.
        if (std::optional<Answer> refusal = change(entry, body)) {
            return *refusal;
        }
        entry["version"] = entry["version"].get<std::int64_t>() + 1;
        // Answered before the revision is noted: adding the user's first revision may move
        // the user's maps, and `entry` with them.
        Answer answer = practice::practiceAnswer(entry);
        // The first revision of an entry finds null here, which becomes a list below. Later ones
        // are appended, so the list runs from oldest to newest.
        Json& revisions = practice::userMap(document, *caller.userId, "revisions")[entryId];
        if (!revisions.is_array()) {
            revisions = Json::array();
        }
        revisions.push_back(Json{{"operation", operation}, {"createdAt", nowMs()}, {"beforeSnapshot", before}});
        return answer;
    });
}

Answer updateEntry(const ServiceRequest& request, ServiceContext& context) {
    return reviseEntry(request, context, "UPDATE", [](Json& entry, const Json& body) -> std::optional<Answer> {
        // The key must be present but its value is free: a null note is stored as null.
        if (!body.contains("note")) {
            return practice::practiceRefusal(400, "缺少备注", "PRACTICE_ENTRY_INVALID");
        }
        entry["note"] = body["note"];
        // Left as it is when the key is absent; an explicit null clears it. Occurrence statuses
        // are not touched here, as completeOccurrence runs at creation alone.
        if (body.contains("occurrenceId")) {
            entry["occurrenceId"] = body["occurrenceId"];
        }
        return std::nullopt;
    });
}

Answer voidEntry(const ServiceRequest& request, ServiceContext& context) {
    return reviseEntry(request, context, "VOID", [](Json& entry, const Json& body) -> std::optional<Answer> {
        // Voiding marks the entry and keeps it with its actions and commitments, which lets
        // restoreEntry bring it back by the status alone. Voiding a void entry succeeds again and
        // replaces the reason.
        entry["status"] = "VOID";
        entry["voidReason"] = entryField(body, "reason");
        return std::nullopt;
    });
}

Answer restoreEntry(const ServiceRequest& request, ServiceContext& context) {
    return reviseEntry(request, context, "RESTORE", [](Json& entry, const Json&) -> std::optional<Answer> {
        // The earlier status is not checked, so restoring an active entry also raises its version
        // and notes a revision. An entry voided by the detachment of its last record becomes
        // active again without records.
        entry["status"] = "ACTIVE";
        entry["voidReason"] = nullptr;
        return std::nullopt;
    });
}

// The stored entry when it exists and the version matches; else the refusal.
struct EntryCheck {
    std::optional<Json> entry;
    // Meaningful just when `entry` is empty, so callers test `entry` first.
    Answer refusal;
};

EntryCheck checkedEntry(const ServiceRequest& request, ServiceContext& context, const std::string& userId) {
    const std::string entryId = entryIdOf(request);
    // Works on a copy of the state. Changes to the returned entry reach the store when the caller
    // passes it to storeEntry.
    Json document = context.state.read("practice");
    const Json& entries = practice::userMap(document, userId, "entries");
    if (!entries.contains(entryId)) {
        return {std::nullopt, practice::practiceRefusal(404, "练习记录不存在", "PRACTICE_ENTRY_NOT_FOUND")};
    }
    if (std::optional<Answer> stale = practice::staleVersion(request, entries[entryId]["version"])) {
        return {std::nullopt, *stale};
    }
    return {entries[entryId], {}};
}

void storeEntry(ServiceContext& context, const std::string& userId, const Json& entry) {
    context.state.update("practice", [&](Json& document) {
        // Replaces the whole stored entry under its own entryId, so the caller must pass a
        // complete one, not just the changed fields.
        practice::userMap(document, userId, "entries")[entry["entryId"].get<std::string>()] = entry;
    });
}

Answer appendRecords(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    // The first run raises the entry's version, so a repeat with the same "If-Match" that ran the
    // work again would be refused as stale. That is why the version check sits inside the
    // idempotent call.
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        const std::optional<Json> body = records::objectBody(request);
        if (!body) {
            return practice::practiceRefusal(400, "请求格式不正确", "PRACTICE_ENTRY_INVALID");
        }
        // Checked before any record is stored or linked, so a stale or unknown entry leaves the
        // actions and commitments as they were.
        EntryCheck check = checkedEntry(request, context, userId);
        if (!check.entry) {
            return check.refusal;
        }
        Json entry = *check.entry;
        const std::string entryId = entry["entryId"].get<std::string>();
        const std::int64_t now = nowMs();
        // References into the local entry, so the pushes below build the lists that storeEntry
        // writes. A missing list starts as null and turns into an array with its first push.
        Json& actions = entry["actions"];
        Json& commitments = entry["commitments"];
        for (Json& added : practice::storeEntryActions(context, userId, entryId, arrayField(*body, "actions"), now)) {
            actions.push_back(std::move(added));
        }
        for (Json& linked : practice::linkRecords(context, "actions", userId, arrayField(*body, "actionIds"), entryId)) {
            actions.push_back(std::move(linked));
        }
        for (Json& added :
             practice::storeEntryCommitments(context, userId, entryId, arrayField(*body, "commitments"), now)) {
            commitments.push_back(std::move(added));
        }
        for (Json& linked :
             practice::linkRecords(context, "commitments", userId, arrayField(*body, "commitmentIds"), entryId)) {
            commitments.push_back(std::move(linked));
        }
        // One step per request, however many records it brings: three actions appended at version
        // 4 give version 5, and so does an empty request.
        entry["version"] = entry["version"].get<std::int64_t>() + 1;
        storeEntry(context, userId, entry);
        return practice::practiceAnswer(entry);
    });
}

Answer detachRecord(const ServiceRequest& request, ServiceContext& context) {
    const records::Caller caller = records::callerOf(request);
    if (!caller.userId) {
        return caller.refusal;
    }
    const std::string userId = *caller.userId;
    return practice::idempotent(request, context, userId, [&]() -> Answer {
        EntryCheck check = checkedEntry(request, context, userId);
        if (!check.entry) {
            return check.refusal;
        }
        Json entry = *check.entry;
        // The route admits just "actions" or "commitments", so this word serves both as the
        // entry's field name and as the record kind for linkRecords.
        const std::string kind = request.captures.at(1);
        const std::string recordId = practice::decodedSegment(request.captures.at(2));
        const char* idKey = kind == "actions" ? "actionId" : "commitmentId";
        Json kept = Json::array();
        bool found = false;
        // Builds the list anew without the record and keeps the order of the rest. `found` tells a
        // removal from an id that was not in this entry.
        for (const Json& record : arrayField(entry, kind.c_str())) {
            if (record.value(idKey, "") == recordId) {
                found = true;
            } else {
                kept.push_back(record);
            }
        }
        // Returns before the link is cleared, so a record that belongs to another entry cannot be
        // unlinked through this one.
        if (!found) {
            return practice::practiceRefusal(404, "记录不在这次练习中", "PRACTICE_ENTRY_RECORD_NOT_FOUND");
        }
        entry[kind] = std::move(kept);
        // Null stands where the appends pass the entry id, so the record's link to the entry is
        // given up as well as its place in the list.
        practice::linkRecords(context, kind.c_str(), userId, Json::array({recordId}), nullptr);
        // Looks at both lists after the removal. With one action and no commitments, detaching the
        // action voids the entry; with one commitment left it keeps its status.
        if (arrayField(entry, "actions").empty() && arrayField(entry, "commitments").empty()) {
            entry["status"] = "VOID";
            entry["voidReason"] = "最后一项已解除关联";
        }
        entry["version"] = entry["version"].get<std::int64_t>() + 1;
        storeEntry(context, userId, entry);
        return practice::practiceAnswer(entry);
    });
}

// Handlers read the groups by position: 0 is the entry id, and for the detachment 1 is the kind
// and 2 the record id. A group ends at a slash, so an id cannot take in a following part such as
// "/void".
const EndpointRegistration practiceEntryEndpoints{
    {"GET", "/api/practice/entries", listEntries},
    {"POST", "/api/practice/entries", createEntry},
    {"GET", "/api/practice/entries/([^/]+)/revisions", entryRevisions},
    {"POST", "/api/practice/entries/([^/]+)/records", appendRecords},
    {"POST", "/api/practice/entries/([^/]+)/void", voidEntry},
    {"POST", "/api/practice/entries/([^/]+)/restore", restoreEntry},
    {"DELETE", "/api/practice/entries/([^/]+)/(actions|commitments)/([^/]+)", detachRecord},
    {"GET", "/api/practice/entries/([^/]+)", oneEntry},
    {"PUT", "/api/practice/entries/([^/]+)", updateEntry},
};

}  // namespace
}  // namespace verdane::test_service
