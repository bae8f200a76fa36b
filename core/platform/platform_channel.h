#pragma once
// Named method channels between the application and the runner's native side.
// Values are QVariants of null, bool, integer (qint64/int), double, QString, QByteArray,
// QVariantList and QVariantMap, nested freely; anything else is refused.
// Handlers are registered by channel name on one messenger (a container
// entry), one set per direction: the native side's handlers answer the
// application's calls, the application's handlers answer calls the native
// side makes. Calls are always answered asynchronously.
#include "core/error/platform_errors.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace verdane {

// A failure the native side reported.
class PlatformException : public TextFormError {
public:
    PlatformException(QString code, QString message, QVariant details = {})
        : TextFormError(std::move(message)), code_(std::move(code)), details_(std::move(details)) {}
    const QString& code() const { return code_; }
    const QVariant& details() const { return details_; }
    QString toString() const override;

private:
    QString code_;
    QVariant details_;
};

// No handler is registered for the channel.
class MissingPluginException : public TextFormError {
public:
    using TextFormError::TextFormError;
    QString toString() const override {
        return QStringLiteral("MissingPluginException(") + message() + QLatin1Char(')');
    }
};

bool isChannelValue(const QVariant& value);

class PlatformMessenger {
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariant arguments)>;

    // Replaces the native side's handler of the channel; an empty handler removes it.
    void setMethodCallHandler(const QString& channel, Handler handler);
    // A call of the application to the native side.
    QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments);

    // Replaces the application's handler of the channel; an empty handler removes it.
    void setAppMethodCallHandler(const QString& channel, Handler handler);
    // A call of the native side to the application.
    QCoro::Task<QVariant> invokeApp(QString channel, QString method, QVariant arguments);

private:
    using Handlers = std::map<QString, std::shared_ptr<Handler>>;
    static void replace(Handlers& handlers, const QString& channel, Handler handler);
    static QCoro::Task<QVariant> call(std::shared_ptr<Handler> handler, QString channel, QString method,
                                      QVariant arguments);

    Handlers handlers_;
    Handlers appHandlers_;
};

class PlatformChannel {
public:
    PlatformChannel(std::shared_ptr<PlatformMessenger> messenger, QString name)
        : messenger_(std::move(messenger)), name_(std::move(name)) {}
    const QString& name() const { return name_; }
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) {
        return messenger_->invoke(name_, std::move(method), std::move(arguments));
    }
    void setMethodCallHandler(PlatformMessenger::Handler handler) {
        messenger_->setMethodCallHandler(name_, std::move(handler));
    }
    // The application's side: answers the calls the native side makes on this channel.
    void setAppMethodCallHandler(PlatformMessenger::Handler handler) {
        messenger_->setAppMethodCallHandler(name_, std::move(handler));
    }

private:
    std::shared_ptr<PlatformMessenger> messenger_;
    QString name_;
};

}  // namespace verdane
