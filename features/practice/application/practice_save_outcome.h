#pragma once
// How a failed calendar save ended, for the pages that show it: refused by
// the service with a status (the user may change and send again), or with its
// outcome open (no answer, or a status of 500 or more: only the identical
// retry may follow).
#include <exception>
#include <optional>

namespace verdane {

struct PracticeSaveFailure {
    // The service's status, none when no answer arrived or the error is another.
    std::optional<int> status;
    // The service refused with an answer (a UserApiException of any status).
    bool serviceRefusal = false;

    bool outcomeOpen() const { return !status || *status >= 500; }
    bool conflict() const { return status == 409; }
};

PracticeSaveFailure practiceSaveFailure(const std::exception_ptr& error);

}  // namespace verdane
