#pragma once
// One optional feature of the app that a user can switch on or off.
#include "core/icons/verdane_icons.h"
#include "core/navigation/route.h"

#include <QString>

#include <memory>
#include <vector>

namespace verdane {

class AppPlugin {
public:
    virtual ~AppPlugin() = default;
    // Stable identity, such as "single_action_analysis"; the switches and their stored keys use it.
    virtual QString id() const = 0;
    // The display name (Simplified Chinese).
    virtual QString name() const = 0;
    // Shown as "v" + version.
    virtual QString version() const = 0;
    virtual QString description() const = 0;
    virtual VerdaneIcon icon() const = 0;
    // Whether the plugin is on for a user who never switched it.
    virtual bool isEnabled() const = 0;
    // Routes the router adds to the main scaffold, whether the plugin is on or not.
    virtual std::vector<GoRoute> routes() const = 0;
};

using AppPluginList = std::vector<std::shared_ptr<const AppPlugin>>;

// The ids of the registered plugins.
namespace plugin_ids {
inline const QString singleActionAnalysis = QStringLiteral("single_action_analysis");
inline const QString dailySummary = QStringLiteral("daily_summary");
inline const QString actionRecordDraft = QStringLiteral("action_record_draft");
inline const QString sixTimesBook = QStringLiteral("six_times_book");
inline const QString customPractice = QStringLiteral("custom_practice");
inline const QString readAloud = QStringLiteral("read_aloud");
}  // namespace plugin_ids

// Whether `plugins` holds the plugin `id`.
bool containsPlugin(const AppPluginList& plugins, const QString& id);
// Whether `id` is one of the two practice variants, which share one stored mode.
bool isPracticePluginId(const QString& id);

}  // namespace verdane
