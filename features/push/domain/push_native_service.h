#pragma once
// The boundary to the native push side: its status, the chosen route, enabling
// and disabling delivery, buffered events and the system settings; events that
// arrive while the app runs go to one listener.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <vector>

namespace verdane {

class PushNativeService {
public:
    using EventListener = std::function<void(Json event)>;

    virtual ~PushNativeService() = default;

    virtual QString platform() const = 0;
    virtual QCoro::Task<Json> status() = 0;
    virtual QCoro::Task<> configureRoute(Json route) = 0;
    // {permissionGranted, token}.
    virtual QCoro::Task<Json> enable(bool requestPermission) = 0;
    virtual QCoro::Task<> disable() = 0;
    // The native answer; without a push channel {configured: false, reason}.
    virtual QCoro::Task<Json> openSettings() = 0;
    virtual QCoro::Task<std::vector<Json>> takeEvents() = 0;

    // Event maps {event, payload} that arrive while the app runs; none drops them.
    void setOnEvent(EventListener listener) { onEvent_ = std::move(listener); }
    const EventListener& onEvent() const { return onEvent_; }

private:
    EventListener onEvent_;
};

}  // namespace verdane
