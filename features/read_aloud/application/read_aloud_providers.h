#pragma once
// The read-aloud entries of the container: the preferences, the engine, the
// pack store, the voices, the resolved voice and the controller.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "features/read_aloud/application/read_aloud_controller.h"
#include "features/read_aloud/application/read_aloud_preferences_controller.h"
#include "features/read_aloud/domain/read_aloud_voice_info.h"

#include <QSet>

namespace verdane {

class EspeakThread;
class SelectableReadAloudEngine;
class VoicePackStore;

// The start value: the defaults, replaced at start-up by the normalised stored value.
extern const Provider<ReadAloudPreferences> initialReadAloudPreferencesProvider;
// The preferences; every change is stored under "ai_read_aloud_preferences_v1".
extern const Provider<ReadAloudPreferencesController> readAloudPreferencesProvider;
// Whether the signed-in user has switched read-aloud on; changes only when the value does.
extern const Provider<StateController<bool>> readAloudEnabledProvider;
// The preferences' `offlineEnabled`; changes only when the value does.
extern const Provider<StateController<bool>> readAloudOfflineEnabledProvider;

// The store of downloadable voice packs, for the app's life.
extern const Provider<VoicePackStore> voicePackStoreProvider;
// The store's revision; changes only when it does.
extern const Provider<StateController<int>> voicePackRevisionProvider;
// The ids of the installed packs, recomputed after every install and removal.
extern const Provider<StateController<AsyncValue<QSet<QString>>>> installedVoicePacksProvider;

// The thread that makes every call into espeak-ng, for the container's life: the
// container's end stops it, and so may a test.
extern const Provider<EspeakThread> espeakThreadProvider;
// The app's one engine.
extern const Provider<SelectableReadAloudEngine> readAloudEngineProvider;
// The voices of the engine, listed again when read-aloud, offline voices or the packs change.
extern const Provider<StateController<AsyncValue<ReadAloudVoiceList>>> readAloudVoicesProvider;
// The voice to read with; none while read-aloud is off.
extern const Provider<std::optional<ReadAloudVoiceInfo>> readAloudSelectedVoiceProvider;
// Whether a voice to read with has been resolved.
extern const Provider<bool> readAloudReadyProvider;
// The reader of the signed-in user; made anew for each user.
extern const Provider<ReadAloudController> readAloudControllerProvider;

// The system's locale, as voices are resolved against it.
AppLocale readAloudSystemLocale();

}  // namespace verdane
