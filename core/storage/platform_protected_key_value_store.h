#pragma once
// The secure store on this platform: each value is sealed with libsodium's
// crypto_secretbox under a random per-user key kept in a 0600 key file beside
// the data. Files are named by the SHA-256 of the key, so neither key names
// nor values appear in the clear; each sealed value also carries its key, so a
// file moved under another name is refused.
#include "core/storage/protected_key_value_store.h"

#include <memory>

namespace verdane {

class PlatformProtectedKeyValueStore : public ProtectedKeyValueStore {
public:
    // `folder` empty: "protected_storage" in the application-support folder,
    // found on first use (building the store touches no file).
    explicit PlatformProtectedKeyValueStore(QString folder = {});
    ~PlatformProtectedKeyValueStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    struct Vault;

private:
    std::shared_ptr<Vault> vault_;
};

}  // namespace verdane
