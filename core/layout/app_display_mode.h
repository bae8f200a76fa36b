#pragma once
// Display settings: whether the expanded (tablet) layouts are used and, where
// the platform lets the application choose its orientation, whether it keeps
// to landscape. On the desktop the orientation paths never run and the
// expanded layout is always allowed.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

#include <QCoroTask>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class StorageService;

enum class DeviceOrientation { portraitUp, landscapeLeft, portraitDown, landscapeRight };

struct AppDisplaySettings {
    bool tabletMode = false;
    bool lockLandscape = true;

    static inline const QString storageKey = QStringLiteral("app_display_mode_v1");

    // The stored settings when they carry a boolean "tabletMode"; otherwise
    // tablet mode when the shortest side is at least 600, landscape locked.
    static AppDisplaySettings resolve(QSizeF logicalSize, const std::optional<QString>& stored);
    // {"tabletMode": ..., "lockLandscape": ...}
    QString encode() const;
    AppDisplaySettings copyWith(std::optional<bool> tabletMode, std::optional<bool> lockLandscape = std::nullopt) const;
    QList<DeviceOrientation> preferredOrientations() const;
    bool operator==(const AppDisplaySettings&) const = default;
};

struct AppDisplayState {
    AppDisplaySettings settings;
    bool saving = false;
    bool operator==(const AppDisplayState&) const = default;
};

// The running operating system's name in lower case ("linux", "windows", ...).
QString operatingSystemName();
bool supportsMobileDisplayMode(const QString& platformName);
bool isHarmonyPlatformName(const QString& platformName);
bool isHarmonyOS();

// Sets the platform's preferred orientations.
using AppOrientationWriter = std::function<QCoro::Task<>(QList<DeviceOrientation>)>;

class AppDisplayModeController : public StateNotifier<AppDisplayState> {
public:
    AppDisplayModeController(std::shared_ptr<StorageService> storage, AppDisplaySettings initial,
                             AppOrientationWriter orientationWriter, bool supported);

    // Each answers whether the change was applied and stored; false on an
    // unsupported platform, while another save runs, or when the save failed
    // (the previous settings and orientations are then restored).
    QCoro::Task<bool> setTabletMode(bool enabled);
    QCoro::Task<bool> setLockLandscape(bool enabled);
    // Sets the orientations of the current settings again.
    QCoro::Task<> reapply();

private:
    QCoro::Task<bool> save(AppDisplaySettings next);

    std::shared_ptr<StorageService> storage_;
    AppOrientationWriter orientationWriter_;
    bool supported_;
};

extern const Provider<AppDisplaySettings> initialAppDisplaySettingsProvider;
extern const Provider<bool> mobileDisplayModeSupportedProvider;
extern const Provider<AppOrientationWriter> appOrientationWriterProvider;
extern const Provider<AppDisplayModeController> appDisplayModeProvider;

}  // namespace verdane
