#pragma once
// A user's preferences: read one, read all, set one. Failures arrive as
// UserPreferenceFailure carrying a cache failure (storage) or an unexpected
// failure (anything else).
#include "core/error/failure.h"
#include "features/preferences/domain/user_preference.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <optional>
#include <string>

namespace verdane {

class UserPreferenceFailure : public std::exception {
public:
    explicit UserPreferenceFailure(Failure failure)
        : failure_(std::move(failure)), what_(failure_.message().toStdString()) {}
    const Failure& failure() const { return failure_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Failure failure_;
    std::string what_;
};

class UserPreferenceRepository {
public:
    virtual ~UserPreferenceRepository() = default;
    virtual QCoro::Task<std::optional<UserPreference>> getPreference(QString key) = 0;
    virtual QCoro::Task<QList<UserPreference>> getAllPreferences() = 0;
    // Stores the value as a user's own (not a system) preference, stamped now.
    virtual QCoro::Task<> setPreference(QString key, QString value) = 0;
};

}  // namespace verdane
