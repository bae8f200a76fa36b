/*
 * Finds the handler registered for a channel, then runs one shared coroutine that checks the
 * arguments, yields to the event loop, awaits the handler and checks its result. The two
 * directions differ only in the handler table they search. The search happens when invoke() or
 * invokeApp() is called, not after the yield, so a handler registered in between serves later
 * calls only.
 */
#include "core/platform/platform_channel.h"

#include <QCoroTimer>

#include <chrono>

namespace verdane {

QString PlatformException::toString() const {
    const QString details = details_.isNull() ? QStringLiteral("null") : details_.toString();
    // The three-argument arg() fills all places in one pass, so a "%1" inside the code or message
    // stays as it is.
    return QStringLiteral("PlatformException(%1, %2, %3)").arg(code_, message(), details);
}

bool isChannelValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
        case QMetaType::Bool:
        case QMetaType::Int:
        // The stored type decides, not what it could convert to: a QStringList or an unsigned int
        // is refused. An invalid QVariant has UnknownType and passes as null.
        case QMetaType::LongLong:
        case QMetaType::Double:
        case QMetaType::QString:
        case QMetaType::QByteArray:
            return true;
        case QMetaType::QVariantList:
            for (const QVariant& item : value.toList()) {
                if (!isChannelValue(item)) {
                    return false;
                }
            }
            return true;
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it) {
                if (!isChannelValue(it.value())) {
                    return false;
                }
            }
            return true;
        }
        default:
            return false;
    }
}

void PlatformMessenger::replace(Handlers& handlers, const QString& channel, Handler handler) {
    if (handler) {
        // A new shared object takes the place of the old one, which is not assigned to: calls that
        // hold the old handler go on with it.
        handlers[channel] = std::make_shared<Handler>(std::move(handler));
    } else {
        handlers.erase(channel);
    }
}

void PlatformMessenger::setMethodCallHandler(const QString& channel, Handler handler) {
    replace(handlers_, channel, std::move(handler));
}

void PlatformMessenger::setAppMethodCallHandler(const QString& channel, Handler handler) {
    replace(appHandlers_, channel, std::move(handler));
}

QCoro::Task<QVariant> PlatformMessenger::invoke(QString channel, QString method, QVariant arguments) {
    // Held by the call, so replacing the handler meanwhile does not end it.
    auto found = handlers_.find(channel);
    return call(found == handlers_.end() ? nullptr : found->second, std::move(channel), std::move(method),
                std::move(arguments));
}

QCoro::Task<QVariant> PlatformMessenger::invokeApp(QString channel, QString method, QVariant arguments) {
    auto found = appHandlers_.find(channel);
    return call(found == appHandlers_.end() ? nullptr : found->second, std::move(channel), std::move(method),
                std::move(arguments));
}

QCoro::Task<QVariant> PlatformMessenger::call(std::shared_ptr<Handler> handler, QString channel, QString method,
                                              QVariant arguments) {
    if (!isChannelValue(arguments)) {
        // Thrown inside a coroutine, so the caller meets it on awaiting the task, not when calling
        // invoke().
        throw ArgumentError(
            QStringLiteral("Arguments of %1 on channel %2 are not channel values").arg(method, channel));
    }
    // The zero wait makes even a missing handler or an immediate answer arrive from the event
    // loop, never within the caller's own call.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(pause);
    if (!handler) {
        throw MissingPluginException(
            QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
    }
    // The handler parameter lives in this coroutine's frame, which keeps the function and its
    // captures alive while the handler's task is suspended.
    auto calling = (*handler)(method, arguments);
    QVariant result = co_await std::move(calling);
    if (!isChannelValue(result)) {
        throw ArgumentError(QStringLiteral("Result of %1 on channel %2 is not a channel value").arg(method, channel));
    }
    co_return result;
}

}  // namespace verdane
