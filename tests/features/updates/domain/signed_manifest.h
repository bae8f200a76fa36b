/*
 * Builds signed update manifests and a verifier that accepts them. manifestPayload gives the inner
 * JSON, bodyOf turns it into bytes, signedEnvelope signs and wraps those bytes, and a second
 * bodyOf gives the body to verify. The verifier must be made from the same SigningPair that
 * signed. Changes made before signedEnvelope stay validly signed; a change to the payload
 * afterwards breaks the signature.
 */
#pragma once
// Manifests signed with a key made for the test, in every form a forger might
// try: the payload and envelope are JSON the test changes before signing.
#include "core/json/json.h"
#include "features/updates/domain/update_manifest_verifier.h"

#include <QByteArray>
#include <QDateTime>

#include <sodium.h>

namespace verdane::test {

// Payload times are offsets from this instant and the verifier uses it as its clock, so results do
// not depend on the day the tests run.
inline const QDateTime kManifestNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

// Creates a fresh key pair on construction. Both arrays get their full size first, because
// libsodium writes a fixed number of bytes into them.
struct SigningPair {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');
    SigningPair() {
        // sodium_init returns 1 when the library is already initialised, so only a negative result
        // is an error and many pairs can be made in one process.
        if (sodium_init() < 0) {
            throw std::runtime_error("libsodium");
        }
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& message) const {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // The length output is not requested, since a detached signature has the fixed size
        // crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};

inline UpdateTrust manifestTrust(const SigningPair& pair) {
    return UpdateTrust(QUrl(QStringLiteral("https://verdane.app/updates/latest.json")),
                       UpdateSigningKey{QString::fromLatin1(pair.publicKey.toBase64()), QStringLiteral("key-1")});
}

inline Json windowsArtifact(const char* architecture = "x64", qint64 build = 120) {
    // The file name repeats platform, version and architecture. A test that changes one of those
    // fields must change the url too, unless the mismatch is what it wants.
    const std::string path = std::string("/downloads/verdane-windows-v1.4.2-") + architecture + ".exe";
    return Json{{"platform", "WINDOWS"},
                {"architecture", architecture},
                {"version", "1.4.2"},
                {"packageName", "com.hollowmere.verdane"},
                {"sha256", std::string(64, 'a')},
                {"url", "https://verdane.app" + path},
                {"notes", {{"en", "Fixes"}}},
                {"build", build},
                {"minimumSystem", 19041},
                {"size", 1024}};
}

inline Json manifestPayload(Json artifacts = Json::array({windowsArtifact()})) {
    const qint64 now = kManifestNow.toMSecsSinceEpoch();
    return Json{{"schemaVersion", 1},
                {"channel", "website"},
                {"publishedAt", now - 3'600'000},
                {"expiresAt", now + 7LL * 86'400'000},
                {"artifacts", std::move(artifacts)}};
}

// The envelope over the payload's bytes, signed by `pair`.
inline Json signedEnvelope(const SigningPair& pair, const QByteArray& payload) {
    // Only the payload bytes are signed. schemaVersion and keyId lie outside the signature, and
    // keyId must equal the id given in manifestTrust.
    return Json{{"schemaVersion", 1},
                {"keyId", "key-1"},
                {"payload", payload.toBase64().toStdString()},
                {"signature", pair.sign(payload).toBase64().toStdString()}};
}

inline QByteArray bodyOf(const Json& envelope) { return json::dump(envelope).toUtf8(); }

inline UpdateManifestVerifier manifestVerifier(const SigningPair& pair) {
    return manifestTrust(pair).verifier([] { return kManifestNow; });
}

}  // namespace verdane::test
