/*
 * Makes, restores and uses the Ed25519 key pair for update manifests. One pair, held in a
 * mutex-guarded holder, serves as the run's key: current makes it on first use, and restoreCurrent
 * replaces it with a saved one. The key id is derived from the public half, so it has to be worked
 * out again whenever that half changes.
 */
#include "update_signing_key.h"

#include "base64.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace verdane::test_service {
namespace {

// The temporary stream is closed at the end of its statement, before the rename, so the final name
// never stands for a half-written file.
void writeAtomically(const std::filesystem::path& file, const std::string& text) {
    const auto partial = std::filesystem::path(file.string() + ".partial");
    std::ofstream(partial) << text << '\n';
    std::filesystem::rename(partial, file);
}

struct CurrentKey {
    std::mutex mutex;
    std::optional<UpdateSigningKey> key;
};

CurrentKey& currentKey() {
    // Built on the first call, so it is ready even if another static object's initialiser asks for
    // the key.
    static CurrentKey instance;
    return instance;
}

}  // namespace

UpdateSigningKey::UpdateSigningKey() {
    // sodium_init gives 1 when it has already run; only a negative result is a failure, so further
    // keys can be made.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    deriveKeyId();
}

void UpdateSigningKey::deriveKeyId() {
    // Eight hexadecimal digits and the terminator. A public key starting 0a ff 10 03 gives
    // "test-service-0aff1003".
    char id[9];
    std::snprintf(id, sizeof id, "%02x%02x%02x%02x", publicKey_[0], publicKey_[1], publicKey_[2], publicKey_[3]);
    keyId_ = std::string("test-service-") + id;
}

const UpdateSigningKey& UpdateSigningKey::current() {
    CurrentKey& current = currentKey();
    std::lock_guard lock(current.mutex);
    if (!current.key) {
        current.key = UpdateSigningKey();
    }
    // The reference outlives the lock, and restoreCurrent assigns to the same object; hence the
    // rule to restore before serving.
    return *current.key;
}

void UpdateSigningKey::restoreCurrent(std::string_view secretKeyBase64) {
    const std::optional<std::string> secret = fromBase64(secretKeyBase64);
    // Checked before the copy below, which reads a full key's length. A malformed key leaves the
    // current one in place.
    if (!secret || secret->size() != crypto_sign_SECRETKEYBYTES) {
        throw std::invalid_argument("the saved update signing key is malformed");
    }
    // The constructor starts libsodium and makes a random pair; both halves and the id are then
    // replaced.
    UpdateSigningKey key;
    std::memcpy(key.secretKey_.data(), secret->data(), key.secretKey_.size());
    // A libsodium secret key contains its public key, so saving the secret half alone is enough.
    crypto_sign_ed25519_sk_to_pk(key.publicKey_.data(), key.secretKey_.data());
    key.deriveKeyId();
    CurrentKey& current = currentKey();
    std::lock_guard lock(current.mutex);
    current.key = key;
}

UpdateSigningKey UpdateSigningKey::fresh() { return UpdateSigningKey(); }

std::string UpdateSigningKey::sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // The length pointer is null because a detached signature has a fixed size, already reserved
    // above.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey_.data());
    return signature;
}

std::string UpdateSigningKey::publicKeyBase64() const {
    return toBase64(std::string_view(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
}

std::string UpdateSigningKey::secretKeyBase64() const {
    return toBase64(std::string_view(reinterpret_cast<const char*>(secretKey_.data()), secretKey_.size()));
}

void UpdateSigningKey::writeTrust(const std::filesystem::path& directory) const {
    std::filesystem::create_directories(directory);
    writeAtomically(directory / "update-public-key.txt", publicKeyBase64());
    writeAtomically(directory / "update-key-id.txt", keyId_);
}

}  // namespace verdane::test_service
