#pragma once
// Believes a manifest body only after every check: size, envelope, key id,
// the Ed25519 signature over the payload bytes, payload schema and channel,
// validity window and every artifact. The first failing check decides the
// UpdateFailure code; nothing of a rejected manifest is kept.
#include "features/updates/domain/update_manifest.h"
#include "features/updates/domain/update_trust.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>

namespace verdane {

class UpdateManifestVerifier {
public:
    static constexpr qsizetype kMaximumBody = 262144;

    UpdateManifestVerifier(QByteArray publicKey, QString keyId, UpdateTrust trust,
                           std::function<QDateTime()> clock = {});

    const QByteArray& publicKey() const { return publicKey_; }
    const QString& keyId() const { return keyId_; }

    // `bytes` is the complete manifest body.
    UpdateManifest verify(const QByteArray& bytes) const;

private:
    QByteArray publicKey_;
    QString keyId_;
    UpdateTrust trust_;
    std::function<QDateTime()> clock_;
};

}  // namespace verdane
