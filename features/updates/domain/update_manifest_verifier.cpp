/*
 * Turns the bytes of a manifest into an UpdateManifest, or throws an UpdateFailure at the first
 * rule they break. The body is an envelope whose base64 payload is a second JSON document. The
 * signature is checked over the decoded payload bytes before these are parsed, so no payload field
 * is read from an unsigned document. After that come the payload's schema and channel, its time
 * window and its artifacts. The order of the steps decides which code the caller sees.
 */
#include "features/updates/domain/update_manifest_verifier.h"

#include "features/updates/domain/update_failure.h"
#include "features/updates/domain/update_json_rules.h"

#include <QSet>
#include <QStringDecoder>

#include <sodium.h>

#include <string_view>

namespace verdane {
namespace {

// Ten minutes, which allows for a local clock that runs behind the publisher's.
constexpr qint64 kFutureToleranceMs = 600'000;
// One hundred days of 86,400,000 ms.
constexpr qint64 kLongestValidityMs = 8'640'000'000;
// The instants a millisecond count can name: ±100,000,000 days around 1970.
constexpr qint64 kInstantLimitMs = 8'640'000'000'000'000;

[[noreturn]] void fail(const QString& code) { throw UpdateFailure(code); }

// The bytes as a JSON object, or UPDATE_MANIFEST_INVALID.
Json parseObject(const QByteArray& bytes) {
    // Decodes only to learn whether the bytes are valid UTF-8; the text itself is not used, and
    // the parser reads the original bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    Q_UNUSED(decoded);
    if (utf8.hasError()) {
        fail(updateCode::manifestInvalid);
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    Json document = Json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        fail(updateCode::manifestInvalid);
    }
    return document;
}

// Whether `key` holds the integer 1; a number with a fraction is not read as one.
bool isSchemaOne(const Json& object, const char* key) {
    // A value such as 1.0 throws here, while any other mismatch returns false and leaves the
    // choice of code to the caller: signatureInvalid for the envelope, manifestInvalid for the
    // payload.
    if (updateJson::isReal(object, key)) {
        fail(updateCode::manifestInvalid);
    }
    return updateJson::integer(object, key) == 1;
}

QByteArray base64Member(const Json& object, const char* key) {
    const std::optional<QString> text = updateJson::anyText(object, key);
    if (!text) {
        fail(updateCode::manifestInvalid);
    }
    // A character outside Latin-1 becomes '?', which is no base64 either.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        fail(updateCode::manifestInvalid);
    }
    return decoded.decoded;
}

// The limit also keeps the later arithmetic within 64 bits: two instants differ by at most
// 17,280,000,000,000,000 ms.
qint64 instantMember(const Json& object, const char* key) {
    const std::optional<qint64> value = updateJson::integer(object, key);
    if (!value || *value < -kInstantLimitMs || *value > kInstantLimitMs) {
        fail(updateCode::manifestInvalid);
    }
    return *value;
}

// The signature and key must already have libsodium's fixed lengths, because the call takes no
// length for either and would read past a shorter array. verify() tests both first.
bool signatureHolds(const QByteArray& signature, const QByteArray& payload, const QByteArray& publicKey) {
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure.
    if (sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(payload.constData()),
                                       static_cast<unsigned long long>(payload.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

}  // namespace

UpdateManifestVerifier::UpdateManifestVerifier(QByteArray publicKey, QString keyId, UpdateTrust trust,
                                               std::function<QDateTime()> clock)
    : publicKey_(std::move(publicKey)), keyId_(std::move(keyId)), trust_(std::move(trust)), clock_(std::move(clock)) {
    // Calling an empty std::function would throw, so the system clock stands in.
    if (!clock_) {
        clock_ = [] { return QDateTime::currentDateTimeUtc(); };
    }
}

UpdateManifest UpdateManifestVerifier::verify(const QByteArray& bytes) const {
    if (bytes.size() > kMaximumBody || publicKey_.size() != crypto_sign_PUBLICKEYBYTES) {
        fail(updateCode::manifestInvalid);
    }
    const Json envelope = parseObject(bytes);
    if (!isSchemaOne(envelope, "schemaVersion") || updateJson::anyText(envelope, "keyId") != keyId_) {
        fail(updateCode::signatureInvalid);
    }
    const QByteArray payloadBytes = base64Member(envelope, "payload");
    const QByteArray signature = base64Member(envelope, "signature");
    if (signature.size() != crypto_sign_BYTES || !signatureHolds(signature, payloadBytes, publicKey_)) {
        fail(updateCode::signatureInvalid);
    }

    const Json payload = parseObject(payloadBytes);
    if (!isSchemaOne(payload, "schemaVersion") || updateJson::anyText(payload, "channel") != QLatin1String("website")) {
        fail(updateCode::manifestInvalid);
    }
    const qint64 publishedAt = instantMember(payload, "publishedAt");
    const qint64 expiresAt = instantMember(payload, "expiresAt");
    // Read once, so that the checks below compare against the same instant.
    const qint64 now = clock_().toMSecsSinceEpoch();
    // A publication time 600,000 ms ahead still passes and 600,001 ms does not. A manifest whose
    // expiry equals now has already expired.
    if (publishedAt > now + kFutureToleranceMs || expiresAt <= now || expiresAt <= publishedAt ||
        expiresAt - publishedAt > kLongestValidityMs) {
        fail(updateCode::manifestExpired);
    }

    const auto artifacts = payload.find("artifacts");
    if (artifacts == payload.end() || !artifacts->is_array() || artifacts->empty() || artifacts->size() > 4) {
        fail(updateCode::manifestInvalid);
    }
    UpdateManifest manifest;
    QSet<QString> seen;
    for (const Json& entry : *artifacts) {
        if (!entry.is_object()) {
            fail(updateCode::manifestInvalid);
        }
        UpdateArtifact artifact = UpdateArtifact::fromJson(entry, trust_);
        // The key is, for example, "ANDROID:universal". Only exact repeats are refused here; a
        // universal installer beside a specific one passes and is settled in forHost().
        const QString slot = artifact.platform + QLatin1Char(':') + artifact.architecture;
        if (seen.contains(slot)) {
            fail(updateCode::manifestInvalid);
        }
        seen.insert(slot);
        manifest.artifacts.append(std::move(artifact));
    }
    manifest.expiresAt = QDateTime::fromMSecsSinceEpoch(expiresAt, Qt::UTC);
    return manifest;
}

}  // namespace verdane
