#pragma once
// The Ed25519 key pair this run of the service signs update manifests with:
// made at start, or taken over from an earlier run kept in a state directory.
// The public half (standard base64) and its key id are written beside the CA
// certificate, so that a client started against this run can be told to trust it.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace verdane::test_service {

class UpdateSigningKey {
public:
    // The run's key, made on first use unless an earlier one was restored.
    static const UpdateSigningKey& current();
    // Makes the key with this secret half (standard base64, as secretKeyBase64
    // gave it) the run's key; call before serving. Throws std::invalid_argument
    // when it is not a 64-byte Ed25519 secret key.
    static void restoreCurrent(std::string_view secretKeyBase64);
    // A key of its own (for manifests signed by another key).
    static UpdateSigningKey fresh();

    // The 64-byte detached signature of `message`.
    std::string sign(std::string_view message) const;
    std::string publicKeyBase64() const;
    std::string secretKeyBase64() const;
    const std::string& keyId() const { return keyId_; }

    // Writes update-public-key.txt and update-key-id.txt into `directory`.
    void writeTrust(const std::filesystem::path& directory) const;

private:
    UpdateSigningKey();
    void deriveKeyId();
    std::array<unsigned char, 32> publicKey_{};
    std::array<unsigned char, 64> secretKey_{};
    std::string keyId_;
};

}  // namespace verdane::test_service
