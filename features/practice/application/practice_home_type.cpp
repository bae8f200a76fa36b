/*
 * Works out which practice type the home shows and tells a watcher when that changes. Changes of
 * the enabled plugins or the plans are gathered into one queued pass, which reads the current
 * values afresh and calls back only if the type differs from the last one announced. The plans are
 * read and listened to only while a practice plugin is enabled.
 */
#include "features/practice/application/practice_home_type.h"

#include "features/plugins/application/plugin_providers.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_home_rules.h"

#include <QObject>
#include <QPointer>

namespace verdane {
namespace {

// Holds the subscriptions of one watch and the last type it announced.
class HomePracticeTypeWatch : public QObject {
public:
    HomePracticeTypeWatch(ProviderContainer& container, std::function<void(std::optional<PracticeType>)> changed)
        : container_(container), changed_(std::move(changed)) {
        plugins_ = container_.listen(enabledPluginsProvider, [this] { queue(); });
        announce();
    }

private:
    void queue() {
        if (queued_) {
            return;
        }
        queued_ = true;
        // Runs in a later turn of the event loop, so several changes in one turn cost one pass; Qt
        // drops the call if the watch is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                queued_ = false;
                announce();
            },
            Qt::QueuedConnection);
    }

    void announce() {
        const AppPluginList enabled = *container_.read(enabledPluginsProvider);
        const bool on = containsPlugin(enabled, practicePluginId(PracticeType::standard)) ||
                        containsPlugin(enabled, practicePluginId(PracticeType::custom));
        if (on && !plans_) {
            plans_ = std::make_unique<ProviderSubscription>(container_.listen(practicePlansProvider, [this] { queue(); }));
        } else if (!on) {
            plans_.reset();
        }
        const std::optional<PracticeType> type = currentHomePracticeType(container_);
        // The flag lets a first answer of none through, which would otherwise equal the empty
        // last_ and go unannounced.
        if (!announced_ || type != last_) {
            announced_ = true;
            last_ = type;
            changed_(type);
        }
    }

    ProviderContainer& container_;
    std::function<void(std::optional<PracticeType>)> changed_;
    ProviderSubscription plugins_;
    std::unique_ptr<ProviderSubscription> plans_;
    std::optional<PracticeType> last_;
    bool announced_ = false;
    bool queued_ = false;
};

}  // namespace

std::optional<PracticeType> currentHomePracticeType(ProviderContainer& container) {
    const AppPluginList enabled = *container.read(enabledPluginsProvider);
    const bool standardOn = containsPlugin(enabled, practicePluginId(PracticeType::standard));
    const bool customOn = containsPlugin(enabled, practicePluginId(PracticeType::custom));
    if (!standardOn && !customOn) {
        return verdaneHomePracticeType(false, false, nullptr);
    }
    const auto plans = container.read(practicePlansProvider)->state();
    return verdaneHomePracticeType(standardOn, customOn, plans.valueOrNull());
}

// The first callback runs inside this call, before the caller holds the handle. Releasing the
// handle ends the watch, and the container must outlive it.
std::shared_ptr<void> watchHomePracticeType(ProviderContainer& container,
                                            std::function<void(std::optional<PracticeType>)> changed) {
    return std::make_shared<HomePracticeTypeWatch>(container, std::move(changed));
}

}  // namespace verdane
