/*
 * Carries each push operation as a method call over one platform channel and turns the answers
 * into Json. Calls that expect a map share call(), which applies the time limit and replaces a
 * missing channel handler by the unavailable map; takeEvents expects a list and does its own
 * checks. In the other direction, native "pushEvent" calls go to the registered listener. The
 * coroutines copy the members they need before they first suspend, so they do not touch the
 * service object after that.
 */
#include "features/push/infrastructure/platform_push_native_service.h"

#include "core/network/snapshots/read_timeout.h"
#include "core/platform/channel_json.h"

namespace verdane {
namespace {

// Shaped like a native status, so selectPushRoute sees configured as false and shows this reason.
Json pushUnavailableMap() {
    return Json{{"configured", false}, {"permissionGranted", false}, {"reason", "当前安装尚未启用远程通知"}};
}

QCoro::Task<QVariant> invokePushChannel(std::shared_ptr<PlatformMessenger> messenger, QString method,
                                        QVariant arguments) {
    auto calling = messenger->invoke(kPushChannel, std::move(method), std::move(arguments));
    co_return co_await std::move(calling);
}

QCoro::Task<QVariant> pushNoAnswer() { co_return QVariant(); }

}  // namespace

PlatformPushNativeService::PlatformPushNativeService(std::shared_ptr<PlatformMessenger> messenger,
                                                     std::chrono::milliseconds callLimit)
    : messenger_(std::move(messenger)), callLimit_(callLimit) {}

void PlatformPushNativeService::installEventHandler() {
    // The handler must not keep the service alive. A call that arrives after the service is gone
    // is dropped and still answered with a null value.
    const std::weak_ptr<PlatformPushNativeService> weak = weak_from_this();
    messenger_->setAppMethodCallHandler(
        kPushChannel, [weak](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
            const std::shared_ptr<PlatformPushNativeService> self = weak.lock();
            if (self && method == QLatin1String("pushEvent") && arguments.typeId() == QMetaType::QVariantMap &&
                self->onEvent()) {
                // Run from a copy, so a listener that calls setOnEvent does not destroy the
                // function being executed.
                const EventListener listener = self->onEvent();
                listener(jsonFromChannelValue(arguments));
            }
            return pushNoAnswer();
        });
}

QCoro::Task<Json> PlatformPushNativeService::call(QString method, QVariant arguments, bool limited) {
    const std::shared_ptr<PlatformMessenger> messenger = messenger_;
    const std::chrono::milliseconds limit = callLimit_;
    try {
        auto calling = invokePushChannel(messenger, std::move(method), std::move(arguments));
        QVariant answer;
        if (limited) {
            auto timed = withTimeout(std::move(calling), limit);
            answer = co_await std::move(timed);
        } else {
            answer = co_await std::move(calling);
        }
        const Json map = jsonFromChannelValue(answer);
        // An answer that is not a map becomes an empty object, which selectPushRoute treats as not
        // configured.
        co_return map.is_object() ? map : Json::object();
    } catch (const MissingPluginException&) {
        // Only the missing handler is turned into an answer; other exceptions reach the awaiting
        // caller.
        co_return pushUnavailableMap();
    }
}

QCoro::Task<Json> PlatformPushNativeService::status() {
    auto calling = call(QStringLiteral("status"), {}, true);
    co_return co_await std::move(calling);
}

QCoro::Task<> PlatformPushNativeService::configureRoute(Json route) {
    // The answer is dropped, so without a channel handler this completes normally.
    auto calling = call(QStringLiteral("configureRoute"), channelValueFromJson(route), true);
    co_await std::move(calling);
}

QCoro::Task<Json> PlatformPushNativeService::enable(bool requestPermission) {
    // A permission prompt can wait on the user for any length of time, so enable(true) runs
    // without the limit and enable(false) with it.
    auto calling = call(QStringLiteral("enable"), QVariantMap{{QStringLiteral("requestPermission"), requestPermission}},
                        !requestPermission);
    co_return co_await std::move(calling);
}

QCoro::Task<> PlatformPushNativeService::disable() {
    auto calling = call(QStringLiteral("disable"), {}, true);
    co_await std::move(calling);
}

QCoro::Task<Json> PlatformPushNativeService::openSettings() {
    auto calling = call(QStringLiteral("openSettings"), {}, false);
    co_return co_await std::move(calling);
}

QCoro::Task<std::vector<Json>> PlatformPushNativeService::takeEvents() {
    const std::shared_ptr<PlatformMessenger> messenger = messenger_;
    std::vector<Json> events;
    try {
        auto calling = invokePushChannel(messenger, QStringLiteral("takeEvents"), {});
        const QVariant answer = co_await std::move(calling);
        // Null stands for no events and is tested first, since the list check below would refuse
        // it.
        if (answer.isNull()) {
            co_return events;
        }
        if (answer.typeId() != QMetaType::QVariantList) {
            throw FormatException(QStringLiteral("takeEvents did not answer a list"));
        }
        // A single element that is not a map fails the whole call, so the caller gets the full
        // batch or an exception.
        for (const QVariant& item : answer.toList()) {
            if (item.typeId() != QMetaType::QVariantMap) {
                throw FormatException(QStringLiteral("takeEvents answered an element that is not a map"));
            }
            events.push_back(jsonFromChannelValue(item));
        }
    } catch (const MissingPluginException&) {
        events.clear();
    }
    co_return events;
}

}  // namespace verdane
