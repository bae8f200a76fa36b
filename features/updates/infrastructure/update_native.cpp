/*
 * Turns typed calls into method calls on the runner's channel and checks the type of each answer
 * it uses, so a malformed one becomes a TypeError rather than an empty value. Requests go out as a
 * method name, with a map of arguments where needed. Error reports come the other way, through one
 * handler set on the same channel. A failure of the call itself is not caught here and reaches
 * whoever awaits the task.
 */
#include "features/updates/infrastructure/update_native.h"

#include "core/error/platform_errors.h"

#include <QSet>

namespace verdane {
namespace {

// A code missing from this set is dropped by onNativeError, so a new one has to be added here
// before the handler can see it.
const QSet<QString>& nativeErrorCodes() {
    static const QSet<QString> codes{
        QStringLiteral("UPDATE_MACOS_FAILED"),      QStringLiteral("UPDATE_MACOS_READ_ONLY"),
        QStringLiteral("UPDATE_MACOS_TRANSLOCATED"), QStringLiteral("UPDATE_MACOS_PERMISSION"),
        QStringLiteral("UPDATE_MACOS_INSTALL_FAILED"), QStringLiteral("UPDATE_NETWORK_FAILED"),
        QStringLiteral("UPDATE_SIGNATURE_INVALID"), QStringLiteral("UPDATE_IDENTITY_MISMATCH"),
    };
    return codes;
}

// The channel's handler has to return a task, so an ignored call also gets one, finished with an
// invalid QVariant.
QCoro::Task<QVariant> answerNothing() { co_return QVariant(); }

}  // namespace

UpdateNative::UpdateNative(std::shared_ptr<PlatformMessenger> messenger) : channel_(std::move(messenger), kUpdatesChannel) {}

QCoro::Task<UpdateHost> UpdateNative::host() {
    auto calling = channel_.invokeMethod(QStringLiteral("host"));
    const QVariant answer = co_await std::move(calling);
    // Checked before toMap(), which gives an empty map for a type it cannot convert and would hide
    // the malformed answer.
    if (answer.typeId() != QMetaType::QVariantMap) {
        throw TypeError(QStringLiteral("The runner answered \"host\" without a map"));
    }
    co_return UpdateHost::fromJson(answer.toMap());
}

QCoro::Task<QString> UpdateNative::cache() {
    auto calling = channel_.invokeMethod(QStringLiteral("cacheDirectory"));
    const QVariant answer = co_await std::move(calling);
    if (answer.typeId() != QMetaType::QString) {
        throw TypeError(QStringLiteral("The runner answered \"cacheDirectory\" without a text"));
    }
    co_return answer.toString();
}

QCoro::Task<QString> UpdateNative::install(QString file, UpdateArtifact artifact, QString language) {
    const QVariantMap arguments{
        {QStringLiteral("path"), file},
        {QStringLiteral("sha256"), artifact.sha256},
        {QStringLiteral("size"), artifact.size},
        {QStringLiteral("build"), artifact.build},
        {QStringLiteral("packageName"), kUpdatePackageName},
        {QStringLiteral("language"), language},
    };
    auto calling = channel_.invokeMethod(QStringLiteral("install"), arguments);
    const QVariant answer = co_await std::move(calling);
    if (answer.typeId() != QMetaType::QString) {
        throw TypeError(QStringLiteral("The runner answered \"install\" without a text"));
    }
    co_return answer.toString();
}

QCoro::Task<> UpdateNative::macosCheck(UpdateArtifact artifact) {
    const QVariantMap arguments{
        {QStringLiteral("build"), artifact.build},
        {QStringLiteral("url"), artifact.url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("size"), artifact.size},
    };
    auto calling = channel_.invokeMethod(QStringLiteral("checkForUpdates"), arguments);
    // The answer is dropped; awaiting it only lets a failure reach the caller.
    co_await std::move(calling);
}

void UpdateNative::onNativeError(NativeErrorHandler handler) {
    if (!handler) {
        channel_.setAppMethodCallHandler({});
        return;
    }
    channel_.setAppMethodCallHandler([handler](QString method, QVariant arguments) {
        if (method == QLatin1String("updateError") && arguments.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = arguments.toMap();
            const QVariant code = map.value(QStringLiteral("code"));
            if (code.typeId() == QMetaType::QString && nativeErrorCodes().contains(code.toString())) {
                const QVariant nativeCode = map.value(QStringLiteral("nativeCode"));
                // A nativeCode of another type, such as text or a double, does not suppress the
                // report: the handler still gets the code, with nullopt for the number.
                const bool integral =
                    nativeCode.typeId() == QMetaType::Int || nativeCode.typeId() == QMetaType::LongLong;
                handler(code.toString(), integral ? std::optional<qint64>(nativeCode.toLongLong()) : std::nullopt);
            }
        }
        return answerNothing();
    });
}

}  // namespace verdane
