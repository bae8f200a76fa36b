#pragma once
// One practice reminder to show at one moment, and the pure rule that turns
// the active practice plans (as the reminder controller prepared them) into
// the time-ordered list of reminders: steps of custom and seed-cycle plans
// and calendar occurrences, daily templates or single occurrences of legacy
// daily plans, and the occurrences of other legacy plans.
#include "core/json/json.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace verdane {

struct PracticeReminderInputs {
    // The body text for a name: "Time to record “name”" in English.
    std::function<QString(const QString& name)> bodyTemplate;
    // Item version id → item name.
    std::map<QString, QString> itemNames;
    qint64 now = 0;
    // The plans' JSON maps; legacy plans carry "reminderOccurrences" and "reminderThrough".
    std::vector<Json> plans;
    // Seed number 1 to 10 → its localized name.
    std::map<qint64, QString> seedNames;
    // The localized name of the standard practice.
    QString practiceName;
    QString userId;
    // Occurrence ids whose reminders are left out (entries waiting offline as
    // done); null stands for the reminders without one, the daily templates.
    std::vector<Json> leftOut;
};

struct PracticeReminder {
    QString key;
    QString title;
    QString body;
    qint64 at = 0;
    bool daily = false;
    // From a finite window of dated occurrences: later ones need a later refresh.
    bool windowed = false;
    // The payload as compact JSON text of an object (UTF-8): what the schedule keeps and a click hands back.
    std::string payload = "{}";

    // Sorted by `at`. A required value that is missing or mistyped throws.
    static std::vector<PracticeReminder> build(const PracticeReminderInputs& inputs);
    // {"key", "at", "title", "body", "daily", "payload"}.
    Json toJson() const;

    bool operator==(const PracticeReminder&) const = default;
};

}  // namespace verdane
