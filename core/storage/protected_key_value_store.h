#pragma once
// The secure store of text values by key (sign-in secrets and the session
// document). Every operation may touch the disk and runs off the UI thread.
#include <QCoroTask>
#include <QString>

#include <optional>

namespace verdane {

class ProtectedKeyValueStore {
public:
    virtual ~ProtectedKeyValueStore() = default;
    // The stored text, or nullopt when absent.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting an absent key is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace verdane
