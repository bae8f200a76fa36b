/*
 * Converts a practice entry between its drafts, the payload of a request and the projection that
 * shows it locally. The payload has to be built first, because the projection starts as a copy of
 * it and takes the image paths from the drafts by index. practiceQueuedEntry goes the other way
 * and needs both: the payload names linked records by id alone, while the projection holds them
 * whole and has the local image paths. The current time is passed in as `now`, so these functions
 * read no clock.
 */
#include "features/practice/domain/practice_entry_wire.h"

#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_json_fields.h"

#include <QSet>

namespace verdane {

using namespace practice_json;

namespace {

Json textArray(const QStringList& texts) {
    Json array = Json::array();
    for (const QString& text : texts) {
        array.push_back(json::toStd(text));
    }
    return array;
}

// No text becomes a JSON null, so the key stays in the object instead of vanishing.
Json optionalTextJson(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(); }

QString textOrEmpty(const Json& object, std::string_view key) { return textForm(object, key).value_or(QString()); }

// The source map's createdAt when it has one, else now.
Json createdAtOf(const Json& source, qint64 now) {
    const Json* createdAt = present(source, "createdAt");
    return createdAt != nullptr ? *createdAt : Json(now);
}

QString idOf(const Json& record, const char* key) { return textForm(record, key).value_or(QString()); }

const Json* objectUnder(const Json& object, const char* key) {
    const Json* value = present(object, key);
    return value != nullptr && value->is_object() ? value : nullptr;
}

// The occurrence's value of `key`, else the local projection's item's.
std::optional<QString> itemField(const PracticeProjectionSource& source, const char* occurrenceKey,
                                 const char* itemKey) {
    // An occurrence without the field doesn't end the search; the local projection is asked next.
    // Each field is resolved on its own, so the version id and the name can come from different
    // places.
    if (source.occurrence) {
        if (std::optional<QString> value = textForm(source.occurrence->json(), occurrenceKey)) {
            return value;
        }
    }
    if (source.localProjection) {
        if (const Json* item = objectUnder(*source.localProjection, "item")) {
            return textForm(*item, itemKey);
        }
    }
    return std::nullopt;
}

}  // namespace

// Reads the known members into typed fields and keeps the whole map beside them, because
// practiceActionBody later takes createdAt and the plugin members from it.
PracticeActionDraft PracticeActionDraft::fromSource(Json source) {
    PracticeActionDraft draft;
    draft.actionId = requiredText(source, "actionId");
    draft.type = optionalText(source, "type").value_or(QStringLiteral("POSITIVE"));
    draft.actionRank = optionalInteger(source, "actionRank");
    if (const Json* seeds = present(source, "seedIds"); seeds != nullptr && seeds->is_array()) {
        for (const Json& seed : *seeds) {
            draft.seedIds.push_back(integerOf(seed, "seedIds"));
        }
    }
    draft.customSeedIds = textsUnder(source, "customSeedIds");
    draft.goalIds = textsUnder(source, "goalIds");
    draft.imageNames = textsUnder(source, "imageNames");
    draft.localImagePaths = textsUnder(source, "localImagePaths");
    draft.title = textOrEmpty(source, "title");
    draft.description = textOrEmpty(source, "description");
    draft.seedPartner = textOrEmpty(source, "seedPartner");
    draft.seedPartnerUserId = textForm(source, "seedPartnerUserId");
    draft.seedPartnerPermission = textForm(source, "seedPartnerPermission").value_or(QStringLiteral("NOTICE"));
    // Moved last: the reads above all use `source`, and an earlier move would leave them an
    // emptied value.
    draft.source = std::move(source);
    return draft;
}

PracticeCommitmentDraft PracticeCommitmentDraft::fromSource(Json source) {
    PracticeCommitmentDraft draft;
    draft.commitmentId = requiredText(source, "commitmentId");
    draft.actionId = optionalText(source, "actionId");
    // A missing deadline stays none here; practiceCommitmentBody then computes one from the
    // draft's minutes.
    draft.deadlineAt = optionalInteger(source, "deadlineAt");
    draft.content = textOrEmpty(source, "content");
    draft.source = std::move(source);
    return draft;
}

// Writes the typed fields, not the source map, so edits made to the draft take effect. The local
// image paths are left out on purpose of the body; practiceEntryProjection adds them to its own
// copy.
Json practiceActionBody(const PracticeActionDraft& draft, qint64 now) {
    Json body = Json::object();
    body["actionId"] = json::toStd(draft.actionId);
    // A draft made from a stored action keeps its first creation time; a new one gets `now`.
    body["createdAt"] = createdAtOf(draft.source, now);
    body["title"] = json::toStd(draft.title.trimmed());
    body["description"] = json::toStd(draft.description);
    body["type"] = json::toStd(draft.type);
    body["actionRank"] = draft.actionRank ? Json(*draft.actionRank) : Json();
    Json seeds = Json::array();
    for (const qint64 seed : draft.seedIds) {
        seeds.push_back(seed);
    }
    body["seedIds"] = std::move(seeds);
    body["customSeedIds"] = textArray(draft.customSeedIds);
    body["goalIds"] = textArray(draft.goalIds);
    body["imageNames"] = textArray(draft.imageNames);
    body["seedPartner"] = json::toStd(draft.seedPartner);
    // The permission goes out together with a partner's user id. Without one, the draft's "NOTICE"
    // default is not written, even when seedPartner holds a name.
    if (draft.seedPartnerUserId) {
        body["seedPartnerUserId"] = json::toStd(*draft.seedPartnerUserId);
        body["seedPartnerPermission"] = json::toStd(draft.seedPartnerPermission);
    }
    // The draft has no fields for these two, so they are carried over from the source map in
    // whatever JSON type they had.
    for (const char* key : {"pluginName", "pluginContent"}) {
        if (const Json* value = present(draft.source, key)) {
            body[key] = *value;
        }
    }
    return body;
}

Json practiceCommitmentBody(const PracticeCommitmentDraft& draft, qint64 now) {
    Json body = Json::object();
    body["commitmentId"] = json::toStd(draft.commitmentId);
    body["createdAt"] = createdAtOf(draft.source, now);
    body["actionId"] = optionalTextJson(draft.actionId);
    body["content"] = json::toStd(draft.content.trimmed());
    // A fixed deadline wins over the minutes. Otherwise, with now = 1,000,000 and 30 minutes, the
    // result is 1,000,000 + 1,800,000 = 2,800,000 ms. The cast makes the product 64 bits wide.
    body["deadlineAt"] = draft.deadlineAt ? *draft.deadlineAt : now + qint64(draft.minutes) * 60'000;
    return body;
}

Json practiceEntryPayload(const PracticeEntryContent& content, qint64 now) {
    // Gathers the ids of both drafted and linked actions before any commitment is written, since a
    // commitment may point to either kind.
    QSet<QString> actionTargets;
    for (const PracticeActionDraft& action : content.actions) {
        actionTargets.insert(action.actionId);
    }
    for (const Json& linked : content.linkedActions) {
        actionTargets.insert(idOf(linked, "actionId"));
    }
    Json payload = Json::object();
    payload["entryId"] = json::toStd(content.entryId);
    payload["type"] = json::toStd(practiceTypeWireText(content.type));
    payload["createdAt"] = content.createdAt;
    payload["note"] = json::toStd(content.note);
    // These three ids are left out when unset rather than written as null, unlike the optional
    // members of the action and commitment bodies.
    if (content.planId) {
        payload["planId"] = json::toStd(*content.planId);
    }
    if (content.occurrenceId) {
        payload["occurrenceId"] = json::toStd(*content.occurrenceId);
    }
    if (content.calendarAllocationId) {
        payload["calendarAllocationId"] = json::toStd(*content.calendarAllocationId);
    }
    // Other types carry no seedId at all; practiceQueuedEntry allows for its absence when it reads
    // the payload back.
    if (content.type == PracticeType::standard) {
        payload["seedId"] = content.seedId;
    }
    Json actions = Json::array();
    for (const PracticeActionDraft& action : content.actions) {
        actions.push_back(practiceActionBody(action, now));
    }
    payload["actions"] = std::move(actions);
    Json commitments = Json::array();
    for (const PracticeCommitmentDraft& commitment : content.commitments) {
        Json body = practiceCommitmentBody(commitment, now);
        // Drops a link to an action that is no longer part of the entry, but keeps the commitment.
        // With a1 drafted and a2 linked, a commitment that points to a3 goes out with actionId
        // null.
        if (commitment.actionId && !actionTargets.contains(*commitment.actionId)) {
            body["actionId"] = nullptr;
        }
        commitments.push_back(std::move(body));
    }
    payload["commitments"] = std::move(commitments);
    // Linked records already exist on their own, so the payload names them by id; their full
    // objects go into the projection.
    Json actionIds = Json::array();
    for (const Json& linked : content.linkedActions) {
        actionIds.push_back(json::toStd(idOf(linked, "actionId")));
    }
    payload["actionIds"] = std::move(actionIds);
    Json commitmentIds = Json::array();
    for (const Json& linked : content.linkedCommitments) {
        commitmentIds.push_back(json::toStd(idOf(linked, "commitmentId")));
    }
    payload["commitmentIds"] = std::move(commitmentIds);
    return payload;
}

// `payload` must come from practiceEntryPayload for the same `content`: both lists are read
// without a check for their presence, and the drafts are matched to the payload's actions by
// position.
Json practiceEntryProjection(const Json& payload, const PracticeEntryContent& content,
                             const PracticeProjectionSource& source) {
    Json projection = payload;
    projection["status"] = "ACTIVE";
    projection["version"] = 0;
    // Without a calendar allocation the key isn't added. With one, the occurrence at hand comes
    // first, then the one kept in the earlier local projection, then null.
    if (content.calendarAllocationId) {
        if (source.occurrence) {
            projection["calendarOccurrence"] = source.occurrence->json();
        } else if (const Json* kept = source.localProjection ? present(*source.localProjection, "calendarOccurrence")
                                                             : nullptr) {
            projection["calendarOccurrence"] = *kept;
        } else {
            projection["calendarOccurrence"] = nullptr;
        }
    }
    if (source.seedCycle) {
        projection["standardMode"] = "SEED_CYCLE";
        projection["plannedSeedId"] = content.seedId;
        // The plan's round root comes first; the earlier local projection fills in when there is
        // no plan or the plan has none.
        std::optional<QString> roundRootId = source.plan ? source.plan->roundRootId() : std::nullopt;
        if (!roundRootId && source.localProjection) {
            roundRootId = textForm(*source.localProjection, "roundRootId");
        }
        projection["roundRootId"] = optionalTextJson(roundRootId);
        // Searched from the most specific source to the least: the occurrence, then the plan, then
        // the earlier local projection. If none has a number, null is written, so the key is still
        // there.
        std::optional<qint64> roundNo = source.occurrence ? optionalInteger(source.occurrence->json(), "roundNo")
                                                          : std::nullopt;
        if (!roundNo && source.plan) {
            roundNo = source.plan->roundNo();
        }
        if (!roundNo && source.localProjection) {
            roundNo = optionalInteger(*source.localProjection, "roundNo");
        }
        projection["roundNo"] = roundNo ? Json(*roundNo) : Json();
    }
    const std::optional<QString> itemVersionId = itemField(source, "itemVersionId", "itemVersionId");
    // The version id decides whether there is an item. One without a name gets the name "", while
    // a name without a version id gives a null item.
    if (itemVersionId) {
        projection["item"] = {{"itemVersionId", json::toStd(*itemVersionId)},
                              {"name", json::toStd(itemField(source, "itemName", "name").value_or(QString()))}};
    } else {
        projection["item"] = nullptr;
    }
    // Shared by the actions and commitments below, new and linked alike; it is null when the entry
    // has no item.
    const Json itemVersion = optionalTextJson(itemVersionId);
    const std::string entryId = json::toStd(content.entryId);
    const std::string userId = json::toStd(source.userId);

    Json actions = Json::array();
    const Json& payloadActions = payload["actions"];
    for (std::size_t i = 0; i < payloadActions.size(); ++i) {
        // A copy, so that the members added for display stay out of the payload.
        Json action = payloadActions[i];
        action["userId"] = userId;
        action["timestamp"] = action["createdAt"];
        action["practiceEntryId"] = entryId;
        action["itemVersionId"] = itemVersion;
        // practiceEntryPayload writes one action per draft in the same order, so index i names the
        // same action in both lists. The bound check gives an empty list to an action beyond the
        // drafts.
        action["localImagePaths"] = textArray(i < content.actions.size() ? content.actions[i].localImagePaths
                                                                         : QStringList());
        actions.push_back(std::move(action));
    }
    // Copied by value because `content` is const. A linked action keeps its own userId and
    // timestamp and is just tied to this entry and item version.
    for (Json action : content.linkedActions) {
        action["practiceEntryId"] = entryId;
        action["itemVersionId"] = itemVersion;
        actions.push_back(std::move(action));
    }
    // Replaces the list copied from the payload, which lacks the linked actions and the display
    // members.
    projection["actions"] = std::move(actions);

    Json commitments = Json::array();
    for (Json commitment : payload["commitments"]) {
        commitment["userId"] = userId;
        commitment["timestamp"] = commitment["createdAt"];
        commitment["deadline"] = commitment["deadlineAt"];
        // Set on the commitments new in this payload; the linked ones below keep the status they
        // came with.
        commitment["status"] = "PENDING";
        commitment["practiceEntryId"] = entryId;
        commitment["itemVersionId"] = itemVersion;
        commitments.push_back(std::move(commitment));
    }
    for (Json commitment : content.linkedCommitments) {
        commitment["practiceEntryId"] = entryId;
        commitment["itemVersionId"] = itemVersion;
        commitments.push_back(std::move(commitment));
    }
    projection["commitments"] = std::move(commitments);
    return projection;
}

// Collects the ids of records that exist outside this entry: goals the drafted actions name, and
// linked actions and commitments. The drafts' own ids are not included, as the payload itself
// carries those records. Repeated ids are kept.
QStringList practiceEntryDependencyIds(const PracticeEntryContent& content) {
    QStringList ids;
    for (const PracticeActionDraft& action : content.actions) {
        ids += action.goalIds;
    }
    for (const Json& linked : content.linkedActions) {
        ids.push_back(idOf(linked, "actionId"));
    }
    for (const Json& linked : content.linkedCommitments) {
        ids.push_back(idOf(linked, "commitmentId"));
    }
    return ids;
}

// The paths follow the order of the drafts and, within each, of its images; a path used twice
// appears twice.
QStringList practiceEntryAttachments(const PracticeEntryContent& content) {
    QStringList paths;
    for (const PracticeActionDraft& action : content.actions) {
        paths += action.localImagePaths;
    }
    return paths;
}

// Rebuilds the editable content from a stored payload and projection. Drafts come from the
// payload, so they hold what would be sent; the projection fills in what the payload lacks.
PracticeQueuedEntry practiceQueuedEntry(const Json& payload, const Json& projection) {
    PracticeQueuedEntry queued;
    queued.note = textForm(payload, "note").value_or(QString());
    if (const Json* seed = present(payload, "seedId"); seed != nullptr && seed->is_number_integer()) {
        queued.seedId = seed->get<qint64>();
    }
    // Checked up front so that a projection without these lists fails with the format error,
    // instead of yielding an entry that has silently lost its linked records and image paths.
    for (const char* key : {"actions", "commitments"}) {
        const Json* list = present(projection, key);
        if (list == nullptr || !list->is_array()) {
            throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
        }
    }
    const std::vector<Json> shownActions = objectsUnder(projection, "actions");
    const std::vector<Json> shownCommitments = objectsUnder(projection, "commitments");
    // The payload's actions have no local image paths, so each is matched by actionId with the
    // projection's actions. The first match that has the paths wins; without one the list is
    // empty.
    for (Json action : objectsUnder(payload, "actions")) {
        const std::optional<QString> id = textForm(action, "actionId");
        Json paths = Json::array();
        for (const Json& shown : shownActions) {
            if (textForm(shown, "actionId") == id && present(shown, "localImagePaths") != nullptr) {
                paths = shown["localImagePaths"];
                break;
            }
        }
        // Has to be in place before fromSource runs, since that reads the paths from the map it is
        // given.
        action["localImagePaths"] = std::move(paths);
        queued.actions.push_back(PracticeActionDraft::fromSource(std::move(action)));
    }
    for (Json commitment : objectsUnder(payload, "commitments")) {
        queued.commitments.push_back(PracticeCommitmentDraft::fromSource(std::move(commitment)));
    }
    // The payload's ids tell which of the shown actions are linked, as the projection mixes them
    // with the drafted ones. The result follows the projection's order.
    const QStringList linkedActionIds = textsUnder(payload, "actionIds");
    for (const Json& shown : shownActions) {
        if (linkedActionIds.contains(textForm(shown, "actionId").value_or(QString()))) {
            queued.linkedActions.push_back(shown);
        }
    }
    const QStringList linkedCommitmentIds = textsUnder(payload, "commitmentIds");
    for (const Json& shown : shownCommitments) {
        if (linkedCommitmentIds.contains(textForm(shown, "commitmentId").value_or(QString()))) {
            queued.linkedCommitments.push_back(shown);
        }
    }
    return queued;
}

// Takes just the four record lists from the payload; entry members such as the note or type stay
// out. A list the payload lacks is written as [], so the body always has all four.
Json practiceAppendBody(const QString& requestId, const Json& payload) {
    Json body = Json::object();
    body["requestId"] = json::toStd(requestId);
    for (const char* key : {"actions", "commitments", "actionIds", "commitmentIds"}) {
        body[key] = payload.contains(key) ? payload[key] : Json::array();
    }
    return body;
}

}  // namespace verdane
