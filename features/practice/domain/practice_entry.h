#pragma once
// A recorded practice entry as the journal, the schedules and the detail page
// read it, and the pages of the service's missed calendar list. Each keeps the
// object it came as, unknown keys included, so that it goes back to the
// service and the cache unchanged; its members are read the way the views
// always read them (a missing or mistyped member gives none). Construction
// refuses what is not an object with the format error.
#include "core/json/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class PracticeEntryRecord;

class PracticeEntry {
public:
    static PracticeEntry fromJson(const Json& value);
    Json toJson() const { return *json_; }
    const Json& json() const { return *json_; }

    // "entryId" when it is a text, else "".
    QString id() const;
    // "entryId" in its text form (a number as written), "" without one: the key of a journal row.
    QString key() const;
    bool localPending() const;
    // "status" is "VOID".
    bool voided() const;
    // Epoch ms, a fraction cut off; none when not a number.
    std::optional<qint64> createdAt() const;
    // "plannedSeedId", else "seedId".
    std::optional<qint64> seedId() const;
    // The texts of the entry's "item" object.
    std::optional<QString> itemName() const;
    std::optional<QString> itemVersionId() const;
    // The journal's one-line preview of what was recorded.
    std::optional<QString> preview() const;
    // A text member ("note", "voidReason", "standardMode", "occurrenceId", "planStepId", "planId",
    // "calendarAllocationId", "status", "type"), none when not a text.
    std::optional<QString> text(const char* key) const;
    std::optional<qint64> roundNo() const;
    // The objects of its "actions" or "commitments" list; none when it is not a list.
    std::vector<PracticeEntryRecord> records(const char* listKey) const;

    bool operator==(const PracticeEntry& other) const { return json_ == other.json_ || *json_ == *other.json_; }

private:
    explicit PracticeEntry(Json json) : json_(std::make_shared<const Json>(std::move(json))) {}
    // Shared: journals copy their entries into rows and states.
    std::shared_ptr<const Json> json_;
};

std::vector<PracticeEntry> practiceEntries(const std::vector<Json>& objects);

// One page of the service's missed calendar occurrences.
class PracticeMissedPage {
public:
    static PracticeMissedPage fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // True unless the page says "last": false.
    bool last() const;

    bool operator==(const PracticeMissedPage&) const = default;

private:
    explicit PracticeMissedPage(Json json) : json_(std::move(json)) {}
    Json json_;
};

// An action or commitment an entry carries, as its detail row shows it.
class PracticeEntryRecord {
public:
    static PracticeEntryRecord fromJson(const Json& value);
    const Json& toJson() const { return json_; }

    // A text member ("actionId", "commitmentId"), "" when not a text.
    QString id(const char* key) const;
    // A text member ("title", "content"), none when not a text.
    std::optional<QString> text(const char* key) const;

    bool operator==(const PracticeEntryRecord&) const = default;

private:
    explicit PracticeEntryRecord(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
