/*
 * Maps a caught exception to an update code and to the status, system code and type name kept with
 * it. The main function rethrows the pointer and lets its handlers pick the case, from specific
 * types down to `std::exception` and a catch-all, so an unfamiliar error still gets a result.
 * Transport errors share helpers that tell certificate failures from other network failures.
 */
#include "features/updates/application/update_failure_classification.h"

#include "core/diagnostics/diagnostic_sanitizers.h"
#include "core/error/data_format_exception.h"
#include "core/network/diagnostics/socket_exception.h"
#include "core/network/http/http_client_exception.h"
#include "core/network/upload/file_system_exception.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_failure.h"
#include "core/platform/file_lock.h"
#include "core/platform/platform_channel.h"
#include "features/updates/domain/update_failure.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace verdane {
namespace {

// The class name without its namespaces.
QString typeName(const std::type_info& type) {
    int status = 0;
    // `__cxa_demangle` allocates its result with `malloc`, so it must be released with `free`. If
    // it fails, the raw type name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    const QString name = status == 0 ? QString::fromLatin1(demangled.get()) : QString::fromLatin1(type.name());
    return name.section(QStringLiteral("::"), -1);
}

// The type is tested first because `toLongLong` would also convert text: a `QVariant` holding the
// string "12" yields nothing here, the integer 12 yields 12.
std::optional<qint64> integerDetails(const QVariant& details) {
    if (details.typeId() == QMetaType::Int || details.typeId() == QMetaType::LongLong) {
        return details.toLongLong();
    }
    return std::nullopt;
}

UpdateFailureClass transportClass(const WindowsHttpError& error, QString type) {
    const QString code = windowsHttpFailureKind(error) == HttpFailureKind::badCertificate ? updateCode::tlsFailed
                                                                                          : updateCode::networkFailed;
    return {code, std::nullopt, error.code(), std::move(type)};
}

// A wrapped `WindowsHttpError` supplies the system code whichever update code is chosen. The
// certificate test comes first, so a wrapped `DataFormatException` means `sizeMismatch` only for
// other kinds of failure.
UpdateFailureClass clientClass(const HttpClientException& failure) {
    const std::optional<qint64> osCode =
        failure.errorAs<WindowsHttpError>() ? std::optional<qint64>(failure.errorAs<WindowsHttpError>()->code())
                                            : std::nullopt;
    QString code = updateCode::networkFailed;
    if (failure.kind() == HttpFailureKind::badCertificate) {
        code = updateCode::tlsFailed;
    } else if (failure.errorAs<DataFormatException>() != nullptr) {
        code = updateCode::sizeMismatch;
    }
    return {code, std::nullopt, osCode, QStringLiteral("HttpClientException")};
}

}  // namespace

// `error` must hold an exception, since rethrowing a null pointer is undefined.
UpdateFailureClass classifyUpdateFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateFailure& failure) {
        return {failure.code(), failure.status(), std::nullopt, QStringLiteral("UpdateFailure")};
    } catch (const MissingPluginException&) {
        return {updateCode::buildUnsupported, std::nullopt, std::nullopt, QStringLiteral("MissingPluginException")};
    } catch (const PlatformException& failure) {
        // The native side's own code is kept when `safeCode` returns one; otherwise the failure is
        // recorded as `installFailed`.
        return {safeCode(failure.code()).value_or(updateCode::installFailed), std::nullopt,
                integerDetails(failure.details()), QStringLiteral("PlatformException")};
    } catch (const HttpClientException& failure) {
        return clientClass(failure);
    } catch (const WindowsHttpError& failure) {
        return transportClass(failure, QStringLiteral("WindowsHttpError"));
    } catch (const SocketException& failure) {
        return {updateCode::networkFailed, std::nullopt, failure.osCode(), QStringLiteral("SocketException")};
    } catch (const FileLockError& failure) {
        return {updateCode::storageFailed, std::nullopt, failure.osCode(), QStringLiteral("FileLockError")};
    } catch (const FileSystemException&) {
        return {updateCode::storageFailed, std::nullopt, std::nullopt, QStringLiteral("FileSystemException")};
    } catch (const std::exception& other) {
        // `typeid` on the reference gives the thrown type, not `std::exception`: a
        // `std::runtime_error` is recorded as "runtime_error".
        return {updateCode::failed, std::nullopt, std::nullopt, typeName(typeid(other))};
    } catch (...) {
        return {updateCode::failed, std::nullopt, std::nullopt, QStringLiteral("unknown")};
    }
}

}  // namespace verdane
