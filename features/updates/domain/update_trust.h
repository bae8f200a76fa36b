#pragma once
// The two trust anchors of this build: where the signed manifest is read
// (whose origin is the only host installers may come from) and the key that
// must have signed it.
#include "core/platform/api_config.h"

#include <QDateTime>
#include <QUrl>

#include <functional>

namespace verdane {

class UpdateManifestVerifier;

class UpdateTrust {
public:
    UpdateTrust(QUrl manifestUri, UpdateSigningKey key);
    // The manifest location and signing key of the settings.
    static UpdateTrust fromConfig(const ApiConfig& config);

    const QUrl& manifestUri() const { return manifestUri_; }
    // The update host: the manifest's host, and its port (443 when none is written).
    QString host() const { return manifestUri_.host(); }
    int port() const { return manifestUri_.port(443); }
    const UpdateSigningKey& key() const { return key_; }

    // A new verifier with the build's key and key id; `clock` gives "now"
    // (the system clock unless given).
    UpdateManifestVerifier verifier(std::function<QDateTime()> clock = {}) const;

private:
    QUrl manifestUri_;
    UpdateSigningKey key_;
};

}  // namespace verdane
