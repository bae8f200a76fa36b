/*
 * Replaces the read-aloud engine and the voice pack store in the app's container, while the
 * providers around them stay the app's own. A test calls openReadAloud first, because the other
 * helpers read from the container it opens, and then enableReadAloud to switch the plugin on. The
 * client, timers and player are shared between the engine and the test, so a test can steer them
 * and see what was spoken.
 */
#pragma once
// The read-aloud views in the settings fixture, speaking through a scripted
// speech service and a test player instead of the sound device; downloaded
// voices come from the fixture packs the test installs under `home`.
#include "core/platform/container_tasks.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/read_aloud/application/read_aloud_providers.h"
#include "features/read_aloud/infrastructure/downloaded_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"
#include "tests/features/read_aloud/scripted_speech_client.h"
#include "tests/features/read_aloud/test_speech_player.h"
#include "tests/features/read_aloud/voice_fixture_packs.h"
#include "tests/features/settings/settings_fixture.h"
#include "tests/support/manual_timers.h"
#include "core/localization/topic_texts.h"

namespace verdane::test {

// The overrides capture this fixture, so the container must not build an engine or a store after
// the fixture is gone.
class ReadAloudFixture : public SettingsFixture {
protected:
    // Prepares only the voice list. The container is opened later by openReadAloud, which lets
    // each test pass its own overrides.
    void SetUp() override {
        client->voiceList = QVariantList{
            ScriptedSpeechClient::entry(QStringLiteral("en-us"), QStringLiteral("English (America)"),
                                        QStringLiteral("gmw/en-US")),
            ScriptedSpeechClient::entry(QStringLiteral("en-gb"), QStringLiteral("English Online"),
                                        QStringLiteral("net/en"), {}, QStringLiteral("1")),
            ScriptedSpeechClient::entry(QStringLiteral("cmn"), QStringLiteral("Chinese (Mandarin)"),
                                        QStringLiteral("sit/cmn"))};
    }
    // The app's container with the scripted speech service and packs under `home`.
    ProviderContainer& openReadAloud(std::vector<ProviderOverride> extra = {}) {
        // Takes the store through its provider, so the engine and a test that reads
        // voicePackStoreProvider work on the same object.
        extra.push_back(readAloudEngineProvider.overrideWith([this](Ref& ref) {
            ProviderContainer* owner = &ref.container();
            const auto packs = ref.read(voicePackStoreProvider);
            auto engine = std::make_shared<SelectableReadAloudEngine>(
                std::make_shared<SystemReadAloudEngine>([this] { return client; }, timers), packs,
                [owner] {
                    // Both switches are read whenever the engine asks, so a change of either is
                    // seen without building a new engine.
                    return owner->read(readAloudOfflineEnabledProvider)->state() &&
                           owner->read(readAloudEnabledProvider)->state();
                },
                downloadedVoiceEngineFactory(packs, timers, [this] { return player; }));
            // Disposing the engine is asynchronous, so it is handed to the container's tasks to be
            // completed there. The tasks are fetched now, while the provider is being built, and
            // the captured pointer keeps the engine alive until then.
            ref.onDispose([engine, tasks = ref.read(containerTasksProvider)] { tasks->start(engine->dispose()); });
            return engine;
        }));
        extra.push_back(voicePackStoreProvider.overrideWith([this](Ref& ref) {
            auto store = std::make_shared<VoicePackStore>(voices.storeOptions());
            ref.onDispose([store] { store->dispose(); });
            return store;
        }));
        return open(std::move(extra));
    }
    void enableReadAloud() {
        // The plugin state may not be loaded yet when the container opens, so the toggle waits for
        // the plugin to appear. A failed ASSERT here leaves only this helper; the calling test
        // runs on.
        ASSERT_TRUE(spinUntil([&] { return container->read(pluginControllerProvider)->state().contains(plugin_ids::readAloud); }));
        ASSERT_TRUE(await(container->read(pluginControllerProvider)->togglePlugin(plugin_ids::readAloud, true)));
    }
    // A text of the read-aloud table in English.
    static QString text(const char* key) {
        return readAloudText(lookupAppLocalizations(supported_locales::english), QString::fromLatin1(key));
    }
    // The app in the foreground, as reading needs (the offscreen platform reports no state).
    void foreground() { container->read(readAloudControllerProvider)->didChangeAppLifecycleState(Qt::ApplicationActive); }
    // Returns a copy, so call it again to see a later change, as a wait loop does.
    ReadAloudPreferences preferences() { return container->read(readAloudPreferencesProvider)->state(); }

    // These three live as long as the fixture and are not replaced when a test opens the container
    // a second time.
    std::shared_ptr<ScriptedSpeechClient> client = std::make_shared<ScriptedSpeechClient>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<TestSpeechPlayer> player = std::make_shared<TestSpeechPlayer>();
    QTemporaryDir home;
    // Needs home's path while it is being initialised, so it must stay declared after home.
    VoiceFixtureInstall voices{home.path()};
};

}  // namespace verdane::test
