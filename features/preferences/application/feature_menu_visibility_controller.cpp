/*
 * Keeps the set of feature menu ids to show and converts it to and from one stored string. The
 * controller starts reading in its constructor, and visible falls back to the full default set
 * until a value is there. setVisible publishes the changed set before it is saved and puts the
 * earlier set back if the save throws. Parsing and encoding both go by allowedFeatureMenuIds, so
 * other ids are neither read nor written.
 */
#include "features/preferences/application/feature_menu_visibility_controller.h"

#include "features/preferences/domain/user_preference_repository.h"

namespace verdane {
namespace {

const QString currentFormat = QStringLiteral("v2:");

}  // namespace

const QStringList& allowedFeatureMenuIds() {
    static const QStringList ids{feature_menu_ids::tavix, feature_menu_ids::agentCenter,
                                 feature_menu_ids::dailySummary, feature_menu_ids::settings};
    return ids;
}

QSet<QString> defaultFeatureMenu() { return QSet<QString>(allowedFeatureMenuIds().begin(), allowedFeatureMenuIds().end()); }

// "v2:settings, foo" gives just settings, while "settings,foo" without the prefix gives settings
// and tavix. A bare "v2:" gives an empty set, unlike an absent value, for which load uses the
// default set.
QSet<QString> parseFeatureMenu(const QString& stored) {
    const bool current = stored.startsWith(currentFormat);
    const QString list = current ? stored.mid(currentFormat.size()) : stored;
    QSet<QString> visible;
    for (const QString& piece : list.split(QLatin1Char(','))) {
        const QString id = piece.trimmed();
        if (allowedFeatureMenuIds().contains(id)) {
            visible.insert(id);
        }
    }
    if (!current) {
        // The first format had no practice entry: practice was always shown.
        visible.insert(feature_menu_ids::tavix);
    }
    return visible;
}

QString encodeFeatureMenu(const QSet<QString>& visible) {
    QStringList ordered;
    // Walks the allowed list because a QSet has no fixed order: settings and tavix are written as
    // "v2:tavix,settings" however they were inserted.
    for (const QString& id : allowedFeatureMenuIds()) {
        if (visible.contains(id)) {
            ordered.append(id);
        }
    }
    return currentFormat + ordered.join(QLatin1Char(','));
}

FeatureMenuVisibilityController::FeatureMenuVisibilityController(std::shared_ptr<UserPreferenceRepository> repository)
    : StateNotifier(AsyncValue<QSet<QString>>::loading()), repository_(std::move(repository)) {
    tasks_.start(load());
}

QSet<QString> FeatureMenuVisibilityController::visible() const {
    const QSet<QString>* loaded = state().valueOrNull();
    return loaded ? *loaded : defaultFeatureMenu();
}

QCoro::Task<> FeatureMenuVisibilityController::load() {
    const auto self = guardOf(this);
    auto reading = AsyncValue<std::optional<UserPreference>>::guard(repository_->getPreference(expandedFeatureMenuKey));
    const AsyncValue<std::optional<UserPreference>> stored = co_await std::move(reading);
    // The controller may be gone by the time the read ends, so its state is set only after this
    // test.
    if (!self) {
        co_return;
    }
    if (stored.hasError()) {
        setState(AsyncValue<QSet<QString>>::error(stored.error()));
        co_return;
    }
    const std::optional<UserPreference>& preference = stored.value();
    setState(AsyncValue<QSet<QString>>::data(preference ? parseFeatureMenu(preference->value) : defaultFeatureMenu()));
}

QCoro::Task<bool> FeatureMenuVisibilityController::setVisible(QString featureId, bool visible) {
    if (!allowedFeatureMenuIds().contains(featureId)) {
        co_return false;
    }
    const auto self = guardOf(this);
    // This copy keeps the repository alive for the whole save, even if the controller is destroyed
    // meanwhile.
    const auto repository = repository_;
    // Before the load has finished this is the default set, so the change is then applied to all
    // ids.
    const QSet<QString> before = this->visible();
    QSet<QString> next = before;
    if (visible) {
        next.insert(featureId);
    } else {
        next.remove(featureId);
    }
    setState(AsyncValue<QSet<QString>>::data(next));
    bool saved = true;
    try {
        auto writing = repository->setPreference(expandedFeatureMenuKey, encodeFeatureMenu(next));
        co_await std::move(writing);
    } catch (...) {
        saved = false;
    }
    if (self && !saved) {
        setState(AsyncValue<QSet<QString>>::data(before));
    }
    co_return saved;
}

}  // namespace verdane
