/*
 * Loads a user's plugin switches from storage into the notifier's map and saves each change back.
 * `togglePlugin` sends the practice variants to one shared mode key and every other plugin to a
 * key of its own. Ordinary switches change in the map first and are rolled back on failure; the
 * practice mode changes only after its write succeeds. Each coroutine copies what it needs before
 * waiting and checks a guard before touching members again, because the controller can be disposed
 * meanwhile.
 */
#include "features/plugins/application/plugin_controller.h"

#include "core/storage/storage_service.h"
#include "features/plugins/domain/plugin_storage_keys.h"

#include <optional>

namespace verdane {
namespace {

namespace keys = plugin_storage_keys;

const QString guestUserId = QStringLiteral("guest");

// The stored switch; a failed read counts as nothing stored.
QCoro::Task<std::optional<bool>> readSwitch(std::shared_ptr<StorageService> storage, QString key) {
    try {
        auto reading = storage->get<bool>(std::move(key));
        co_return co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
}

// Deletes the switch shared by every user when it is there; errors are ignored.
QCoro::Task<> dropLegacySwitch(std::shared_ptr<StorageService> storage, QString key) {
    try {
        // The key is copied here, not moved, because the removal below still needs it.
        auto checking = storage->containsKey(key);
        const bool present = co_await std::move(checking);
        if (present) {
            auto removing = storage->remove(std::move(key));
            co_await std::move(removing);
        }
    } catch (...) {
    }
}

// Puts a switch back as it was before a failed save; errors are ignored.
QCoro::Task<> restoreSwitch(std::shared_ptr<StorageService> storage, QString key, std::optional<bool> previous) {
    try {
        // An empty `previous` means the map had no entry for the plugin, so the key is removed
        // instead of written.
        if (previous) {
            auto writing = storage->set(std::move(key), *previous);
            co_await std::move(writing);
        } else {
            auto removing = storage->remove(std::move(key));
            co_await std::move(removing);
        }
    } catch (...) {
    }
}

}  // namespace

PluginController::PluginController(std::shared_ptr<StorageService> storage, AppPluginList plugins, QString userId,
                                   PluginControllerHooks hooks)
    : StateNotifier(PluginSwitches{}),
      storage_(std::move(storage)),
      plugins_(std::move(plugins)),
      userId_(std::move(userId)),
      hooks_(std::move(hooks)) {
    tasks_.start(loadPluginStates());
}

PluginController::PluginController(PluginSwitches fixed) : StateNotifier(std::move(fixed)) {}

QCoro::Task<> PluginController::loadPluginStates() {
    const auto self = guardOf(this);
    const auto storage = storage_;
    // The copy keeps the list and its plugins alive for the loop, even if the controller goes away
    // during a read.
    const AppPluginList plugins = plugins_;
    const QString userId = userId_;
    PluginSwitches fresh;
    bool practiceRegistered = false;
    for (const auto& plugin : plugins) {
        if (!self) {
            co_return;
        }
        const QString id = plugin->id();
        practiceRegistered = practiceRegistered || isPracticePluginId(id);
        auto reading = readSwitch(storage, keys::switchKey(userId, id));
        const std::optional<bool> stored = co_await std::move(reading);
        // A failed read also lands here, since `readSwitch` returns none for both cases. The guest
        // never touches the legacy key.
        if (!stored && userId != guestUserId) {
            // The older switch is not carried over: the default applies.
            auto dropping = dropLegacySwitch(storage, keys::legacySwitchKey(id));
            co_await std::move(dropping);
        }
        // For a practice variant this entry is provisional: the mode read below overwrites it.
        fresh.insert(id, stored.value_or(plugin->isEnabled()));
    }
    if (practiceRegistered) {
        std::optional<QString> mode;
        try {
            auto reading = storage->get<QString>(keys::practiceModeKey(userId));
            mode = co_await std::move(reading);
        } catch (...) {
            mode.reset();
        }
        // Both variants come from one stored mode, so at most one is on. A missing, unreadable or
        // unknown mode turns both off, whatever their own defaults say. Both ids are entered even
        // if only one is registered.
        fresh.insert(plugin_ids::sixTimesBook, mode == keys::standardPracticeMode);
        fresh.insert(plugin_ids::customPractice, mode == keys::customPracticeMode);
    }
    // The same map again tells nobody anything new.
    if (self && fresh != state()) {
        setState(std::move(fresh));
    }
}

QCoro::Task<bool> PluginController::togglePlugin(QString pluginId, bool enabled) {
    // A controller built from fixed switches has no storage, so it is refused here.
    if (!mounted() || !storage_) {
        co_return false;
    }
    if (isPracticePluginId(pluginId)) {
        auto toggling = togglePracticeMode(std::move(pluginId), enabled);
        co_return co_await std::move(toggling);
    }
    auto toggling = toggleSwitch(std::move(pluginId), enabled);
    co_return co_await std::move(toggling);
}

QCoro::Task<bool> PluginController::togglePracticeMode(QString pluginId, bool enabled) {
    // A second change during a save is refused with false, unlike `toggleSwitch`, because the two
    // variants share one key and the running save may be for the other.
    if (practiceSaving_) {
        co_return false;
    }
    const auto self = guardOf(this);
    const auto storage = storage_;
    const QString key = keys::practiceModeKey(userId_);
    practiceSaving_ = true;
    const PluginSwitches remembered = state();
    bool stored = true;
    try {
        if (enabled) {
            // Switching on overwrites the other variant's mode, and switching off removes the key.
            // Turning custom practice on stores the custom mode, and the map then holds six times
            // book false and custom practice true.
            auto writing = storage->set(key, pluginId == plugin_ids::sixTimesBook ? keys::standardPracticeMode
                                                                                  : keys::customPracticeMode);
            co_await std::move(writing);
        } else {
            auto removing = storage->remove(key);
            co_await std::move(removing);
        }
    } catch (...) {
        stored = false;
    }
    if (!self) {
        co_return stored;
    }
    if (stored) {
        // One variant on switches the other off; either off switches both off.
        update([&](PluginSwitches& switches) {
            switches.insert(plugin_ids::sixTimesBook, enabled && pluginId == plugin_ids::sixTimesBook);
            switches.insert(plugin_ids::customPractice, enabled && pluginId == plugin_ids::customPractice);
        });
    } else {
        setState(remembered);
    }
    practiceSaving_ = false;
    co_return stored;
}

QCoro::Task<bool> PluginController::toggleSwitch(QString pluginId, bool enabled) {
    // The running save wins: the new value is neither applied nor queued, yet the answer is true.
    if (savingIds_.contains(pluginId)) {
        co_return true;
    }
    const auto self = guardOf(this);
    const auto storage = storage_;
    const auto clearUnread = hooks_.clearAnalysisUnreadFlags;
    const QString key = keys::switchKey(userId_, pluginId);
    savingIds_.insert(pluginId);
    markSaving(pluginId, true);
    // Must be read before the update below, which overwrites it. None records that the id was not
    // in the map, so a rollback removes the entry rather than setting it to false.
    const std::optional<bool> previous =
        state().contains(pluginId) ? std::optional<bool>(state().value(pluginId)) : std::nullopt;
    update([&](PluginSwitches& switches) { switches.insert(pluginId, enabled); });
    bool saved = true;
    try {
        auto writing = storage->set(key, enabled);
        co_await std::move(writing);
        // The value is already stored, so a disposed controller still reports success, but the
        // unread marks are not cleared.
        if (!self) {
            co_return true;
        }
        // This runs inside the try, so a failure to clear the marks counts as a failed save and
        // the switch goes back on.
        if (pluginId == plugin_ids::singleActionAnalysis && !enabled && clearUnread) {
            auto clearing = clearUnread();
            co_await std::move(clearing);
        }
    } catch (...) {
        saved = false;
    }
    if (!saved) {
        // Storage is put back before the guard is checked, using only local copies, so the
        // rollback happens even when the controller is gone.
        auto restoring = restoreSwitch(storage, key, previous);
        co_await std::move(restoring);
    }
    if (!self) {
        co_return saved;
    }
    if (!saved) {
        update([&](PluginSwitches& switches) {
            if (previous) {
                switches.insert(pluginId, *previous);
            } else {
                switches.remove(pluginId);
            }
        });
    }
    // Released only after the rollback, so that no new save of this plugin can start between the
    // failed write and the restored value.
    savingIds_.remove(pluginId);
    markSaving(pluginId, false);
    co_return saved;
}

void PluginController::markSaving(const QString& pluginId, bool saving) const {
    if (hooks_.markSaving && mounted()) {
        hooks_.markSaving(pluginId, saving);
    }
}

}  // namespace verdane
