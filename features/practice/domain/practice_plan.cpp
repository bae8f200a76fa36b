/*
 * Wraps the JSON of plans and occurrences in read-only models whose getters read the fields at
 * each call. Construction checks only that the value is an object, so a missing or mistyped field
 * shows up as an exception from the getter that needs it. A plan derives further answers from its
 * type, status and standard mode, and builds its occurrences by merging plan fields into its
 * steps. The execution status works the other way round: it is read once, and its required fields
 * are checked then.
 */
#include "features/practice/domain/practice_plan.h"

#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_json_fields.h"

namespace verdane {

using namespace practice_json;

namespace {

// Kept as const behind a shared pointer, so holders of the pointer can share one object without
// one changing it for another.
std::shared_ptr<const Json> keptObject(Json json) {
    if (!json.is_object()) {
        throw TypeError(QStringLiteral("A practice model needs a JSON object"));
    }
    return std::make_shared<const Json>(std::move(json));
}

// The raw value of a key, none when absent (null is a value here).
std::optional<Json> rawValue(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : std::optional<Json>(*found);
}

// Turns an absent key into JSON null, which lets steps() write its keys whether or not the plan
// has them.
Json valueOrNull(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? Json() : *found;
}

}  // namespace

PracticeOccurrence::PracticeOccurrence(Json json) : json_(keptObject(std::move(json))) {}

// A null occurrenceId counts as missing and falls back to stepId; with neither there, the read
// throws.
QString PracticeOccurrence::id() const {
    if (present(*json_, "occurrenceId") != nullptr) {
        return requiredText(*json_, "occurrenceId");
    }
    return requiredText(*json_, "stepId");
}

QString PracticeOccurrence::planId() const { return requiredText(*json_, "planId"); }
std::optional<qint64> PracticeOccurrence::stepNo() const { return optionalInteger(*json_, "stepNo"); }
std::optional<qint64> PracticeOccurrence::seedId() const { return optionalInteger(*json_, "seedId"); }
std::optional<qint64> PracticeOccurrence::scheduledAt() const { return optionalInteger(*json_, "scheduledAt"); }
std::optional<qint64> PracticeOccurrence::opensAt() const { return optionalInteger(*json_, "opensAt"); }
std::optional<QString> PracticeOccurrence::completedEntryId() const {
    return optionalText(*json_, "completedEntryId");
}

PracticePlan::PracticePlan(Json json) : json_(keptObject(std::move(json))) {}

QString PracticePlan::id() const { return requiredText(*json_, "planId"); }
PracticeType PracticePlan::type() const { return practicePlanType(*json_); }
QString PracticePlan::status() const { return requiredText(*json_, "status"); }
// The comparison is exact and case-sensitive, and a plan without a status throws instead of
// counting as inactive.
bool PracticePlan::active() const { return status() == QLatin1String("ACTIVE"); }

std::optional<QString> PracticePlan::standardMode() const { return practicePlanStandardMode(*json_); }

PracticeType practicePlanType(const Json& plan) { return parsePracticeType(requiredText(plan, "type")); }

// A custom plan has no standard mode, even if the field is in its JSON. A standard plan without
// the field counts as LEGACY_CONTINUOUS, so for standard plans the result is never empty.
std::optional<QString> practicePlanStandardMode(const Json& plan) {
    if (practicePlanType(plan) != PracticeType::standard) {
        return std::nullopt;
    }
    return optionalText(plan, "standardMode").value_or(QStringLiteral("LEGACY_CONTINUOUS"));
}

bool PracticePlan::isSeedCycle() const { return standardMode() == QStringLiteral("SEED_CYCLE"); }
bool PracticePlan::isLegacyContinuous() const { return standardMode() == QStringLiteral("LEGACY_CONTINUOUS"); }
// True for custom plans and for standard ones in SEED_CYCLE; a standard plan in another mode, the
// legacy default included, gives false.
bool PracticePlan::hasFrozenOccurrences() const { return type() == PracticeType::custom || isSeedCycle(); }
qint64 PracticePlan::version() const { return requiredInteger(*json_, "version"); }

std::vector<qint64> PracticePlan::scheduledAt() const {
    const Json* list = present(*json_, "scheduledAt");
    if (list == nullptr) {
        return {};
    }
    if (!list->is_array()) {
        throw TypeError(QStringLiteral("Practice field scheduledAt is not a list"));
    }
    std::vector<qint64> times;
    times.reserve(list->size());
    for (const Json& element : *list) {
        // Each time goes through integerOf, so fractions are cut off and a null or text element
        // throws instead of being dropped.
        times.push_back(integerOf(element, "scheduledAt"));
    }
    return times;
}

std::vector<Json> PracticePlan::slots() const { return objectsUnder(*json_, "slots"); }

// Each step becomes an occurrence that can be used without its plan. The order of the writes
// decides who wins: plan values first as defaults, then the step's own keys, then the two ids. A
// step with only stepId "s1" in plan "p1" gets planId "p1", occurrenceId "s1" and the plan's round
// fields.
std::vector<PracticeOccurrence> PracticePlan::steps() const {
    const std::vector<Json> stepObjects = objectsUnder(*json_, "steps");
    std::vector<PracticeOccurrence> occurrences;
    occurrences.reserve(stepObjects.size());
    const std::optional<QString> mode = standardMode();
    const Json planId = valueOrNull(*json_, "planId");
    for (const Json& step : stepObjects) {
        Json merged = Json::object();
        merged["standardMode"] = mode ? Json(json::toStd(*mode)) : Json();
        merged["roundRootId"] = valueOrNull(*json_, "roundRootId");
        merged["roundNo"] = valueOrNull(*json_, "roundNo");
        merged["canceledAt"] = valueOrNull(*json_, "canceledAt");
        // The step's keys overwrite the plan's defaults, and a null counts as a value here: a step
        // with roundNo null hides the plan's round number.
        for (const auto& [key, value] : step.items()) {
            merged[key] = value;
        }
        // Written after the step's keys, so a planId inside the step can't tie the occurrence to
        // another plan.
        merged["planId"] = planId;
        // The presence check comes first because indexing a const JSON object requires the key to
        // exist.
        merged["occurrenceId"] = present(step, "occurrenceId") != nullptr ? step["occurrenceId"]
                                                                          : valueOrNull(step, "stepId");
        occurrences.emplace_back(std::move(merged));
    }
    return occurrences;
}

std::optional<qint64> PracticePlan::seedId() const { return optionalInteger(*json_, "seedId"); }
std::optional<qint64> PracticePlan::roundNo() const { return optionalInteger(*json_, "roundNo"); }
std::optional<QString> PracticePlan::roundRootId() const { return optionalText(*json_, "roundRootId"); }
std::optional<QString> PracticePlan::previousPlanId() const { return optionalText(*json_, "previousPlanId"); }
std::optional<QString> PracticePlan::nextPlanId() const { return optionalText(*json_, "nextPlanId"); }

bool PracticePlan::autoContinue() const {
    const Json* value = present(*json_, "autoContinue");
    // More lenient than optionalBool: a value of another type reads as false and doesn't throw.
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<bool> PracticePlan::allItemsCompleted() const { return optionalBool(*json_, "allItemsCompleted"); }

bool PracticePlan::executionEnded() const {
    // A stored flag wins over the status in both directions, so false keeps a COMPLETED plan from
    // counting as ended. Only when the flag is absent or null does the status decide.
    if (const std::optional<bool> ended = optionalBool(*json_, "executionEnded")) {
        return *ended;
    }
    const QString current = status();
    return current == QLatin1String("COMPLETED") || current == QLatin1String("CANCELED");
}

std::optional<QString> PracticePlan::configurationVersionId() const {
    return optionalText(*json_, "configurationVersionId");
}

// Read through textForm, so an id stored as the number 7 comes back as "7" instead of throwing.
std::optional<QString> PracticePlan::goalId() const { return textForm(*json_, "goalId"); }

bool PracticePlan::matchesSlots(const std::vector<Json>& other) const {
    const std::vector<Json> own = slots();
    // With the sizes equal, each slot of the other list must find an equal one among the plan's
    // own; the order of the lists plays no part.
    if (own.size() != other.size()) {
        return false;
    }
    const auto same = [](const Json& a, const Json& b) {
        for (const char* key : {"slotId", "scheduledAt", "seedId"}) {
            // Raw values are compared, so an absent seedId differs from a null one, and a number
            // differs from the same digits as text. Other keys of a slot don't affect the match.
            if (rawValue(a, key) != rawValue(b, key)) {
                return false;
            }
        }
        return true;
    };
    for (const Json& slot : other) {
        bool found = false;
        for (const Json& mine : own) {
            if (same(slot, mine)) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

PracticeExecutionStatus PracticeExecutionStatus::fromJson(const Json& json) {
    PracticeExecutionStatus status;
    status.activePlanId = optionalText(json, "activePlanId");
    // Checked here because textsUnder would turn a missing or null list into an empty one, and a
    // malformed answer would then look like "no active plans". An empty array is accepted.
    const Json* ids = json.is_object() && json.contains("activePlanIds") ? &json["activePlanIds"] : nullptr;
    if (ids == nullptr || !ids->is_array()) {
        throw TypeError(QStringLiteral("Practice field activePlanIds is not a list of texts"));
    }
    status.activePlanIds = textsUnder(json, "activePlanIds");
    // Required like the list above: without it the state of a conflict is unknown, so the read
    // fails instead of assuming false. activePlanId alone may be missing.
    const Json* conflict = present(json, "hasConflict");
    if (conflict == nullptr || !conflict->is_boolean()) {
        throw TypeError(QStringLiteral("Practice field hasConflict is not a bool"));
    }
    status.hasConflict = conflict->get<bool>();
    return status;
}

}  // namespace verdane
