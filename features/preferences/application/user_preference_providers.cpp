/*
 * Builds the chain from storage and current user id through data source and repository to the
 * controller that lists all preferences. Each provider watches the one before it, so a change of
 * user rebuilds the chain and the new controller loads that user's values.
 */
#include "features/preferences/application/user_preference_providers.h"

#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/preferences/infrastructure/user_preference_local_datasource.h"
#include "features/preferences/infrastructure/user_preference_repository_impl.h"

namespace verdane {

UserPreferenceController::UserPreferenceController(std::shared_ptr<UserPreferenceRepository> repository)
    : StateNotifier(AsyncValue<QList<UserPreference>>::loading()), repository_(std::move(repository)) {
    tasks_.start(load());
}

// A failed read arrives as an error value through guard and is published like a result, so the
// state leaves loading either way. The self test skips this if the controller is gone.
QCoro::Task<> UserPreferenceController::load() {
    const auto self = guardOf(this);
    auto reading = AsyncValue<QList<UserPreference>>::guard(repository_->getAllPreferences());
    AsyncValue<QList<UserPreference>> value = co_await std::move(reading);
    if (self) {
        setState(std::move(value));
    }
}

const Provider<UserPreferenceLocalDatasourceImpl> userPreferenceLocalDatasourceProvider{
    "userPreferenceLocalDatasourceProvider", [](Ref& ref) {
        return std::make_shared<UserPreferenceLocalDatasourceImpl>(ref.watch(storageServiceProvider),
                                                                   *ref.watch(currentUserIdProvider));
    }};

// The lambda names its return type so that the implementation pointer converts to the interface
// type the provider is declared with.
const Provider<UserPreferenceRepository> userPreferenceRepositoryProvider{
    "userPreferenceRepositoryProvider", [](Ref& ref) -> std::shared_ptr<UserPreferenceRepository> {
        return std::make_shared<UserPreferenceRepositoryImpl>(ref.watch(userPreferenceLocalDatasourceProvider));
    }};

const Provider<UserPreferenceController> userPreferenceControllerProvider{
    "userPreferenceControllerProvider", [](Ref& ref) {
        return std::make_shared<UserPreferenceController>(ref.watch(userPreferenceRepositoryProvider));
    }};

}  // namespace verdane
