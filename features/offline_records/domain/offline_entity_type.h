#pragma once
// The kinds of record the offline queue carries, with the name the queue
// table stores and the payload field that holds the record's id.
#include <QString>

#include <array>

namespace verdane {

enum class OfflineEntityType { goal, action, commitment, practiceEntry };

// Every kind, in the order the sync engine sends them.
inline constexpr std::array<OfflineEntityType, 4> offlineEntityTypes{OfflineEntityType::goal, OfflineEntityType::action,
                                                                     OfflineEntityType::commitment,
                                                                     OfflineEntityType::practiceEntry};

// "GOAL", "ACTION", "COMMITMENT", "PRACTICE_ENTRY".
QString wireName(OfflineEntityType type);
// "goalId", "actionId", "commitmentId", "entryId".
QString recordIdKey(OfflineEntityType type);
// The kind whose wire name is `text`; anything else raises ArgumentError.
OfflineEntityType parseOfflineEntityType(const QString& text);

}  // namespace verdane
