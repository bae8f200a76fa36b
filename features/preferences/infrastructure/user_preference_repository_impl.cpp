/*
 * Passes each call to the local datasource and turns what it throws into a UserPreferenceFailure.
 * The three methods share one pattern: await inside a try, keep the exception, then hand it to
 * rethrowAsFailure() after the block. That last line is reached only on failure, since success has
 * already returned.
 */
#include "features/preferences/infrastructure/user_preference_repository_impl.h"

#include "core/error/app_exceptions.h"
#include "features/preferences/infrastructure/user_preference_local_datasource.h"

namespace verdane {
namespace {

// A storage failure keeps its message; anything else is unexpected, described by `what`.
[[noreturn]] void rethrowAsFailure(const std::exception_ptr& error, const QString& what) {
    try {
        // Rethrowing lets the handlers sort the stored exception by type. CacheException comes
        // first so that the general handler cannot take it.
        std::rethrow_exception(error);
    } catch (const CacheException& cache) {
        throw UserPreferenceFailure(CacheFailure{cache.message()});
    } catch (const std::exception& other) {
        throw UserPreferenceFailure(UnexpectedFailure{what + QStringLiteral(": ") + errorText(other),
                                                      std::make_shared<const std::runtime_error>(other.what())});
    }
}

}  // namespace

UserPreferenceRepositoryImpl::UserPreferenceRepositoryImpl(std::shared_ptr<UserPreferenceLocalDatasource> datasource,
                                                           Clock now)
    : datasource_(std::move(datasource)), now_(std::move(now)) {}

QCoro::Task<std::optional<UserPreference>> UserPreferenceRepositoryImpl::getPreference(QString key) {
    // The coroutine keeps its own reference, so the datasource stays alive when the repository is
    // destroyed during the wait. After the await only parameters and locals are used.
    const auto datasource = datasource_;
    std::exception_ptr failure;
    try {
        auto reading = datasource->getCachedPreference(key);
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsFailure(failure, QStringLiteral("Failed to get preference for key ") + key);
}

QCoro::Task<QList<UserPreference>> UserPreferenceRepositoryImpl::getAllPreferences() {
    const auto datasource = datasource_;
    std::exception_ptr failure;
    try {
        auto reading = datasource->getCachedPreferences();
        co_return co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsFailure(failure, QStringLiteral("Failed to get all preferences"));
}

QCoro::Task<> UserPreferenceRepositoryImpl::setPreference(QString key, QString value) {
    const auto datasource = datasource_;
    std::exception_ptr failure;
    try {
        // The key is copied because the failure text below still needs it, while the value can be
        // moved. The clock is called inside the try, so an exception from it is converted as well.
        auto writing = datasource->cachePreference(UserPreference{key, std::move(value), false, now_()});
        co_await std::move(writing);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsFailure(failure, QStringLiteral("Failed to set preference for key ") + key);
}

}  // namespace verdane
