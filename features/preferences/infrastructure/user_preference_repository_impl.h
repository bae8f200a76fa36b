/*
 * Offers the user preferences by delegating to a shared local datasource, with a replaceable clock
 * that supplies the time stamped on each write.
 */
#pragma once
// The preference repository over the local store; it has no service side.
#include "features/preferences/domain/user_preference_repository.h"

#include <functional>
#include <memory>

namespace verdane {

class UserPreferenceLocalDatasource;

class UserPreferenceRepositoryImpl : public UserPreferenceRepository {
public:
    using Clock = std::function<QDateTime()>;
    // The clock must be callable: an empty std::function would throw at each setPreference(). The
    // default takes the current system time.
    explicit UserPreferenceRepositoryImpl(std::shared_ptr<UserPreferenceLocalDatasource> datasource,
                                          Clock now = &QDateTime::currentDateTime);

    QCoro::Task<std::optional<UserPreference>> getPreference(QString key) override;
    QCoro::Task<QList<UserPreference>> getAllPreferences() override;
    QCoro::Task<> setPreference(QString key, QString value) override;

private:
    std::shared_ptr<UserPreferenceLocalDatasource> datasource_;
    Clock now_;
};

}  // namespace verdane
