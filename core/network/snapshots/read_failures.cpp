/*
 * Sorts failures by rethrowing the pointer and letting the catch clauses pick on type, with a null
 * pointer or an unlisted type giving false. The two answers do not overlap on status codes: 403 is
 * denied, 503 is transient, and 400 or 429 is neither.
 */
#include "core/network/snapshots/read_failures.h"

#include "core/error/app_exceptions.h"
#include "core/network/snapshots/read_timeout.h"
#include "core/network/api/user_api_exception.h"

#include <optional>

namespace verdane {
namespace {

// A missing status is no proof of denial, so the stored copy survives it.
bool deniedStatus(const std::optional<int>& status) {
    return status && (*status == 401 || *status == 403 || *status == 404);
}

}  // namespace

bool isReadAccessDenied(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException&) {
        return true;
    } catch (const UserApiException& failure) {
        return deniedStatus(failure.statusCode());
    } catch (const ServerException& failure) {
        return deniedStatus(failure.code());
    } catch (...) {
        return false;
    }
}

bool isTransientReadError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException&) {
        return true;
    } catch (const TimeoutException&) {
        return true;
    } catch (const ServerException& failure) {
        return failure.code() && *failure.code() >= 500;
    } catch (const UserApiException& failure) {
        // A known status decides alone; the network flag counts when there is none, so a 404
        // marked network-unavailable is still not transient.
        if (failure.statusCode()) {
            return *failure.statusCode() >= 500;
        }
        return failure.networkUnavailable();
    } catch (...) {
        return false;
    }
}

}  // namespace verdane
