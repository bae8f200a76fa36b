/*
 * Sorts the exception of a failed save by rethrowing it, because an exception_ptr can only be
 * examined in a handler. The pointer must not be null.
 */
#include "features/practice/application/practice_save_outcome.h"

#include "core/network/api/user_api_exception.h"

namespace verdane {

PracticeSaveFailure practiceSaveFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return {failure.statusCode(), true};
    } catch (...) {
        return {};
    }
}

}  // namespace verdane
