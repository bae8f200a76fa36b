#pragma once
// What start-up does for read-aloud before the first view: the stored
// preferences normalised (and rewritten when they were not in their normal
// form), and the voice cache of earlier versions cleared.
#include "features/read_aloud/domain/read_aloud_preferences.h"

#include <QCoroTask>

namespace verdane {

class PreferencesStore;

QCoro::Task<ReadAloudPreferences> readStartUpReadAloudPreferences(std::shared_ptr<PreferencesStore> preferences);
// Only logged when it fails ("Unable to remove retired voice cache: ").
QCoro::Task<> clearRetiredVoiceCacheAtStartUp();

}  // namespace verdane
