/*
 * Keeps the text preferences from stored JSON to published media data. The controller shows a
 * change at once, marks it as saving, writes the encoded form and then settles on the new or the
 * previous state. The scope listens to the controller and republishes the media data on its root
 * at each state change, so pages see the new size before the write has finished.
 */
#include "core/theme/app_text_preferences.h"

#include "core/di/guard.h"
#include "core/json/json.h"
#include "core/theme/app_preference_store.h"

#include <QWidget>

#include <cmath>

namespace verdane {
namespace {

// These names are the stored form, and fromStored matches against them. Renaming one makes
// documents saved with the old name fall back to the system weight.
const char* weightName(AppTextWeight weight) {
    switch (weight) {
        case AppTextWeight::system:
            return "system";
        case AppTextWeight::regular:
            return "regular";
        case AppTextWeight::bold:
            return "bold";
    }
    return "system";
}

}  // namespace

double AppTextPreferences::normalizeScale(double value) {
    // NaN must be caught before the clamp, which would let it through.
    if (!std::isfinite(value)) {
        return 1.0;
    }
    // For example 1.26 becomes 12.6, then 13, then 1.3; 2.5 is first cut to 1.8, and 0.3 is raised
    // to 0.9.
    const double clamped = std::clamp(value, 0.9, 1.8);
    return std::round(clamped * 10.0) / 10.0;  // half away from zero
}

AppTextPreferences AppTextPreferences::copyWith(std::optional<bool> followSystemValue, std::optional<double> scaleValue,
                                                std::optional<AppTextWeight> weightValue,
                                                std::optional<bool> savingValue) const {
    AppTextPreferences next;
    next.followSystem = followSystemValue.value_or(followSystem);
    next.scale = normalizeScale(scaleValue.value_or(scale));
    next.weight = weightValue.value_or(weight);
    // Not inherited like the other members: update relies on this to get a settled state, and asks
    // for true only in the copy shown during the write.
    next.saving = savingValue.value_or(false);
    return next;
}

QString AppTextPreferences::encode() const {
    Json json = Json::object();
    json["followSystem"] = followSystem;
    // Normalised again because scale is a public member and can be set without going through
    // copyWith.
    json["scale"] = normalizeScale(scale);
    json["weight"] = weightName(weight);
    return QString::fromStdString(json.dump());
}

AppTextPreferences AppTextPreferences::fromStored(const std::optional<QString>& text) {
    AppTextPreferences defaults;
    if (!text) {
        return defaults;
    }
    // A member of the wrong type is skipped without losing the others: {"scale": 3, "weight": 7}
    // gives scale 1.8 and the system weight. Text that isn't JSON throws and ends in the defaults.
    try {
        const Json json = Json::parse(text->toStdString());
        if (!json.is_object()) {
            return defaults;
        }
        AppTextPreferences read;
        if (auto it = json.find("followSystem"); it != json.end() && it->is_boolean()) {
            read.followSystem = it->get<bool>();
        }
        if (auto it = json.find("scale"); it != json.end() && it->is_number()) {
            read.scale = normalizeScale(it->get<double>());
        }
        if (auto it = json.find("weight"); it != json.end() && it->is_string()) {
            const std::string name = it->get<std::string>();
            for (AppTextWeight w : {AppTextWeight::system, AppTextWeight::regular, AppTextWeight::bold}) {
                if (name == weightName(w)) {
                    read.weight = w;
                }
            }
        }
        return read;
    } catch (...) {
        return defaults;
    }
}

AppMediaData AppTextPreferences::applyTo(const AppMediaData& media) const {
    AppMediaData out = media;
    // A followed system scale passes through unnormalised, so 2.0 stays 2.0, while the user's own
    // scale stops at 1.8.
    out.textScale = followSystem ? std::optional<double>(media.textScale.value_or(1.0)) : normalizeScale(scale);
    switch (weight) {
        case AppTextWeight::system:
            // The bold flag of the surrounding media data stands.
            break;
        case AppTextWeight::regular:
            out.boldText = false;
            break;
        case AppTextWeight::bold:
            out.boldText = true;
            break;
    }
    return out;
}

QCoro::Task<bool> AppTextPreferencesController::update(std::optional<bool> followSystem, std::optional<double> scale,
                                                       std::optional<AppTextWeight> weight) {
    if (state().saving) {
        co_return false;
    }
    // Taken after the check above, so its saving flag is false and restoring it also ends the
    // saving state.
    const AppTextPreferences before = state();
    const AppTextPreferences next = before.copyWith(followSystem, scale, weight);
    const auto self = guardOf(this);
    // A local copy, since the controller and its member may be gone before the write ends.
    auto save = save_;
    setState(next.copyWith({}, {}, {}, true));
    try {
        auto saving = save(next.encode());
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            self->setState(before);
        }
        co_return false;
    }
    if (self) {
        self->setState(next);
    }
    co_return true;
}

namespace {

// The container is used just before the first suspension; from then on the coroutine's own
// reference keeps the store alive.
QCoro::Task<> saveTextPreferences(ProviderContainer* container, QString encoded) {
    auto store = container->read(appPreferenceStoreProvider);
    auto saving = store->set(QString::fromLatin1(appTextPreferencesKey), encoded);
    co_await std::move(saving);
}

}  // namespace

const Provider<AppTextPreferences> initialAppTextPreferencesProvider{
    "initialAppTextPreferencesProvider", [](Ref&) { return std::make_shared<AppTextPreferences>(); }};

const Provider<AppTextPreferencesController> appTextPreferencesProvider{
    "appTextPreferencesProvider", [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The store is read at each save, so a replaced store takes effect.
        auto save = [container](QString encoded) { return saveTextPreferences(container, std::move(encoded)); };
        return std::make_shared<AppTextPreferencesController>(*ref.watch(initialAppTextPreferencesProvider),
                                                              std::move(save));
    }};

// As a child of the root the scope is destroyed with it, which is why a plain pointer to the root
// is enough.
AppTextPreferencesScope::AppTextPreferencesScope(QWidget* root, ProviderContainer& container, AppMediaData surrounding)
    : QObject(root),
      root_(root),
      controller_(container.read(appTextPreferencesProvider)),
      surrounding_(std::move(surrounding)) {
    connect(controller_.get(), &StateNotifierBase::stateChanged, this, &AppTextPreferencesScope::publish);
    publish();
}

void AppTextPreferencesScope::setSurrounding(const AppMediaData& surrounding) {
    surrounding_ = surrounding;
    publish();
}

void AppTextPreferencesScope::setAnimationsDisabled(bool disabled) {
    animationsDisabled_ = disabled;
    publish();
}

void AppTextPreferencesScope::publish() {
    // Starts from the untouched surrounding data each time, so repeated changes don't build on
    // each other.
    AppMediaData data = controller_->state().applyTo(surrounding_);
    // The flag can only add the restriction. When it is false, whatever the surrounding data says
    // about animations remains.
    if (animationsDisabled_) {
        data.disableAnimations = true;
    }
    AppMediaData::publish(root_, data);
}

}  // namespace verdane
