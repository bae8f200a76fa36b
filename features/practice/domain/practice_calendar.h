#pragma once
// Read-only views over the service's practice calendar object and its slots.
// Like the plans they keep the object as it came and read keys on demand.
#include "core/json/json.h"
#include "features/practice/domain/practice_plan.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class CalendarSlot {
public:
    explicit CalendarSlot(Json json);

    const Json& json() const { return *json_; }

    // slotId.
    QString id() const;
    std::optional<QString> planId() const;
    // occurrenceId.
    std::optional<QString> taskId() const;
    std::optional<QString> allocationId() const;
    // "OPEN", "COMPLETED", "MISSED", "SHIFTED" or "CANCELED".
    QString status() const;
    qint64 opensAt() const;
    qint64 closesAt() const;
    // completedEntryId.
    std::optional<QString> entryId() const;
    std::optional<qint64> seedId() const;
    std::optional<QString> itemVersionId() const;
    // itemName when it is a text.
    std::optional<QString> itemName() const;

    bool completed() const;
    bool assigned() const;
    bool hasLearning() const;
    // The slot as an occurrence: calendarAllocationId set and the status as an occurrence's.
    PracticeOccurrence occurrence() const;

    bool canRecord(qint64 now) const;
    bool missed(qint64 now) const;

private:
    friend class PracticeCalendar;
    // A slot inside a calendar's object, which it keeps alive.
    explicit CalendarSlot(std::shared_ptr<const Json> json) : json_(std::move(json)) {}

    std::shared_ptr<const Json> json_;
};

class PracticeCalendar {
public:
    // An empty calendar object: not enabled, no slots, no plans.
    PracticeCalendar() : PracticeCalendar(Json::object()) {}
    explicit PracticeCalendar(Json json);

    const Json& json() const { return *json_; }

    bool enabled() const;
    bool available() const;
    qint64 version() const;
    std::optional<Json> definition() const;
    std::vector<CalendarSlot> slots() const;
    std::vector<PracticePlan> plans() const;
    std::vector<PracticePlan> activePlans() const;
    QStringList legacyActivePlanIds() const;

private:
    std::shared_ptr<const Json> json_;
};

// Why a calendar definition {earlyMinutes, lastWindowMinutes, plans, times}
// is refused, the first failing check deciding: "window", "empty", "invalid",
// "duplicate", "unassigned" or "group"; none when it is acceptable. A `plans`
// or `times` that is not a list of objects throws the data format error.
std::optional<QString> validateCalendarDefinition(const Json& definition);

}  // namespace verdane
