/*
 * Joins the configured manifest address and signing key, and passes a copy of both to each
 * verifier it creates.
 */
#include "features/updates/domain/update_trust.h"

#include "features/updates/domain/update_manifest_verifier.h"

namespace verdane {

UpdateTrust::UpdateTrust(QUrl manifestUri, UpdateSigningKey key)
    : manifestUri_(std::move(manifestUri)), key_(std::move(key)) {}

UpdateTrust UpdateTrust::fromConfig(const ApiConfig& config) {
    return UpdateTrust(config.updateManifestUrl(), config.updateKey());
}

UpdateManifestVerifier UpdateTrust::verifier(std::function<QDateTime()> clock) const {
    // The decoded length is not checked here; verify() refuses every manifest if it is wrong.
    const QByteArray publicKey = QByteArray::fromBase64(key_.publicKey.toLatin1());
    return UpdateManifestVerifier(publicKey, key_.keyId, *this, std::move(clock));
}

}  // namespace verdane
