/*
 * Decides which failed reads deserve another attempt and supplies the timer that waits between
 * attempts. The stored exception is rethrown to sort it by type; an HTTP client failure is then
 * judged by its cause and kind, and an unknown type counts as final.
 */
#include "features/updates/infrastructure/update_read_retry.h"

#include "core/error/data_format_exception.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/windows_http/windows_http_error.h"

#include <QCoroTimer>

namespace verdane {
namespace {

bool retryableWindowsCode(qint64 code) {
    return code == 12002 || code == 12007 || code == 12029 || code == 12030 || code == 12031;
}

bool retryableKind(HttpFailureKind kind) {
    return kind == HttpFailureKind::connectionTimeout || kind == HttpFailureKind::sendTimeout ||
           kind == HttpFailureKind::receiveTimeout || kind == HttpFailureKind::connectionError;
}

bool retryableClientFailure(const HttpClientException& failure) {
    // A listed transport code wins even over secure flags; with any other code, set flags make the
    // failure final whatever its kind.
    if (const auto* transport = failure.errorAs<WindowsHttpError>()) {
        if (retryableWindowsCode(transport->code())) {
            return true;
        }
        if (transport->secureFlags() != 0) {
            return false;
        }
    }
    // Tested before the kind, since malformed data stays final even when reported as a connection
    // error.
    if (failure.errorAs<DataFormatException>() != nullptr) {
        return false;
    }
    return failure.kind() != HttpFailureKind::badCertificate && retryableKind(failure.kind());
}

}  // namespace

UpdateRetryDelay timerRetryDelay() {
    return [](std::chrono::milliseconds delay) -> QCoro::Task<> {
        auto sleeping = QCoro::sleepFor(delay);
        co_await std::move(sleeping);
    };
}

bool retryableUpdateRead(const std::exception_ptr& error) {
    try {
        // The pointer must not be null: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const UpdateIncompleteBody&) {
        return true;
    } catch (const HttpClientException& failure) {
        return retryableClientFailure(failure);
    } catch (const SocketException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace verdane
