#pragma once
// Which "UPDATE_" code a failed check, download or install records, with
// what its diagnostic event carries of the error.
#include <QString>

#include <exception>
#include <optional>

namespace verdane {

struct UpdateFailureClass {
    QString code;
    // The HTTP status of an "UPDATE_HTTP_FAILED".
    std::optional<int> status;
    // The transport's WinHTTP code, the system's error number, or the runner's integer details.
    std::optional<qint64> osCode;
    // The name of the error's type.
    QString errorType;
};

UpdateFailureClass classifyUpdateFailure(const std::exception_ptr& error);

}  // namespace verdane
