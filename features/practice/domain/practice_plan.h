#pragma once
// Practice plans and their occurrences as the service sends them. Each model
// keeps the service's JSON object unchanged (keys the client does not know
// survive the local cache) and reads its keys on every call: numbers are
// truncated to integers, a missing or mistyped required key throws TypeError,
// optional keys give none.
#include "core/json/json.h"
#include "features/practice/domain/practice_type.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

// One planned occurrence: a step of a plan, a scheduled time of a legacy plan,
// or a calendar slot seen as an occurrence.
class PracticeOccurrence {
public:
    explicit PracticeOccurrence(Json json);

    const Json& json() const { return *json_; }

    // occurrenceId, else stepId (required text).
    QString id() const;
    QString planId() const;
    std::optional<qint64> stepNo() const;
    std::optional<qint64> seedId() const;
    std::optional<qint64> scheduledAt() const;
    std::optional<qint64> opensAt() const;
    std::optional<QString> completedEntryId() const;

private:
    std::shared_ptr<const Json> json_;
};

class PracticePlan {
public:
    explicit PracticePlan(Json json);

    const Json& json() const { return *json_; }
    // The same object for copies of one plan: family keys compare plans by it.
    const void* identity() const { return json_.get(); }

    QString id() const;
    PracticeType type() const;
    // "DRAFT", "ACTIVE", "COMPLETED" or "CANCELED".
    QString status() const;
    bool active() const;
    // None unless standard; a standard plan without the key is "LEGACY_CONTINUOUS".
    std::optional<QString> standardMode() const;
    bool isSeedCycle() const;
    bool isLegacyContinuous() const;
    // Custom and seed-cycle plans carry all their occurrences in `steps`.
    bool hasFrozenOccurrences() const;
    qint64 version() const;
    std::vector<qint64> scheduledAt() const;
    std::vector<Json> slots() const;
    // Each step merged with what it inherits from the plan; built anew on every call.
    std::vector<PracticeOccurrence> steps() const;
    std::optional<qint64> seedId() const;
    std::optional<qint64> roundNo() const;
    std::optional<QString> roundRootId() const;
    std::optional<QString> previousPlanId() const;
    std::optional<QString> nextPlanId() const;
    bool autoContinue() const;
    std::optional<bool> allItemsCompleted() const;
    bool executionEnded() const;
    std::optional<QString> configurationVersionId() const;
    std::optional<QString> goalId() const;

    // Same number of slots, and each given slot equals one of ours by slotId, scheduledAt and seedId.
    bool matchesSlots(const std::vector<Json>& other) const;

private:
    std::shared_ptr<const Json> json_;
};

// PracticePlan's type and standardMode read straight from a plan object, for
// readers that walk many plans without keeping a copy of each.
PracticeType practicePlanType(const Json& plan);
std::optional<QString> practicePlanStandardMode(const Json& plan);

// The object of the execution-status read.
struct PracticeExecutionStatus {
    std::optional<QString> activePlanId;
    QStringList activePlanIds;
    bool hasConflict = false;

    static PracticeExecutionStatus fromJson(const Json& json);
};

}  // namespace verdane
