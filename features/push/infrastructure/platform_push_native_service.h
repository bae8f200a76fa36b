#pragma once
// The native push side over the channel "com.hollowmere.verdane/push". A
// runner without a handler for it (this desktop build has no push service)
// answers every map call with the unavailable map, so route selection ends
// with "当前安装尚未启用远程通知".
#include "core/platform/platform_channel.h"
#include "features/push/domain/push_native_service.h"

#include <chrono>
#include <memory>

namespace verdane {

inline const QString kPushChannel = QStringLiteral("com.hollowmere.verdane/push");

class PlatformPushNativeService : public PushNativeService,
                                  public std::enable_shared_from_this<PlatformPushNativeService> {
public:
    explicit PlatformPushNativeService(std::shared_ptr<PlatformMessenger> messenger,
                                       std::chrono::milliseconds callLimit = std::chrono::seconds(20));
    // Answers the native side's "pushEvent" calls; call once after construction.
    void installEventHandler();

    QString platform() const override { return QStringLiteral("WINDOWS"); }
    QCoro::Task<Json> status() override;
    QCoro::Task<> configureRoute(Json route) override;
    QCoro::Task<Json> enable(bool requestPermission) override;
    QCoro::Task<> disable() override;
    QCoro::Task<Json> openSettings() override;
    QCoro::Task<std::vector<Json>> takeEvents() override;

private:
    QCoro::Task<Json> call(QString method, QVariant arguments, bool limited);

    std::shared_ptr<PlatformMessenger> messenger_;
    std::chrono::milliseconds callLimit_;
};

}  // namespace verdane
