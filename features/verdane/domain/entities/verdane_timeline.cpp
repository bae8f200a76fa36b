/*
 * Merges actions, commitments and practice entries into one list, newest first, and works out each
 * record's time and id from its kind. The builder copies its inputs into one shared block, indexes
 * the usable entries by id, collects the ids they own, filters out owned items and then sorts by
 * keys computed beforehand. Every record points into that block and shares its ownership, so the
 * block lives as long as any record does. Entries have to pass the placeability check first,
 * because the code that later reads their time and id relies on it.
 */
#include "features/verdane/domain/entities/verdane_timeline.h"

#include "core/json/json.h"
#include "core/platform/local_time.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace verdane::domain {
namespace {

// The timeline's own shallow copies of its inputs: the records point into them.
struct TimelineInputs {
    QList<ActionEntity> actions;
    QList<CommitmentEntity> commitments;
    QList<Json> entries;
};

// Guards timelineEntryMillis() and timelineEntryId(), whose at() and get() calls would throw on a
// missing key or a wrong kind. A "createdAt" given as text is refused, even if it spells a date.
bool timelineEntryIsPlaceable(const Json& entry) {
    if (!entry.is_object()) {
        return false;
    }
    const auto id = entry.find("entryId");
    const auto createdAt = entry.find("createdAt");
    return id != entry.end() && id->is_string() && createdAt != entry.end() && createdAt->is_number();
}

// Whole numbers are read directly; a fraction is cut, so 1700000000123.9 gives 1700000000123.
qint64 timelineEntryMillis(const Json& entry) {
    const Json& createdAt = entry.at("createdAt");
    if (createdAt.is_number_integer()) {
        return createdAt.get<qint64>();
    }
    return static_cast<qint64>(std::trunc(createdAt.get<double>()));
}

QString timelineEntryId(const Json& entry) { return QString::fromStdString(entry.at("entryId").get<std::string>()); }

// The text ids of `idsKey` and the text `idKey` of each object in `objectsKey`.
void collectTimelineOwnedIds(const Json& entry, const char* idsKey, const char* objectsKey, const char* idKey,
                             QSet<QString>& owned) {
    // Both shapes are read and joined: "actionIds": ["a1"] together with "actions": [{"actionId":
    // "a2"}] yields a1 and a2. Elements of the wrong kind are skipped without failing the entry.
    if (const auto ids = entry.find(idsKey); ids != entry.end() && ids->is_array()) {
        for (const Json& id : *ids) {
            if (id.is_string()) {
                owned.insert(QString::fromStdString(id.get<std::string>()));
            }
        }
    }
    if (const auto objects = entry.find(objectsKey); objects != entry.end() && objects->is_array()) {
        for (const Json& object : *objects) {
            if (!object.is_object()) {
                continue;
            }
            if (const auto id = object.find(idKey); id != object.end() && id->is_string()) {
                owned.insert(QString::fromStdString(id->get<std::string>()));
            }
        }
    }
}

QDateTime timelineItemTime(const std::optional<QDateTime>& createdAt, const QDateTime& timestamp) {
    return createdAt ? *createdAt : timestamp;
}

}  // namespace

QDateTime VerdaneTimelineRecord::timestamp() const {
    switch (kind_) {
        case Kind::action:
            return timelineItemTime(action()->createdAt, action()->timestamp);
        case Kind::commitment:
            return timelineItemTime(commitment()->createdAt, commitment()->timestamp);
        case Kind::practice:
            return localTime::fromMSecsSinceEpoch(timelineEntryMillis(*practice()));
    }
    // Reached only if the kind holds a value outside the enum; the result is then an invalid
    // QDateTime.
    return {};
}

QString VerdaneTimelineRecord::id() const {
    switch (kind_) {
        case Kind::action:
            return action()->id;
        case Kind::commitment:
            return commitment()->id;
        case Kind::practice:
            return timelineEntryId(*practice());
    }
    return {};
}

QList<VerdaneTimelineRecord> verdaneTimeline(const QList<ActionEntity>& actions,
                                             const QList<CommitmentEntity>& commitments,
                                             const QList<Json>& practiceEntries) {
    // The block is const, so the loops below do not detach the lists and the element addresses
    // stored in records stay put. If the caller changes its own list later, that list detaches and
    // this copy keeps the old data.
    const auto inputs = std::make_shared<const TimelineInputs>(TimelineInputs{actions, commitments, practiceEntries});

    // Entries by id in first-seen order; a later entry with the same id takes the earlier one's place.
    QHash<QString, qsizetype> indexPositions;
    std::vector<const Json*> indexed;
    for (const Json& entry : inputs->entries) {
        if (!timelineEntryIsPlaceable(entry)) {
            continue;
        }
        const QString id = timelineEntryId(entry);
        if (const auto found = indexPositions.constFind(id); found != indexPositions.constEnd()) {
            // For entries with ids A, B, A the third replaces the first at position 0 and B stays
            // at 1.
            indexed[*found] = &entry;
        } else {
            indexPositions.insert(id, qsizetype(indexed.size()));
            indexed.push_back(&entry);
        }
    }
    // Ownership is gathered only once the index is complete, so ids claimed by a replaced entry do
    // not hide anything.
    QSet<QString> ownedActions;
    QSet<QString> ownedCommitments;
    for (const Json* entry : indexed) {
        collectTimelineOwnedIds(*entry, "actionIds", "actions", "actionId", ownedActions);
        collectTimelineOwnedIds(*entry, "commitmentIds", "commitments", "commitmentId", ownedCommitments);
    }
    // An item naming an entry that is missing or was not placeable counts as unowned and stays in
    // the list, since no card would show it.
    const auto ownedByEntry = [&](const std::optional<QString>& entryId) {
        return entryId && indexPositions.contains(*entryId);
    };

    QList<VerdaneTimelineRecord> records;
    for (const ActionEntity& action : inputs->actions) {
        if (!ownedByEntry(action.practiceEntryId) && !ownedActions.contains(action.id)) {
            records.append(VerdaneTimelineRecord(VerdaneTimelineRecord::Kind::action, &action, inputs));
        }
    }
    for (const CommitmentEntity& commitment : inputs->commitments) {
        // A commitment with an action id gets no record of its own, even when that action is not
        // in the list. An empty id counts as none.
        const bool independent = !commitment.actionId || commitment.actionId->isEmpty();
        if (independent && !ownedByEntry(commitment.practiceEntryId) && !ownedCommitments.contains(commitment.id)) {
            records.append(VerdaneTimelineRecord(VerdaneTimelineRecord::Kind::commitment, &commitment, inputs));
        }
    }
    for (const Json* entry : indexed) {
        records.append(VerdaneTimelineRecord(VerdaneTimelineRecord::Kind::practice, entry, inputs));
    }

    // Each record's time and id once, for the sort.
    struct Keyed {
        qint64 millis;
        QString id;
        qsizetype position;
    };
    std::vector<Keyed> keys;
    keys.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        keys.push_back({records[i].timestamp().toMSecsSinceEpoch(), records[i].id(), i});
    }
    // Times 2000/b, 1000/a, 2000/a come out as 2000/a, 2000/b, 1000/a. Ids compare as text, so
    // "10" precedes "9". The stable sort keeps records with equal time and id in the order
    // appended: actions, commitments, entries.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.millis != b.millis) {
            return a.millis > b.millis;
        }
        return a.id < b.id;
    });
    QList<VerdaneTimelineRecord> ordered;
    ordered.reserve(records.size());
    for (const Keyed& key : keys) {
        ordered.append(records[key.position]);
    }
    return ordered;
}

}  // namespace verdane::domain
