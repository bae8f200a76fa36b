/*
 * Maps each kind of queued record to its stored name and its payload id key, and turns a stored
 * name back into its kind.
 */
#include "features/offline_records/domain/offline_entity_type.h"

#include "core/error/platform_errors.h"

namespace verdane {

QString wireName(OfflineEntityType type) {
    switch (type) {
        case OfflineEntityType::goal:
            return QStringLiteral("GOAL");
        case OfflineEntityType::action:
            return QStringLiteral("ACTION");
        case OfflineEntityType::commitment:
            return QStringLiteral("COMMITMENT");
        case OfflineEntityType::practiceEntry:
            return QStringLiteral("PRACTICE_ENTRY");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString recordIdKey(OfflineEntityType type) {
    switch (type) {
        case OfflineEntityType::goal:
            return QStringLiteral("goalId");
        case OfflineEntityType::action:
            return QStringLiteral("actionId");
        case OfflineEntityType::commitment:
            return QStringLiteral("commitmentId");
        case OfflineEntityType::practiceEntry:
            return QStringLiteral("entryId");
    }
    return {};
}

// Compares the text with wireName of each listed kind, so both directions share one mapping:
// "GOAL" gives goal, while "goal" is refused because case counts. A kind missing from
// offlineEntityTypes could be written but not read back.
OfflineEntityType parseOfflineEntityType(const QString& text) {
    for (const OfflineEntityType type : offlineEntityTypes) {
        if (wireName(type) == text) {
            return type;
        }
    }
    throw ArgumentError(QStringLiteral("Unknown offline entity type: ") + text);
}

}  // namespace verdane
