#pragma once
// The current user's plugin switches: plugin id to enabled flag. The map is
// empty until the stored switches are loaded; an id missing from it has not
// been loaded. Switching runs one save per plugin at a time and one save of
// the practice mode at a time; a failed save restores the previous value.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/plugins/domain/app_plugin.h"

#include <QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class StorageService;

using PluginSwitches = QMap<QString, bool>;

struct PluginControllerHooks {
    // A save of a plugin other than the practice variants starts (true) or ends (false).
    std::function<void(const QString& pluginId, bool saving)> markSaving;
    // Clears the unread mark of every loaded action's analysis; awaited after
    // "single_action_analysis" is switched off.
    std::function<QCoro::Task<>()> clearAnalysisUnreadFlags;
};

class PluginController : public StateNotifier<PluginSwitches> {
    Q_OBJECT
public:
    // Starts loading `userId`'s switches of `plugins` from `storage`.
    PluginController(std::shared_ptr<StorageService> storage, AppPluginList plugins, QString userId,
                     PluginControllerHooks hooks = {});
    // Switches known from the start and never stored: every toggle is refused.
    explicit PluginController(PluginSwitches fixed);

    // On when loaded and on; a missing id counts as off.
    bool isEnabled(const QString& pluginId) const { return state().value(pluginId, false); }

    // True when the change was applied (or a save of the same plugin already
    // runs); false when it was refused or its save failed, the previous value
    // then being back.
    QCoro::Task<bool> togglePlugin(QString pluginId, bool enabled);

private:
    QCoro::Task<> loadPluginStates();
    QCoro::Task<bool> togglePracticeMode(QString pluginId, bool enabled);
    QCoro::Task<bool> toggleSwitch(QString pluginId, bool enabled);
    void markSaving(const QString& pluginId, bool saving) const;

    std::shared_ptr<StorageService> storage_;
    AppPluginList plugins_;
    QString userId_;
    PluginControllerHooks hooks_;
    bool practiceSaving_ = false;
    QSet<QString> savingIds_;
    OwnedTasks tasks_;
};

}  // namespace verdane
