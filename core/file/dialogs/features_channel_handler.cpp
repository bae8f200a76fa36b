/*
 * Answers calls on the features channel by saving PNG bytes to a path the user picks. The handler
 * checks the method name and hands over to the savePng coroutine, which checks the bytes before
 * showing a dialog, so bad input never opens one.
 */
#include "core/file/dialogs/features_channel_handler.h"

#include "core/file/feature_file_service.h"
#include "core/file/features_channel.h"
#include "core/platform/local_time.h"

#include <QDateTime>

namespace verdane {
namespace {

QCoro::Task<QVariant> savePng(std::shared_ptr<FileDialogs> dialogs, QVariant arguments) {
    const QByteArray bytes = arguments.toMap().value(QStringLiteral("bytes")).toByteArray();
    // A missing "bytes" entry yields an empty array, which fails this test too.
    if (!bytes.startsWith("\x89PNG\r\n\x1A\n")) {
        co_return false;
    }
    const QString suggested = QStringLiteral("verdane-") +
                              localTime::now().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                              QStringLiteral(".png");
    auto choosing = dialogs->saveFile(suggested, {FileTypeGroup{QStringLiteral("PNG"), {}, {QStringLiteral("png")}}});
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) {
        co_return false;
    }
    try {
        auto writing = writeChosenFile(*path, bytes);
        co_await std::move(writing);
    } catch (const std::exception&) {
        co_return false;
    }
    co_return true;
}

}  // namespace

PlatformMessenger::Handler featuresChannelHandler(std::shared_ptr<FileDialogs> dialogs) {
    return [dialogs](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("savePng")) {
            // savePng takes its parameters by value, so they live on in the coroutine while the
            // dialog is open.
            return savePng(dialogs, std::move(arguments));
        }
        // The lambda is not itself a coroutine, so this leaves the call directly and not through
        // the returned task.
        throw MissingPluginException(QStringLiteral("No implementation found for method ") + method +
                                     QStringLiteral(" on channel ") + kFeaturesChannel);
    };
}

}  // namespace verdane
