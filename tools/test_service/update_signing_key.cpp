#include "update_signing_key.h"

#include "base64.h"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace verdane::test_service {
namespace {

void writeAtomically(const std::filesystem::path& file, const std::string& text) {
    const auto partial = std::filesystem::path(file.string() + ".partial");
    std::ofstream(partial) << text << '\n';
    std::filesystem::rename(partial, file);
}

}  // namespace

UpdateSigningKey::UpdateSigningKey() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
    char id[9];
    std::snprintf(id, sizeof id, "%02x%02x%02x%02x", publicKey_[0], publicKey_[1], publicKey_[2], publicKey_[3]);
    keyId_ = std::string("test-service-") + id;
}

const UpdateSigningKey& UpdateSigningKey::current() {
    static const UpdateSigningKey key;
    return key;
}

UpdateSigningKey UpdateSigningKey::fresh() { return UpdateSigningKey(); }

std::string UpdateSigningKey::sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secretKey_.data());
    return signature;
}

std::string UpdateSigningKey::publicKeyBase64() const {
    return toBase64(std::string_view(reinterpret_cast<const char*>(publicKey_.data()), publicKey_.size()));
}

void UpdateSigningKey::writeTrust(const std::filesystem::path& directory) const {
    std::filesystem::create_directories(directory);
    writeAtomically(directory / "update-public-key.txt", publicKeyBase64());
    writeAtomically(directory / "update-key-id.txt", keyId_);
}

}  // namespace verdane::test_service
