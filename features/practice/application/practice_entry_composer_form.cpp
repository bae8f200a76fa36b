/*
 * Builds the composer's form from what it was opened with, applies edits to its cards and links,
 * and turns it into the content to save. practiceComposerStart settles the seed and the shared
 * goals first, because the blank cards it then adds copy both out of the form. The editing
 * functions change the form in place and find cards by id. practiceHasActionInput is the shared
 * test for a filled card: readiness, the search for an incomplete card and the saved content rely
 * on it, so an untouched card neither blocks a save nor ends up in one.
 */
#include "features/practice/application/practice_entry_composer_form.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api.h"

#include <QSet>

#include <algorithm>

namespace verdane {

namespace {

// Treats a missing key, a JSON null and a non-object alike, so the readers below need a single
// null check. The result points into `object` and is valid only while that object lives unchanged.
const Json* composerField(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || object[key].is_null()) {
        return nullptr;
    }
    return &object[key];
}

// Accepts whole JSON numbers only: 3 is read, while 3.0 or "3" counts as absent.
std::optional<qint64> composerInteger(const Json& object, const char* key) {
    const Json* value = composerField(object, key);
    if (value && value->is_number_integer()) {
        return value->get<qint64>();
    }
    return std::nullopt;
}

// An empty string is still a value here; callers that fall back on nullopt will not do so for "".
std::optional<QString> composerText(const Json& object, const char* key) {
    const Json* value = composerField(object, key);
    if (value && value->is_string()) {
        return json::toQt(value->get<std::string>());
    }
    return std::nullopt;
}

// The records under `key`: none when missing, else a list of objects (DataFormatException otherwise).
std::vector<Json> composerRecords(const Json& object, const char* key) {
    const Json* value = composerField(object, key);
    return value ? objectList(*value) : std::vector<Json>{};
}

// More lenient than composerRecords: a value that is not a list gives an empty list, and items
// that are not text are skipped instead of throwing.
QStringList composerTextList(const Json& object, const char* key) {
    QStringList texts;
    if (const Json* value = composerField(object, key); value && value->is_array()) {
        for (const Json& item : *value) {
            if (item.is_string()) {
                texts.push_back(json::toQt(item.get<std::string>()));
            }
        }
    }
    return texts;
}

Json composerTextArray(const QStringList& texts) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json array = Json::array();
    for (const QString& text : texts) {
        array.push_back(json::toStd(text));
    }
    return array;
}

const Json* composerItem(const std::optional<Json>& projection) {
    if (!projection) {
        return nullptr;
    }
    const Json* item = composerField(*projection, "item");
    return item && item->is_object() ? item : nullptr;
}

}  // namespace

std::optional<Json> PracticeComposerOpening::localProjection() const {
    if (!local) {
        return std::nullopt;
    }
    return local->projection();
}

// The plan is asked first, so the local projection, which can throw, is read only when the plan
// does not settle the question.
bool PracticeComposerOpening::seedCycle() const {
    // A missing or non-text standardMode compares unequal and so counts as no seed cycle.
    const auto seedCycleMode = [](const Json& object) { return composerText(object, "standardMode") == "SEED_CYCLE"; };
    if (plan && plan->standardMode() == QStringLiteral("SEED_CYCLE")) {
        return true;
    }
    if (const std::optional<Json> projection = localProjection(); projection && seedCycleMode(*projection)) {
        return true;
    }
    return appendTo && seedCycleMode(*appendTo);
}

std::optional<QString> PracticeComposerOpening::itemVersionId() const {
    if (occurrence) {
        if (std::optional<QString> id = composerText(occurrence->json(), "itemVersionId")) {
            return id;
        }
    }
    if (const Json* item = composerItem(localProjection())) {
        return composerText(*item, "itemVersionId");
    }
    return std::nullopt;
}

std::optional<QString> PracticeComposerOpening::itemName() const {
    if (occurrence) {
        if (std::optional<QString> name = composerText(occurrence->json(), "itemName")) {
            return name;
        }
    }
    if (const Json* item = composerItem(localProjection())) {
        return composerText(*item, "name");
    }
    return std::nullopt;
}

qint64 practiceOpeningTime(const PracticeOccurrence& occurrence) {
    // An explicit opensAt is used as it stands, without the lead. Otherwise a scheduledAt of 1 000
    // 000 gives 100 000.
    if (const std::optional<qint64> opensAt = occurrence.opensAt()) {
        return *opensAt;
    }
    return occurrence.scheduledAt().value_or(0) - practiceOpeningLeadMs;
}

// Gives the first card with this id, or nullptr. The pointer goes into the `actions` vector, so
// adding or removing a card can invalidate it.
PracticeComposerAction* PracticeComposerForm::action(const QString& actionId) {
    for (PracticeComposerAction& card : actions) {
        if (card.actionId == actionId) {
            return &card;
        }
    }
    return nullptr;
}

const PracticeComposerAction* PracticeComposerForm::action(const QString& actionId) const {
    // Shares the search with the overload above. Casting const away is acceptable because that
    // overload only looks and changes nothing; it has to stay that way.
    return const_cast<PracticeComposerForm*>(this)->action(actionId);
}

// The same contract as action(): nullptr for an unknown id, and a pointer that must not be kept
// across changes to `commitments`.
PracticeCommitmentDraft* PracticeComposerForm::commitment(const QString& commitmentId) {
    for (PracticeCommitmentDraft& card : commitments) {
        if (card.commitmentId == commitmentId) {
            return &card;
        }
    }
    return nullptr;
}

const PracticeCommitmentDraft* PracticeComposerForm::commitment(const QString& commitmentId) const {
    return const_cast<PracticeComposerForm*>(this)->commitment(commitmentId);
}

// A missing id and one that is not text both come back as an empty string, so callers test for
// emptiness.
QString practiceLinkedRecordId(const Json& record, const char* key) { return composerText(record, key).value_or(QString()); }

PracticeComposerForm practiceComposerStart(const PracticeComposerOpening& opening, const PracticeIdMaker& newId) {
    PracticeComposerForm form;
    // An edited queued entry keeps its record id, so the save concerns the same entry. Otherwise
    // the first id drawn from newId becomes the entry's, ahead of those for the cards.
    form.entryId = opening.local ? opening.local->recordId : newId();

    const std::optional<Json> projection = opening.localProjection();
    std::optional<qint64> seed;
    // The seed comes from the first source that has one: the appended entry, the local projection,
    // the occurrence, the plan, and finally 1. With an appended entry that has no plannedSeedId
    // but a seedId of 4, and a plan whose seed is 2, the form gets 4.
    if (opening.appendTo) {
        seed = composerInteger(*opening.appendTo, "plannedSeedId");
        if (!seed) {
            seed = composerInteger(*opening.appendTo, "seedId");
        }
    }
    if (!seed && projection) {
        seed = composerInteger(*projection, "plannedSeedId");
    }
    if (!seed && opening.occurrence) {
        seed = opening.occurrence->seedId();
    }
    if (!seed && opening.plan) {
        seed = opening.plan->seedId();
    }
    form.seedId = seed.value_or(1);

    QStringList goals;
    // The plan's goal is a default for new entries. An edit or an append takes its goals from the
    // actions already recorded, so a goal left out there is not brought back by the plan.
    if (opening.newEntry() && opening.plan) {
        if (const std::optional<QString> goal = opening.plan->goalId()) {
            goals.push_back(*goal);
        }
    }
    std::optional<Json> payload;
    if (opening.local) {
        payload = opening.local->payload();
    }
    // The queued payload takes precedence over the appended entry. composerRecords throws when
    // "actions" is present but is not a list of objects, which stops the opening before a form is
    // returned.
    const std::vector<Json> goalSources = payload ? composerRecords(*payload, "actions")
                                                  : (opening.appendTo ? composerRecords(*opening.appendTo, "actions")
                                                                      : std::vector<Json>{});
    for (const Json& action : goalSources) {
        goals += composerTextList(action, "goalIds");
    }
    // Goals of several actions are merged in order of first appearance: [a, b] and [b, c] become
    // [a, b, c].
    goals.removeDuplicates();
    form.goalIds = goals;

    // Appending takes this branch too, since it has no queued payload: the new records start on
    // blank cards while the synced ones stay out of the form.
    if (!payload) {
        practiceAddAction(form, opening.type, QStringLiteral("POSITIVE"), newId);
        practiceAddAction(form, opening.type, QStringLiteral("NEGATIVE"), newId);
        // back() is the NEGATIVE card added just before, so the first commitment is tied to that
        // one. Changing the order of these calls would tie it to another card.
        practiceAddCommitment(form, newId, form.actions.back().actionId);
    } else {
        // Dereferencing the projection relies on payload and projection both being taken from
        // opening.local: when one is set, so is the other.
        PracticeQueuedEntry queued = practiceQueuedEntry(*payload, *projection);
        // A seed read from the queued entry replaces the one chosen above; without one, the
        // earlier choice stands.
        if (queued.seedId) {
            form.seedId = *queued.seedId;
        }
        form.note = std::move(queued.note);
        form.actions = std::move(queued.actions);
        form.commitments = std::move(queued.commitments);
        form.linkedActions = std::move(queued.linkedActions);
        form.linkedCommitments = std::move(queued.linkedCommitments);
    }
    // Goals are shared by the whole entry, so queued cards lose their separate lists: cards
    // holding [a] and [b] both end up with [a, b].
    for (PracticeComposerAction& action : form.actions) {
        action.goalIds = form.goalIds;
    }
    return form;
}

// Linked records have no part in this, so a form that holds nothing but links gives nullopt.
std::optional<QString> practiceFirstSectionId(const PracticeComposerForm& form) {
    if (!form.actions.empty()) {
        return form.actions.front().actionId;
    }
    if (!form.commitments.empty()) {
        return form.commitments.front().commitmentId;
    }
    return std::nullopt;
}

QString practiceAddAction(PracticeComposerForm& form, PracticeType practiceType, const QString& type,
                          const PracticeIdMaker& newId) {
    const QString id = newId();
    Json seeds = Json::array();
    // A standard card without a seed would be reported by practiceNeedsDetails once it has input,
    // so the form's seed is filled in here. Other practice types start with an empty list.
    if (practiceType == PracticeType::standard) {
        seeds.push_back(form.seedId);
    }
    Json source{{"actionId", json::toStd(id)},
                {"type", json::toStd(type)},
                {"seedIds", std::move(seeds)},
                {"goalIds", composerTextArray(form.goalIds)}};
    // The card is built from JSON through fromSource, so fields that are not set here get whatever
    // defaults that function gives them.
    form.actions.push_back(PracticeActionDraft::fromSource(std::move(source)));
    return id;
}

QString practiceAddCommitment(PracticeComposerForm& form, const PracticeIdMaker& newId,
                              std::optional<QString> actionId) {
    const QString id = newId();
    Json source{{"commitmentId", json::toStd(id)}};
    // The key is left out, not set to null, for an independent commitment. The id is not checked
    // against the form's cards; that is up to the caller.
    if (actionId) {
        source["actionId"] = json::toStd(*actionId);
    }
    form.commitments.push_back(PracticeCommitmentDraft::fromSource(std::move(source)));
    return id;
}

void practiceRemoveAction(PracticeComposerForm& form, const QString& actionId) {
    std::erase_if(form.actions, [&](const PracticeComposerAction& card) { return card.actionId == actionId; });
    // Without this pass a commitment would keep pointing to a card that is no longer in the form.
    // Its content and deadline are left as they are.
    for (PracticeCommitmentDraft& commitment : form.commitments) {
        if (commitment.actionId == actionId) {
            commitment.actionId.reset();
        }
    }
}

void practiceRemoveCommitment(PracticeComposerForm& form, const QString& commitmentId) {
    std::erase_if(form.commitments,
                  [&](const PracticeCommitmentDraft& card) { return card.commitmentId == commitmentId; });
}

// The list replaces what the cards had, it is not merged. Keeping the form's own copy in step
// matters because practiceAddAction gives new cards the goals from there.
void practiceSetGoals(PracticeComposerForm& form, const QStringList& goalIds) {
    form.goalIds = goalIds;
    for (PracticeComposerAction& action : form.actions) {
        action.goalIds = goalIds;
    }
}

void practiceLinkRecord(PracticeComposerForm& form, const QString& kind, Json record) {
    // Anything other than "actions" lands among the commitments, so the caller must pass the kind
    // exactly.
    std::vector<Json>& links = kind == QLatin1String("actions") ? form.linkedActions : form.linkedCommitments;
    // The limit is counted per list: with 100 linked actions a further action is dropped without a
    // signal, while a commitment can still be linked.
    if (int(links.size()) >= practiceComposerCardLimit) {
        return;
    }
    links.push_back(std::move(record));
}

// Compares the whole JSON value and not the id, so a record with the same id but different content
// stays linked.
void practiceUnlinkRecord(PracticeComposerForm& form, const Json& record) {
    std::erase(form.linkedActions, record);
    std::erase(form.linkedCommitments, record);
}

// Type, seeds, goals and rank do not count, because a fresh card has some of them before the user
// has typed a word. Text made of spaces does not count either, while a single image is enough.
bool practiceHasActionInput(const PracticeComposerAction& action) {
    const PracticeActionDraft& draft = action;
    return !draft.title.trimmed().isEmpty() || !draft.description.trimmed().isEmpty() ||
           !draft.seedPartner.trimmed().isEmpty() || !draft.imageNames.isEmpty() ||
           !draft.localImagePaths.isEmpty() || !action.pickedImages.isEmpty();
}

bool practiceNeedsDetails(const PracticeComposerAction& action, PracticeType practiceType) {
    const QString& type = action.type;
    if (type != QLatin1String("POSITIVE") && type != QLatin1String("NEGATIVE")) {
        return true;
    }
    // A seed is demanded of standard practice alone; a custom card with a valid type passes
    // without one.
    return practiceType == PracticeType::standard && action.seedIds.empty();
}

bool practiceHasEntries(const PracticeComposerForm& form) {
    const bool actionInput = std::any_of(form.actions.begin(), form.actions.end(), practiceHasActionInput);
    const bool commitmentContent =
        std::any_of(form.commitments.begin(), form.commitments.end(),
                    [](const PracticeCommitmentDraft& card) { return !card.content.trimmed().isEmpty(); });
    // A link is enough on its own, so an entry can be saved with all its cards left blank.
    return actionInput || commitmentContent || !form.linkedActions.empty() || !form.linkedCommitments.empty();
}

bool practiceComposerReady(const PracticeComposerForm& form, PracticeType practiceType, bool appendPending) {
    // With appendPending set, neither content nor missing details are looked at.
    if (appendPending) {
        return true;
    }
    return practiceHasEntries(form) && !practiceMissingTarget(form, practiceType);
}

std::optional<QString> practiceMissingTarget(const PracticeComposerForm& form, PracticeType practiceType) {
    // Cards without input are skipped, so the untouched NEGATIVE card of a new form does not hold
    // up the save. A card with the description "x" and the title "  " is returned, as trimming
    // leaves no title.
    for (const PracticeComposerAction& action : form.actions) {
        if (practiceHasActionInput(action) &&
            (action.title.trimmed().isEmpty() || practiceNeedsDetails(action, practiceType))) {
            return action.actionId;
        }
    }
    return std::nullopt;
}

// Two snapshots are equal when the listed values and their order are equal, so moving a card
// counts as a change. A field added to a card has to be added here as well, or edits to it go
// unnoticed. The entry id and the form's seed are not part of it.
QString practiceContentSnapshot(const PracticeComposerForm& form) {
    Json actions = Json::array();
    for (const PracticeComposerAction& action : form.actions) {
        const PracticeActionDraft& draft = action;
        Json seeds = Json::array();
        for (const qint64 seed : draft.seedIds) {
            seeds.push_back(seed);
        }
        actions.push_back(Json{{"id", json::toStd(draft.actionId)},
                               {"type", json::toStd(draft.type)},
                               {"title", json::toStd(draft.title)},
                               {"description", json::toStd(draft.description)},
                               {"partner", json::toStd(draft.seedPartner)},
                               {"partnerId", draft.seedPartnerUserId ? Json(json::toStd(*draft.seedPartnerUserId)) : Json()},
                               {"partnerPermission", json::toStd(draft.seedPartnerPermission)},
                               {"seedIds", std::move(seeds)},
                               {"customSeedIds", composerTextArray(draft.customSeedIds)},
                               {"goalIds", composerTextArray(draft.goalIds)},
                               {"rank", draft.actionRank ? Json(*draft.actionRank) : Json()},
                               {"paths", composerTextArray(draft.localImagePaths)},
                               {"imageNames", composerTextArray(draft.imageNames)},
                               {"images", composerTextArray(action.pickedImages)}});
    }
    Json commitments = Json::array();
    for (const PracticeCommitmentDraft& draft : form.commitments) {
        commitments.push_back(Json{{"id", json::toStd(draft.commitmentId)},
                                   {"content", json::toStd(draft.content)},
                                   {"actionId", draft.actionId ? Json(json::toStd(*draft.actionId)) : Json()},
                                   {"minutes", draft.minutes},
                                   {"deadlineAt", draft.deadlineAt ? Json(*draft.deadlineAt) : Json()}});
    }
    // Both kinds of links share one array, actions first, so adding or removing either kind alters
    // the text.
    Json references = Json::array();
    for (const Json& record : form.linkedActions) {
        references.push_back(record);
    }
    for (const Json& record : form.linkedCommitments) {
        references.push_back(record);
    }
    return json::dump(Json{{"note", json::toStd(form.note)},
                           {"goalIds", composerTextArray(form.goalIds)},
                           {"actions", std::move(actions)},
                           {"commitments", std::move(commitments)},
                           {"references", std::move(references)}});
}

PracticeEntryContent practiceEntryContentOf(const PracticeComposerForm& form, const PracticeComposerOpening& opening,
                                            qint64 now) {
    PracticeEntryContent content;
    content.entryId = form.entryId;
    content.type = opening.type;
    // A queued entry keeps its first creation time however often it is edited; `now` applies to
    // entries that were not queued before.
    content.createdAt = opening.local ? opening.local->createdAtMs : now;
    content.note = form.note;
    std::optional<Json> payload;
    if (opening.local) {
        payload = opening.local->payload();
    }
    // Prefers the id stored in the queued payload to the one from the opening. This keeps an
    // edited entry tied to its plan and occurrence even when it was opened without them.
    const auto known = [&](const char* key, std::optional<QString> fallback) -> std::optional<QString> {
        if (payload) {
            if (std::optional<QString> value = composerText(*payload, key)) {
                return value;
            }
        }
        return fallback;
    };
    content.planId = known("planId", opening.plan ? std::optional(opening.plan->id()) : std::nullopt);
    content.occurrenceId =
        known("occurrenceId", opening.occurrence ? std::optional(opening.occurrence->id()) : std::nullopt);
    content.calendarAllocationId = known(
        "calendarAllocationId",
        opening.occurrence ? composerText(opening.occurrence->json(), "calendarAllocationId") : std::nullopt);
    content.seedId = form.seedId;
    // Drops blank cards by the same tests as practiceHasEntries, so a form that passed that check
    // leaves at least one card, commitment or link here. The order of the cards is kept.
    for (const PracticeComposerAction& action : form.actions) {
        if (practiceHasActionInput(action)) {
            content.actions.push_back(action);
        }
    }
    for (const PracticeCommitmentDraft& commitment : form.commitments) {
        if (!commitment.content.trimmed().isEmpty()) {
            content.commitments.push_back(commitment);
        }
    }
    content.linkedActions = form.linkedActions;
    content.linkedCommitments = form.linkedCommitments;
    return content;
}

}  // namespace verdane
