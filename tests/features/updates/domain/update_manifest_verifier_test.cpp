/*
 * Tests the manifest verifier from the raw body to the finished artifacts. The fixture owns a key
 * pair, a verifier that trusts it, and signedBody, which builds a good manifest, lets a case
 * change the payload before signing or the envelope after it, and returns the bytes. failureOf
 * turns verification into an optional code that can be compared with a table. Further tests cover
 * the size limit, damaged bodies, wrong keys and signed payloads that are not usable JSON.
 */
#include "features/updates/domain/update_manifest_verifier.h"

#include "features/updates/domain/update_failure.h"
#include "tests/features/updates/domain/signed_manifest.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace verdane {
namespace {

using test::bodyOf;
using test::kManifestNow;
using test::manifestPayload;
using test::signedEnvelope;
using test::SigningPair;
using test::windowsArtifact;

// Gives an empty optional when the body is accepted and the code when an UpdateFailure is thrown.
// Other exceptions are not caught, so one of those fails the test instead of passing as a refusal.
std::optional<QString> failureOf(const UpdateManifestVerifier& verifier, const QByteArray& body) {
    try {
        verifier.verify(body);
        return std::nullopt;
    } catch (const UpdateFailure& failure) {
        return failure.code();
    }
}

// kManifestNow is defined earlier in this translation unit through the header, so it is already
// initialised when this line reads it.
const qint64 kNow = kManifestNow.toMSecsSinceEpoch();
const qint64 kDay = 86'400'000;

class VerifyTest : public ::testing::Test {
protected:
    // Must stay declared before verifier, whose initialiser reads it; members are initialised in
    // declaration order. GoogleTest makes a new fixture for each test, so each test has its own
    // keys.
    SigningPair pair;
    UpdateManifestVerifier verifier = test::manifestVerifier(pair);

    // The body of a manifest whose payload (or signed envelope) a case changed.
    QByteArray signedBody(const std::function<void(Json&)>& payloadChange,
                          const std::function<void(Json&)>& envelopeChange = {}) const {
        Json payload = manifestPayload();
        // Called without a check, so a caller must pass a real function here; an empty
        // std::function would throw. Only the envelope change may be left out.
        payloadChange(payload);
        // Signing happens after the payload change, so the signature is valid for the changed
        // content and a refusal must come from a check on that content.
        Json envelope = signedEnvelope(pair, bodyOf(payload));
        if (envelopeChange) {
            // This change comes after signing, so it can break the match between payload and
            // signature.
            envelopeChange(envelope);
        }
        return bodyOf(envelope);
    }
};

TEST_F(VerifyTest, AGoodManifestGivesItsArtifactsInOrderAndItsExpiry) {
    const QByteArray body = signedBody([](Json& payload) {
        // Two architectures are used because a repeated platform and architecture pair is refused.
        // Their order here is the order expected in the result.
        payload["artifacts"] = Json::array({windowsArtifact("arm64"), windowsArtifact("x64")});
        payload["artifacts"][0]["notes"]["zh-CN"] = "修复";
        // An extra payload key must not cause a refusal.
        payload["unknown"] = "ignored";
    });
    const UpdateManifest manifest = verifier.verify(body);
    ASSERT_EQ(manifest.artifacts.size(), 2);
    EXPECT_EQ(manifest.artifacts[0].architecture, QStringLiteral("arm64"));
    EXPECT_EQ(manifest.artifacts[0].notes.value(QStringLiteral("zh-CN")), QStringLiteral("修复"));
    EXPECT_EQ(manifest.artifacts[1].url.toString(), QStringLiteral("https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe"));
    // The cache name is built from the sha256 and the installer's extension, while filename()
    // gives the last part of the url.
    EXPECT_EQ(manifest.artifacts[1].cacheName(), QString(64, QLatin1Char('a')) + QStringLiteral(".exe"));
    EXPECT_EQ(manifest.artifacts[1].filename(), QStringLiteral("verdane-windows-v1.4.2-x64.exe"));
    EXPECT_EQ(manifest.expiresAt.toMSecsSinceEpoch(), kNow + 7 * kDay);
}

TEST_F(VerifyTest, EveryCheckFailsWithItsOwnCodeAndTheFirstFailureWins) {
    struct Case {
        const char* name;
        std::function<void(Json&)> payload;
        std::function<void(Json&)> envelope;
        std::optional<QString> code;
    };
    // Turns a change to one artifact into a change to the whole payload, applied to its first
    // artifact. The inner lambda copies change, because it lives on after this call has returned.
    const auto artifact = [](std::function<void(Json&)> change) {
        return [change](Json& payload) { change(payload["artifacts"][0]); };
    };
    // Stands in for "no payload change" in rows that alter only the envelope, since signedBody
    // calls the payload function unconditionally.
    const auto none = [](Json&) {};
    const QString invalid = updateCode::manifestInvalid;
    const QString signature = updateCode::signatureInvalid;
    const QString expired = updateCode::manifestExpired;
    // An empty code means the manifest is accepted. Limits are tested as pairs, one value accepted
    // and its neighbour refused, such as 786432000 and 786432001 for size. Number types matter as
    // well as values: 1024.0 is whole but is written as a floating-point number, so it is invalid.
    // An envelope schemaVersion of 2 or "1" gives the signature code, yet 1.0 gives
    // manifestInvalid.
    const Case cases[] = {
        {"published 599 s ahead", [](Json& p) { p["publishedAt"] = kNow + 599'000; }, {}, std::nullopt},
        {"published 601 s ahead", [](Json& p) { p["publishedAt"] = kNow + 601'000; }, {}, expired},
        {"expired now", [](Json& p) { p["expiresAt"] = kNow; }, {}, expired},
        {"expires before published", [](Json& p) { p["expiresAt"] = p["publishedAt"].get<qint64>() - 1; }, {}, expired},
        {"valid exactly 100 days",
         [](Json& p) {
             // One day before now plus 99 days after it is exactly 100 days, which is the longest
             // accepted validity.
             p["publishedAt"] = kNow - kDay;
             p["expiresAt"] = kNow + 99 * kDay;
         },
         {}, std::nullopt},
        {"valid 100 days and 1 ms",
         [](Json& p) {
             p["publishedAt"] = kNow - kDay;
             // The extra millisecond makes the span 100 days and 1 ms. The expiry is still far in
             // the future, so only the length of the span can cause the refusal.
             p["expiresAt"] = kNow + 99 * kDay + 1;
         },
         {}, expired},
        {"envelope schema 2", none, [](Json& e) { e["schemaVersion"] = 2; }, signature},
        {"envelope schema as text", none, [](Json& e) { e["schemaVersion"] = "1"; }, signature},
        {"envelope schema 1.0", none, [](Json& e) { e["schemaVersion"] = 1.0; }, invalid},
        {"another key id", none, [](Json& e) { e["keyId"] = "key-2"; }, signature},
        {"key id missing", none, [](Json& e) { e.erase("keyId"); }, signature},
        {"payload schema 2 under a valid signature", [](Json& p) { p["schemaVersion"] = 2; }, {}, invalid},
        {"channel store", [](Json& p) { p["channel"] = "store"; }, {}, invalid},
        {"payload not text", none, [](Json& e) { e["payload"] = 5; }, invalid},
        {"payload not base64", none, [](Json& e) { e["payload"] = "@@@"; }, invalid},
        {"signature missing", none, [](Json& e) { e.erase("signature"); }, invalid},
        {"signature of 63 bytes", none,
         [](Json& e) {
             QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(e["signature"].get<std::string>()));
             // Drops the last of the 64 signature bytes. The text is encoded again afterwards, so
             // it is still valid base64 and only the length is wrong.
             bytes.chop(1);
             e["signature"] = bytes.toBase64().toStdString();
         },
         signature},
        {"a changed payload byte", none,
         [](Json& e) {
             QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(e["payload"].get<std::string>()));
             // Flipping one bit is certain to change the byte and keeps the length. The signature
             // code is expected even if the flip damages the JSON inside, so the signature has to
             // be checked before the payload is parsed.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
             e["payload"] = bytes.toBase64().toStdString();
         },
         signature},
        {"non-canonical signature (S + L)", none,
         [](Json& e) {
             static const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                                     0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                                     0,    0,    0,    0,    0,    0,    0,    0,
                                                     0,    0,    0,    0,    0,    0,    0,    0x10};
             // The second half of an Ed25519 signature is the number S, stored with its lowest
             // byte first. Raising S by the group order leaves the verification equation
             // satisfied, so a verifier has to check the range of S to refuse this second form of
             // the same signature.
             QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(e["signature"].get<std::string>()));
             unsigned carry = 0;
             for (int i = 0; i < 32; ++i) {
                 // Adds byte by byte with a carry: a sum of 0x110 stores 0x10 and carries 1. The
                 // cast matters because char may be signed, and a byte such as 0xed would then
                 // count as negative.
                 const unsigned sum = static_cast<unsigned char>(bytes[32 + i]) + order[i] + carry;
                 bytes[32 + i] = char(sum & 0xff);
                 carry = sum >> 8;
             }
             e["signature"] = bytes.toBase64().toStdString();
         },
         signature},
        {"publishedAt with a fraction", [](Json& p) { p["publishedAt"] = double(kNow) + 0.5; }, {}, invalid},
        {"expiresAt with an exponent", [](Json& p) { p["expiresAt"] = 1.9e12; }, {}, invalid},
        {"publishedAt beyond any instant", [](Json& p) { p["publishedAt"] = -9'000'000'000'000'000LL; }, {}, invalid},
        {"artifacts not an array", [](Json& p) { p["artifacts"] = Json::object(); }, {}, invalid},
        {"no artifacts", [](Json& p) { p["artifacts"] = Json::array(); }, {}, invalid},
        {"five artifacts",
         [](Json& p) {
             p["artifacts"] = Json::array();
             for (int i = 0; i < 5; ++i) {
                 p["artifacts"].push_back(windowsArtifact(i % 2 ? "x64" : "arm64"));
             }
         },
         {}, invalid},
        {"two WINDOWS/x64", [](Json& p) { p["artifacts"] = Json::array({windowsArtifact(), windowsArtifact()}); }, {},
         invalid},
        {"an artifact that is no object", [](Json& p) { p["artifacts"] = Json::array({"x"}); }, {}, invalid},
        {"Windows universal", artifact([](Json& a) { a["architecture"] = "universal"; }), {}, invalid},
        {"Android arm64",
         artifact([](Json& a) {
             a["platform"] = "ANDROID";
             a["architecture"] = "arm64";
             // The url is changed along with the architecture so that the file name agrees. The
             // refusal then comes from the pair ANDROID and arm64, not from a mismatched name.
             a["url"] = "https://verdane.app/downloads/verdane-android-v1.4.2-arm64.apk";
         }),
         {}, invalid},
        {"Android universal",
         artifact([](Json& a) {
             a["platform"] = "ANDROID";
             a["architecture"] = "universal";
             // The same three changes with "universal" are accepted, which shows that the Android
             // row above fails because of its architecture.
             a["url"] = "https://verdane.app/downloads/verdane-android-v1.4.2-universal.apk";
         }),
         {}, std::nullopt},
        {"LINUX", artifact([](Json& a) { a["platform"] = "LINUX"; }), {}, invalid},
        {"upper-case sha256", artifact([](Json& a) { a["sha256"] = std::string(64, 'A'); }), {}, invalid},
        {"version with four parts", artifact([](Json& a) { a["version"] = "1.4.2.1"; }), {}, invalid},
        {"another package", artifact([](Json& a) { a["packageName"] = "com.example.other"; }), {}, invalid},
        {"platform missing", artifact([](Json& a) { a.erase("platform"); }), {}, invalid},
        {"architecture of 2001 characters", artifact([](Json& a) { a["architecture"] = std::string(2001, 'x'); }), {},
         invalid},
        {"explicit port 443",
         artifact([](Json& a) { a["url"] = "https://verdane.app:443/downloads/verdane-windows-v1.4.2-x64.exe"; }), {},
         std::nullopt},
        {"port 8443",
         artifact([](Json& a) { a["url"] = "https://verdane.app:8443/downloads/verdane-windows-v1.4.2-x64.exe"; }), {},
         invalid},
        {"another host",
         artifact([](Json& a) { a["url"] = "https://downloads.example/downloads/verdane-windows-v1.4.2-x64.exe"; }), {},
         invalid},
        {"a query",
         artifact([](Json& a) { a["url"] = "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe?x=1"; }), {},
         invalid},
        {"a fragment",
         artifact([](Json& a) { a["url"] = "https://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe#x"; }), {},
         invalid},
        {"plain http",
         artifact([](Json& a) { a["url"] = "http://verdane.app/downloads/verdane-windows-v1.4.2-x64.exe"; }), {},
         invalid},
        {"the name of another version",
         artifact([](Json& a) { a["url"] = "https://verdane.app/downloads/verdane-windows-v1.4.1-x64.exe"; }), {},
         invalid},
        {"the name of another architecture",
         artifact([](Json& a) { a["url"] = "https://verdane.app/downloads/verdane-windows-v1.4.2-arm64.exe"; }), {},
         invalid},
        {"notes of 16000 characters", artifact([](Json& a) { a["notes"]["en"] = std::string(16000, 'n'); }), {},
         std::nullopt},
        {"notes of 16001 characters", artifact([](Json& a) { a["notes"]["en"] = std::string(16001, 'n'); }), {},
         invalid},
        // 8000 emoji are 32000 UTF-8 bytes but 16000 UTF-16 units.
        {"notes of 16000 UTF-16 units", artifact([](Json& a) {
             std::string text;
             for (int i = 0; i < 8000; ++i) {
                 text += "\xF0\x9F\x98\x80";
             }
             a["notes"]["en"] = text;
         }),
         {}, std::nullopt},
        {"notes not an object", artifact([](Json& a) { a["notes"] = "text"; }), {}, invalid},
        {"a note that is no text", artifact([](Json& a) { a["notes"]["en"] = 3; }), {}, invalid},
        {"size 786432000", artifact([](Json& a) { a["size"] = 786432000; }), {}, std::nullopt},
        {"size 786432001", artifact([](Json& a) { a["size"] = 786432001; }), {}, invalid},
        {"size 1024.0", artifact([](Json& a) { a["size"] = 1024.0; }), {}, invalid},
        {"build 0", artifact([](Json& a) { a["build"] = 0; }), {}, invalid},
        {"build 2147483648", artifact([](Json& a) { a["build"] = 2147483648LL; }), {}, invalid},
        {"build as text", artifact([](Json& a) { a["build"] = "120"; }), {}, invalid},
        {"minimumSystem 1000001", artifact([](Json& a) { a["minimumSystem"] = 1000001; }), {}, invalid},
    };
    for (const Case& c : cases) {
        // signedBody starts from a new payload for each row, so no change carries over into the
        // next one.
        EXPECT_EQ(failureOf(verifier, signedBody(c.payload, c.envelope)), c.code) << c.name;
    }
}

TEST_F(VerifyTest, TheBodyLimitIsCountedBeforeParsing) {
    QByteArray body = signedBody([](Json&) {});
    // Pads the body with spaces up to the limit. Trailing spaces are legal JSON whitespace and lie
    // outside the signed payload, so the padded body still parses and verifies.
    body.append(QByteArray(UpdateManifestVerifier::kMaximumBody - body.size(), ' '));
    // 256 times 1024 is 262144. An ASSERT is used because the checks on both sides of the limit
    // mean nothing if the size is off.
    ASSERT_EQ(body.size(), 262144);
    EXPECT_EQ(failureOf(verifier, body), std::nullopt) << "a body of exactly 256 KiB was refused";
    // One more space changes neither the JSON value nor the signature, so only the byte count can
    // cause the refusal.
    body.append(' ');
    EXPECT_EQ(failureOf(verifier, body), updateCode::manifestInvalid);
}

TEST_F(VerifyTest, ACutBodyAnotherKeyOrAShortPublicKeyIsRefused) {
    const QByteArray body = signedBody([](Json&) {});
    // Cutting three bytes removes the closing brace, so the body is no longer complete JSON.
    EXPECT_EQ(failureOf(verifier, body.left(body.size() - 3)), updateCode::manifestInvalid);
    // This is valid JSON, but an array where the envelope must be an object.
    EXPECT_EQ(failureOf(verifier, QByteArray("[1,2]")), updateCode::manifestInvalid);
    // The byte 0xff cannot occur in UTF-8, so the body is refused although its braces and quotes
    // are in order.
    EXPECT_EQ(failureOf(verifier, QByteArray("{\"keyId\":\"key-1\",\"schemaVersion\":1,\"x\":\"\xff\"}")),
              updateCode::manifestInvalid);

    SigningPair other;
    // Both verifiers use the id "key-1", so the key id check passes and the signature itself has
    // to fail against the other public key.
    EXPECT_EQ(failureOf(test::manifestVerifier(other), body), updateCode::signatureInvalid);

    // An Ed25519 public key has 32 bytes and this one has 31. The verifier is built directly to
    // pass the cut key, and the expected code is manifestInvalid, not signatureInvalid.
    const UpdateManifestVerifier shortKey(pair.publicKey.left(31), QStringLiteral("key-1"), test::manifestTrust(pair),
                                          [] { return kManifestNow; });
    EXPECT_EQ(failureOf(shortKey, body), updateCode::manifestInvalid);
}

TEST_F(VerifyTest, APayloadThatIsNoUtf8JsonObjectIsInvalidEvenWhenSigned) {
    // signedEnvelope takes raw bytes, so even text that is not JSON gets a valid signature. The
    // first payload is an array, not an object. In the second, 0xC3 opens a two-byte UTF-8
    // sequence but 0x28 is no continuation byte. The third cannot be parsed at all. A good
    // signature must not spare the payload these checks.
    for (const QByteArray& payload : {QByteArray("[1]"), QByteArray("{\"schemaVersion\":1,\"channel\":\"web\xC3\x28\"}"),
                                      QByteArray("not json")}) {
        EXPECT_EQ(failureOf(verifier, bodyOf(signedEnvelope(pair, payload))), updateCode::manifestInvalid)
            << payload.toStdString();
    }
}

}  // namespace
}  // namespace verdane
