#pragma once
// What the service advises the user to do after it refused an operation, read
// from the data of a failure envelope.
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace verdane {

enum class OperationRecovery {
    editInput,
    refreshState,
    contactAdmin,
    reauthenticate,
    reviewCost,
    retryRead,
    recoverOriginal,
    updateClient,
    unknown,
};

// "OperationRecovery." + the value's name.
QString operationRecoveryText(OperationRecovery recovery);

struct OperationFailureDetails {
    OperationRecovery recovery = OperationRecovery::unknown;
    std::optional<QString> requestId;
    QStringList fieldErrors;  // in the service's order, repeats kept

    // Only a UserApiException whose data is an object carries advice.
    static OperationFailureDetails fromError(const std::exception_ptr& error);
    bool operator==(const OperationFailureDetails&) const = default;
};

}  // namespace verdane
