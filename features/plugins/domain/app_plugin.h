#pragma once
// One optional feature of the app that a user can switch on or off.
#include <QString>

#include <memory>
#include <vector>

namespace verdane {

class AppPlugin {
public:
    virtual ~AppPlugin() = default;
    // Stable identity, such as "single_action_analysis"; the switches are keyed by it.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
};

using AppPluginList = std::vector<std::shared_ptr<const AppPlugin>>;

// The ids that other features test for.
namespace plugin_ids {
inline const QString singleActionAnalysis = QStringLiteral("single_action_analysis");
inline const QString sixTimesBook = QStringLiteral("six_times_book");
inline const QString customPractice = QStringLiteral("custom_practice");
}  // namespace plugin_ids

// Whether `plugins` holds the plugin `id`.
bool containsPlugin(const AppPluginList& plugins, const QString& id);

}  // namespace verdane
