/*
 * Wires reading aloud together, from the plugin switch, the stored preferences and the voice packs
 * through the engine and its voice list to the selected voice and the controller. Larger states
 * are first narrowed to single values, so that dependants react only when the part they use
 * changes. Entries that only compute a result watch these values and are built anew. The engine
 * and the controller listen to the switches instead, which lets them keep their identity while
 * they release voices or stop a reading. Work that takes time is started as a task and writes its
 * result through a weak pointer.
 */
#include "features/read_aloud/application/read_aloud_providers.h"

#include "core/localization/locale_providers.h"
#include "core/localization/locale_notifier.h"
#include "core/platform/app_folders.h"
#include "core/platform/container_tasks.h"
#include "core/platform/logging.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/read_aloud/infrastructure/downloaded_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/speech_audio_output.h"
#include "features/read_aloud/infrastructure/espeak_speech_client.h"
#include "features/read_aloud/infrastructure/espeak_thread.h"
#include "features/read_aloud/infrastructure/selectable_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/system_read_aloud_engine.h"
#include "features/read_aloud/infrastructure/voice_pack_store.h"

#include <QPointer>

namespace verdane {
namespace {

// A state entry that follows `read` of another entry, announcing only real changes.
template <typename T, typename Source>
std::shared_ptr<StateController<T>> following(Ref& ref, const Provider<Source>& source,
                                              std::function<T(ProviderContainer&)> read) {
    // The listener holds the entry weakly, so the subscription does not keep it alive, and
    // compares before it sets. If the speed changes from 1.0 to 1.5 while `offlineEnabled` stays
    // true, an entry following `offlineEnabled` stays silent and nothing that depends on it is
    // rebuilt.
    ProviderContainer* container = &ref.container();
    auto value = std::make_shared<StateController<T>>(read(*container));
    const std::weak_ptr<StateController<T>> weak = value;
    auto subscription = std::make_shared<ProviderSubscription>(ref.listen(source, [weak, container, read] {
        if (const auto alive = weak.lock(); alive && !(alive->state() == read(*container))) {
            alive->setState(read(*container));
        }
    }));
    ref.onDispose([subscription] { subscription->close(); });
    return value;
}

QCoro::Task<> loadVoices(std::shared_ptr<SelectableReadAloudEngine> engine,
                         std::weak_ptr<StateController<AsyncValue<ReadAloudVoiceList>>> target) {
    auto listing = engine->voices();
    auto loaded = AsyncValue<ReadAloudVoiceList>::guard(std::move(listing));
    AsyncValue<ReadAloudVoiceList> value = co_await std::move(loaded);
    // The entry may have been replaced while the engine was listing; the late result is then
    // dropped.
    if (const auto alive = target.lock()) {
        // A failed listing shows as no voices.
        alive->setState(value.hasError() ? AsyncValue<ReadAloudVoiceList>::data({}) : std::move(value));
    }
}

QCoro::Task<> loadInstalledPacks(std::shared_ptr<VoicePackStore> store,
                                 std::weak_ptr<StateController<AsyncValue<QSet<QString>>>> target) {
    QSet<QString> installed;
    std::exception_ptr failure;
    try {
        auto checking = store->installedPackIds();
        installed = co_await std::move(checking);
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike a failed voice listing, a failed check is passed on as an error, so that it can be
    // told from having no packs installed.
    if (const auto alive = target.lock()) {
        alive->setState(failure ? AsyncValue<QSet<QString>>::error(failure) : AsyncValue<QSet<QString>>::data(installed));
    }
}

// Wraps work that is started without a caller to receive its exception: the failure is logged and
// goes no further.
QCoro::Task<> ignoreFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qCDebug(lcFeatures).noquote() << "Read-aloud:" << error.what();
    }
}

bool enabledFor(ProviderContainer& container) {
    return container.read(pluginControllerProvider)->isEnabled(plugin_ids::readAloud);
}

}  // namespace

AppLocale readAloudSystemLocale() { return AppLocale::fromQLocale(QLocale::system()); }

// The preferences controller takes its first state from here and does not read the storage itself.
// This default knows nothing of saved values, so they have to come in by overriding the entry.
const Provider<ReadAloudPreferences> initialReadAloudPreferencesProvider{
    "initialReadAloudPreferencesProvider", [](Ref&) { return std::make_shared<ReadAloudPreferences>(); }};

const Provider<ReadAloudPreferencesController> readAloudPreferencesProvider{
    "readAloudPreferencesProvider", [](Ref& ref) {
        // The save action owns a share of the storage service, so a save can be carried out
        // without going back to the container.
        const std::shared_ptr<StorageService> storage = ref.read(storageServiceProvider);
        return std::make_shared<ReadAloudPreferencesController>(
            *ref.read(initialReadAloudPreferencesProvider), [storage](ReadAloudPreferences next) {
                return storage->set(QString::fromLatin1(readAloudPreferencesKey), next.encode());
            });
    }};

const Provider<StateController<bool>> readAloudEnabledProvider{
    "readAloudEnabledProvider",
    [](Ref& ref) { return following<bool>(ref, pluginControllerProvider, enabledFor); }};

const Provider<StateController<bool>> readAloudOfflineEnabledProvider{
    "readAloudOfflineEnabledProvider", [](Ref& ref) {
        return following<bool>(ref, readAloudPreferencesProvider, [](ProviderContainer& container) {
            return container.read(readAloudPreferencesProvider)->state().offlineEnabled;
        });
    }};

const Provider<VoicePackStore> voicePackStoreProvider{"voicePackStoreProvider", [](Ref& ref) {
                                                          auto store = std::make_shared<VoicePackStore>(
                                                              VoicePackStoreOptions{.supportFolder = [] {
                                                                  // The folder is given as a function, so it is looked
                                                                  // up when the store asks for it and not while this
                                                                  // entry is built.
                                                                  return AppFolders::applicationSupport();
                                                              }});
                                                          ref.onDispose([store] { store->dispose(); });
                                                          return store;
                                                      }};

// Changes to the store's state that leave the revision as it was do not reach the entries watching
// this one, so they do not cause the packs and voices to be listed again.
const Provider<StateController<int>> voicePackRevisionProvider{
    "voicePackRevisionProvider", [](Ref& ref) {
        return following<int>(ref, voicePackStoreProvider, [](ProviderContainer& container) {
            return container.read(voicePackStoreProvider)->state().revision;
        });
    }};

const Provider<StateController<AsyncValue<QSet<QString>>>> installedVoicePacksProvider{
    "installedVoicePacksProvider", [](Ref& ref) {
        // Watched for its effect only: a new revision rebuilds this entry, which starts again as
        // loading and checks the packs afresh.
        ref.watch(voicePackRevisionProvider);
        auto value = std::make_shared<StateController<AsyncValue<QSet<QString>>>>(AsyncValue<QSet<QString>>::loading());
        loadInstalledPacks(ref.read(voicePackStoreProvider), value);
        return value;
    }};

const Provider<EspeakThread> espeakThreadProvider{"espeakThreadProvider",
                                                  [](Ref&) { return std::make_shared<EspeakThread>(); }};

const Provider<SelectableReadAloudEngine> readAloudEngineProvider{
    "readAloudEngineProvider", [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The engine's callbacks can outlast the container, since its disposal runs as a task. The
        // QPointer turns null when the container is destroyed, which a plain pointer would not.
        const QPointer<ProviderContainer> guard(container);
        auto speech = ref.read(espeakThreadProvider);
        // The client is made by a function, and each client made this way shares the one eSpeak
        // thread captured here.
        auto system = std::make_shared<SystemReadAloudEngine>(
            [speech] { return makeEspeakSpeechClient(speech, makeDeviceSpeechAudioOutput()); }, systemOneShotTimers());
        const auto packs = ref.read(voicePackStoreProvider);
        auto engine = std::make_shared<SelectableReadAloudEngine>(
            system, packs,
            [guard] {
                // Both switches must be on, and they are read at each call, so a change takes
                // effect without a new engine. Once the container is gone the answer is false.
                return guard && guard->read(readAloudOfflineEnabledProvider)->state() &&
                       guard->read(readAloudEnabledProvider)->state();
            },
            downloadedVoiceEngineFactory(packs, systemOneShotTimers(), makeMediaSpeechFilePlayer));
        const std::weak_ptr<SelectableReadAloudEngine> weak = engine;
        // Makes the listener for either switch; it acts when the switch is found off and does
        // nothing when it is turned on. `flag` is captured by reference, so it must be one of the
        // providers at namespace scope, which live on after `release` has returned; a temporary
        // would not.
        auto release = [weak, guard](const Provider<StateController<bool>>& flag) {
            return [weak, guard, &flag] {
                if (const auto alive = weak.lock(); alive && guard && !guard->read(flag)->state()) {
                    guard->read(containerTasksProvider)->start(ignoreFailure(alive->releaseDownloadedVoices()));
                }
            };
        };
        auto offline = std::make_shared<ProviderSubscription>(
            ref.listen(readAloudOfflineEnabledProvider, release(readAloudOfflineEnabledProvider)));
        auto enabled = std::make_shared<ProviderSubscription>(
            ref.listen(readAloudEnabledProvider, release(readAloudEnabledProvider)));
        // The task list is fetched now, so the callback need not read from a container that is
        // being taken down. The subscriptions close first, so that no release is started on an
        // engine being disposed, and the captured engine lives at least until its disposal has
        // begun.
        ref.onDispose([offline, enabled, engine, tasks = ref.read(containerTasksProvider)] {
            offline->close();
            enabled->close();
            tasks->start(ignoreFailure(engine->dispose()));
        });
        return engine;
    }};

const Provider<StateController<AsyncValue<ReadAloudVoiceList>>> readAloudVoicesProvider{
    "readAloudVoicesProvider", [](Ref& ref) {
        // The three values are not used here; watching them makes the list load again when a
        // switch or the installed packs change. Each rebuild begins as loading.
        ref.watch(readAloudEnabledProvider);
        ref.watch(readAloudOfflineEnabledProvider);
        ref.watch(voicePackRevisionProvider);
        auto value = std::make_shared<StateController<AsyncValue<ReadAloudVoiceList>>>(
            AsyncValue<ReadAloudVoiceList>::loading());
        loadVoices(ref.read(readAloudEngineProvider), value);
        return value;
    }};

const Provider<std::optional<ReadAloudVoiceInfo>> readAloudSelectedVoiceProvider{
    "readAloudSelectedVoiceProvider", [](Ref& ref) {
        // With the plugin off this returns before the voices are watched, so this entry does not
        // cause the engine to list them.
        if (!ref.watch(readAloudEnabledProvider)->state()) {
            return std::make_shared<std::optional<ReadAloudVoiceInfo>>();
        }
        const auto& voices = ref.watch(readAloudVoicesProvider)->state();
        // While the voices are loading there is no value yet and the choice is made from an empty
        // list; the entry is built again once they arrive.
        const ReadAloudVoiceList loaded = voices.hasValue() ? voices.value() : ReadAloudVoiceList{};
        return std::make_shared<std::optional<ReadAloudVoiceInfo>>(
            resolveSelectedReadAloudVoice(loaded, ref.watch(readAloudPreferencesProvider)->state(),
                                          ref.watch(localeProvider)->state(), readAloudSystemLocale()));
    }};

// Reduces the selected voice to whether there is one, which is false whenever the plugin is off.
const Provider<bool> readAloudReadyProvider{"readAloudReadyProvider", [](Ref& ref) {
                                                return std::make_shared<bool>(
                                                    ref.watch(readAloudSelectedVoiceProvider)->has_value());
                                            }};

const Provider<ReadAloudController> readAloudControllerProvider{
    "readAloudControllerProvider", [](Ref& ref) {
        // A change of user rebuilds this entry. The old controller is then disposed, which ends
        // its reading, and the new one starts with no automatic readings claimed.
        ref.watch(currentUserIdProvider);
        auto controller = std::make_shared<ReadAloudController>(ref.read(readAloudEngineProvider), readAloudSystemLocale);
        const std::weak_ptr<ReadAloudController> weak = controller;
        ProviderContainer* container = &ref.container();
        // `stop` is called without an owner, so turning off either switch ends whatever is being
        // read. For the offline switch this holds even when the reading uses a system voice.
        auto stopWhenOff = [weak, container](const Provider<StateController<bool>>& flag) {
            return [weak, container, &flag] {
                if (const auto alive = weak.lock(); alive && !container->read(flag)->state()) {
                    container->read(containerTasksProvider)->start(alive->stop());
                }
            };
        };
        auto offline = std::make_shared<ProviderSubscription>(
            ref.listen(readAloudOfflineEnabledProvider, stopWhenOff(readAloudOfflineEnabledProvider)));
        auto enabled = std::make_shared<ProviderSubscription>(
            ref.listen(readAloudEnabledProvider, stopWhenOff(readAloudEnabledProvider)));
        // The callback shares ownership of the controller, so it still exists when `dispose` is
        // called. Closing the subscriptions first keeps a late switch change from starting another
        // stop.
        ref.onDispose([offline, enabled, controller] {
            offline->close();
            enabled->close();
            controller->dispose();
        });
        return controller;
    }};

}  // namespace verdane
