/*
 * Decides between the phone and the expanded layout and which screen orientations go with each.
 * Settings come from stored JSON or from the screen size, and an orientation list is derived from
 * them when needed. The controller shows a change at once, sets the orientations, then stores the
 * text, and goes back to the earlier settings if either step throws. Its saving flag keeps a
 * second save or a reapply from running in between. The providers supply its starting settings,
 * orientation writer and platform flag.
 */
#include "core/layout/app_display_mode.h"

#include "core/di/guard.h"
#include "core/json/json.h"
#include "core/platform/logging.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"

#include <algorithm>

namespace verdane {

// Unparsable text, a non-object and a missing or non-boolean "tabletMode" all fall through to the
// size rule. A stored "lockLandscape" is then ignored too, since it is read only beside a usable
// "tabletMode".
AppDisplaySettings AppDisplaySettings::resolve(QSizeF logicalSize, const std::optional<QString>& stored) {
    if (stored) {
        if (auto decoded = json::parse(*stored); decoded && decoded->is_object()) {
            const auto tablet = decoded->find("tabletMode");
            if (tablet != decoded->end() && tablet->is_boolean()) {
                const auto lock = decoded->find("lockLandscape");
                // A missing or non-boolean lock counts as true, so text that carries only
                // "tabletMode" is still accepted.
                return {tablet->get<bool>(), lock != decoded->end() && lock->is_boolean() ? lock->get<bool>() : true};
            }
        }
    }
    // Taking the smaller side makes the result the same however the device is held: 1280 x 800
    // gives 800 and tablet mode, 915 x 412 gives 412 and phone mode.
    return {std::min(logicalSize.width(), logicalSize.height()) >= 600, true};
}

// The two keys must stay the ones resolve() looks up, or saved settings would be replaced by the
// defaults on reading.
QString AppDisplaySettings::encode() const {
    return json::dump(Json{{"tabletMode", tabletMode}, {"lockLandscape", lockLandscape}});
}

// An empty optional keeps the current value, which is different from passing false.
AppDisplaySettings AppDisplaySettings::copyWith(std::optional<bool> tablet, std::optional<bool> lock) const {
    return {tablet.value_or(tabletMode), lock.value_or(lockLandscape)};
}

QList<DeviceOrientation> AppDisplaySettings::preferredOrientations() const {
    using O = DeviceOrientation;
    // Phone mode is portrait only, whatever lockLandscape says; the lock value is kept for when
    // tablet mode returns.
    if (!tabletMode) {
        return {O::portraitUp};
    }
    if (lockLandscape) {
        return {O::landscapeLeft, O::landscapeRight};
    }
    return {O::portraitUp, O::landscapeLeft, O::portraitDown, O::landscapeRight};
}

QString operatingSystemName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#else
    return QStringLiteral("linux");
#endif
}

// Lower-casing first makes the match ignore case, so "Android" and "android" both count.
bool supportsMobileDisplayMode(const QString& platformName) {
    const QString name = platformName.toLower();
    return name == QLatin1String("android") || name == QLatin1String("ios") || name == QLatin1String("ohos");
}

bool isHarmonyPlatformName(const QString& platformName) { return platformName.toLower() == QLatin1String("ohos"); }

bool isHarmonyOS() { return isHarmonyPlatformName(operatingSystemName()); }

// The initial settings are taken as they are: construction calls neither the writer nor the
// storage.
AppDisplayModeController::AppDisplayModeController(std::shared_ptr<StorageService> storage, AppDisplaySettings initial,
                                                   AppOrientationWriter orientationWriter, bool supported)
    : StateNotifier<AppDisplayState>({initial, false}),
      storage_(std::move(storage)),
      orientationWriter_(std::move(orientationWriter)),
      supported_(supported) {}

QCoro::Task<bool> AppDisplayModeController::setTabletMode(bool enabled) {
    return save(state().settings.copyWith(enabled));
}

QCoro::Task<bool> AppDisplayModeController::setLockLandscape(bool enabled) {
    return save(state().settings.copyWith(std::nullopt, enabled));
}

// For example, from phone mode with the lock on, setTabletMode(true) shows tablet mode, sends
// landscapeLeft and landscapeRight to the writer and stores the JSON. If storing throws, the
// writer gets portraitUp again, the state returns to phone mode and the answer is false.
QCoro::Task<bool> AppDisplayModeController::save(AppDisplaySettings next) {
    // No suspension lies between this check and the setState that raises the flag, so a call
    // arriving during the awaits below finds saving set and is refused.
    if (!supported_ || state().saving) {
        co_return false;
    }
    const auto guard = guardOf(this);
    const AppDisplaySettings previous = state().settings;
    setState({next, true});
    // The writer and storage are copied: the controller may be gone on resume.
    const AppOrientationWriter writer = orientationWriter_;
    const std::shared_ptr<StorageService> storage = storage_;
    bool stored = true;
    try {
        // Orientation goes first, so nothing is stored when the writer throws. When storage
        // throws, the orientation has already changed and must be set back.
        auto orienting = writer(next.preferredOrientations());
        co_await std::move(orienting);
        auto writing = storage->set(AppDisplaySettings::storageKey, next.encode());
        co_await std::move(writing);
    } catch (...) {
        stored = false;
    }
    // The restore runs outside the handler because C++ does not allow co_await inside a catch
    // block; the flag carries the failure here. An error from the restore itself is dropped, and
    // the answer stays false.
    if (!stored) {
        try {
            auto restoring = writer(previous.preferredOrientations());
            co_await std::move(restoring);
        } catch (...) {
        }
    }
    // The guard is tested only after the last await. If the controller is gone the state update is
    // skipped, but the caller still learns the result.
    if (guard) {
        guard->setState({stored ? next : previous, false});
    }
    co_return stored;
}

// Changes neither state nor storage. It steps aside during a save, which sets the orientations
// itself, and a writer error is only logged.
QCoro::Task<> AppDisplayModeController::reapply() {
    if (!supported_ || state().saving) {
        co_return;
    }
    try {
        auto orienting = orientationWriter_(state().settings.preferredOrientations());
        co_await std::move(orienting);
    } catch (...) {
        qCDebug(lcLayout).noquote() << QStringLiteral("Unable to reapply display orientation: ") +
                                           errorText(std::current_exception());
    }
}

const Provider<AppDisplaySettings> initialAppDisplaySettingsProvider{
    "initialAppDisplaySettingsProvider", [](Ref&) { return std::make_shared<AppDisplaySettings>(); }};

const Provider<bool> mobileDisplayModeSupportedProvider{
    "mobileDisplayModeSupportedProvider",
    [](Ref&) { return std::make_shared<bool>(supportsMobileDisplayMode(operatingSystemName())); }};

// The desktop has no orientation to set.
const Provider<AppOrientationWriter> appOrientationWriterProvider{
    "appOrientationWriterProvider", [](Ref&) {
        return std::make_shared<AppOrientationWriter>([](QList<DeviceOrientation>) -> QCoro::Task<> { co_return; });
    }};

const Provider<AppDisplayModeController> appDisplayModeProvider{
    "appDisplayModeProvider", [](Ref& ref) {
        return std::make_shared<AppDisplayModeController>(
            ref.read(storageServiceProvider), *ref.watch(initialAppDisplaySettingsProvider),
            *ref.read(appOrientationWriterProvider), *ref.watch(mobileDisplayModeSupportedProvider));
    }};

}  // namespace verdane
