/*
 * Checks how classifyUpdateFailure turns a caught exception into a code, an optional HTTP status,
 * an optional system error number and a type name. One table drives the test: a row wraps an
 * exception in an exception_ptr and states the four expected values, and a loop classifies the
 * exception and compares them. The rows run from update failures and platform channel errors,
 * through HTTP, socket and file errors, to an unrelated exception that must fall back to the
 * general code.
 */
#include "features/updates/application/update_failure_classification.h"

#include "core/error/data_format_exception.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/upload/file_system_exception.h"
#include "core/network/windows_http/windows_http_failure.h"
#include "core/platform/file_lock.h"
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_failure.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(UpdateFailureClassificationTest, EveryErrorGetsItsCodeAndWhatItsEventCarries) {
    struct Case {
        const char* name;
        // An exception_ptr keeps the concrete type of what it holds, so unrelated exception
        // classes fit in one array and can still be told apart when classified.
        std::exception_ptr error;
        QString code;
        std::optional<int> status;
        std::optional<qint64> osCode;
        // The outermost type is expected, without its namespace: a wrapped transport error reads
        // HttpClientException, and std::runtime_error reads runtime_error.
        QString errorType;
    };
    // Wraps a cause in an HttpClientException. The malformed length row depends on that cause: its
    // kind is connectionError, yet sizeMismatch is expected, so the kind alone must not decide the
    // code.
    const auto client = [](HttpFailureKind kind, std::exception_ptr cause) {
        return std::make_exception_ptr(HttpClientException(kind, {}, QStringLiteral("m"), std::move(cause)));
    };
    // Platform codes come in contrasting rows. UPDATE_ACCESS_DENIED passes through unchanged and
    // its integer detail 5 becomes osCode, "update denied" is replaced by installFailed, and the
    // detail "5" as text leaves osCode empty. A WindowsHttpError keeps its number whether it is
    // wrapped (12002) or bare (12029).
    const Case cases[] = {
        {"an update failure", std::make_exception_ptr(UpdateFailure(updateCode::httpFailed, 503)),
         updateCode::httpFailed, 503, std::nullopt, QStringLiteral("UpdateFailure")},
        {"no runner side", std::make_exception_ptr(MissingPluginException(QStringLiteral("none"))),
         updateCode::buildUnsupported, std::nullopt, std::nullopt, QStringLiteral("MissingPluginException")},
        {"a runner code", std::make_exception_ptr(PlatformException(QStringLiteral("UPDATE_ACCESS_DENIED"), {}, 5)),
         QStringLiteral("UPDATE_ACCESS_DENIED"), std::nullopt, 5, QStringLiteral("PlatformException")},
        {"a runner code in lower case", std::make_exception_ptr(PlatformException(QStringLiteral("update denied"), {})),
         updateCode::installFailed, std::nullopt, std::nullopt, QStringLiteral("PlatformException")},
        {"details that are no integer",
         std::make_exception_ptr(PlatformException(QStringLiteral("UPDATE_ACCESS_DENIED"), {}, QStringLiteral("5"))),
         QStringLiteral("UPDATE_ACCESS_DENIED"), std::nullopt, std::nullopt, QStringLiteral("PlatformException")},
        {"a certificate failure",
         std::make_exception_ptr(windowsHttpFailure(WindowsHttpError(12175, QStringLiteral("connect"), 8), {})),
         updateCode::tlsFailed, std::nullopt, 12175, QStringLiteral("HttpClientException")},
        {"a malformed length",
         client(HttpFailureKind::connectionError,
                std::make_exception_ptr(DataFormatException(QStringLiteral("x"), DataOperation::windowsResponseLength))),
         updateCode::sizeMismatch, std::nullopt, std::nullopt, QStringLiteral("HttpClientException")},
        {"a timeout of the bridge",
         std::make_exception_ptr(windowsHttpFailure(WindowsHttpError(12002, QStringLiteral("receive")), {})),
         updateCode::networkFailed, std::nullopt, 12002, QStringLiteral("HttpClientException")},
        {"a raw transport error", std::make_exception_ptr(WindowsHttpError(12029, QStringLiteral("connect"))),
         updateCode::networkFailed, std::nullopt, 12029, QStringLiteral("WindowsHttpError")},
        {"a socket failure", std::make_exception_ptr(SocketException(QStringLiteral("reset"), 104)),
         updateCode::networkFailed, std::nullopt, 104, QStringLiteral("SocketException")},
        {"a lock file that cannot be opened", std::make_exception_ptr(FileLockError(QStringLiteral("no"), 13)),
         updateCode::storageFailed, std::nullopt, 13, QStringLiteral("FileLockError")},
        {"a file that cannot be written",
         std::make_exception_ptr(FileSystemException(QStringLiteral("full"), QStringLiteral("/x"))),
         updateCode::storageFailed, std::nullopt, std::nullopt, QStringLiteral("FileSystemException")},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), updateCode::failed, std::nullopt,
         std::nullopt, QStringLiteral("runtime_error")},
    };
    for (const Case& c : cases) {
        const UpdateFailureClass chosen = classifyUpdateFailure(c.error);
        // Strings are compared as std::string so that a mismatch prints as readable text, and the
        // row name tells which case failed, because the loop goes on after a failure.
        EXPECT_EQ(chosen.code.toStdString(), c.code.toStdString()) << c.name;
        EXPECT_EQ(chosen.status, c.status) << c.name;
        EXPECT_EQ(chosen.osCode, c.osCode) << c.name;
        EXPECT_EQ(chosen.errorType.toStdString(), c.errorType.toStdString()) << c.name;
    }
}

}  // namespace
}  // namespace verdane
