/*
 * Turns an error into text fit for the user. Messages of the two showable exception types are used
 * as they are, a Failure gives its own message, and the rest falls back to one generic sentence.
 * goalOperationFailure combines that text with a service code for the controllers to publish.
 */
#include "features/goals/application/goal_failure_text.h"

#include "core/error/app_exceptions.h"
#include "features/goals/domain/entities/goal_service_exception.h"

namespace verdane {
namespace {

// The message of the errors whose message is meant for users, else none.
std::optional<QString> goalShowableMessage(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppException*>(&error)) {
        return app->message();
    }
    if (const auto* service = dynamic_cast<const GoalServiceException*>(&error)) {
        return service->message();
    }
    return std::nullopt;
}

}  // namespace

QString goalGenericFailureText() { return QStringLiteral("操作失败，请重试"); }

QString goalFailureText(const Failure& failure) {
    if (const auto* unexpected = failure.as<UnexpectedFailure>()) {
        // An unexpected failure's own message is passed over; its stored exception is consulted
        // instead. It may hold another kind of value or a null pointer, and both lead to the
        // generic text.
        if (const auto* cause = std::get_if<std::shared_ptr<const std::exception>>(&unexpected->exception)) {
            if (*cause) {
                if (auto message = goalShowableMessage(**cause)) {
                    return *message;
                }
            }
        }
        return goalGenericFailureText();
    }
    const QString message = failure.message();
    return message.isEmpty() ? goalGenericFailureText() : message;
}

QString goalFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return goalFailureText(failure);
    } catch (const std::exception& e) {
        return goalShowableMessage(e).value_or(goalGenericFailureText());
    } catch (...) {
    }
    return goalGenericFailureText();
}

Failure goalOperationFailure(const std::exception_ptr& error) {
    // The error is rethrown here for its code and again inside goalFailureText for its text.
    // Errors of other types leave the code unset.
    std::optional<QString> code;
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        if (const auto* server = failure.as<ServerFailure>()) {
            code = server->code;
        }
    } catch (const ServerException& e) {
        code = e.errorCode();
    } catch (...) {
    }
    return ServerFailure{goalFailureText(error), code};
}

}  // namespace verdane
