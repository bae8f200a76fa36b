#pragma once
// The container entries of the user preferences. Each watches the current
// user, so signing in, out or switching accounts builds fresh ones.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/preferences/domain/user_preference_repository.h"

#include <QList>

namespace verdane {

class UserPreferenceLocalDatasourceImpl;

// Every preference of the user, loaded when the entry is built.
class UserPreferenceController : public StateNotifier<AsyncValue<QList<UserPreference>>> {
    Q_OBJECT
public:
    explicit UserPreferenceController(std::shared_ptr<UserPreferenceRepository> repository);

private:
    QCoro::Task<> load();
    std::shared_ptr<UserPreferenceRepository> repository_;
    OwnedTasks tasks_;
};

extern const Provider<UserPreferenceLocalDatasourceImpl> userPreferenceLocalDatasourceProvider;
extern const Provider<UserPreferenceRepository> userPreferenceRepositoryProvider;
extern const Provider<UserPreferenceController> userPreferenceControllerProvider;

}  // namespace verdane
