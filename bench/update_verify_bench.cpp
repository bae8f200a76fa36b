// The manifest check on a manifest of the largest allowed size (256 KiB):
// UpdateManifestVerifier.verify beside the work it cannot avoid, libsodium's
// Ed25519 verification of the payload plus nlohmann parsing the same bytes
// (envelope and payload) with their base64 decoding.
#include "core/json/json.h"
#include "features/updates/domain/update_manifest_verifier.h"

#include <QByteArray>
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sodium.h>

namespace {

using namespace verdane;

// One manifest is built and signed with a new key pair on first use, before any timed loop, and
// both cases then read the same bytes. The first hands them to the verifier, the second does the
// decoding, signature check and parsing by direct library calls. This fixed moment serves as the
// verifier's clock and as the base of the manifest's dates, so the result does not depend on the
// day of the run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

// What a case needs to check the manifest: the envelope's bytes, the raw key for libsodium, and
// the same key wrapped in a trust for the verifier.
struct Signed {
    QByteArray body;
    // Has its full length from the start, because crypto_sign_keypair writes straight into the
    // buffer.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    // Supplies the manifest address at first; manifest() rebuilds it with the generated key and
    // keeps that address.
    UpdateTrust trust{QUrl(QStringLiteral("https://verdane.app/updates/latest.json")), UpdateSigningKey{}};
};

// Builds one artifact entry and carries the note three times, once per language, so the note's
// length drives the size of the manifest.
Json artifact(const char* platform, const char* architecture, const char* extension, const std::string& note) {
    // The platform is lower-cased for the path only: WINDOWS, x64 and exe end in
    // "-windows-v2.3.4-x64.exe". The version here must stay equal to the version field below.
    const std::string path = std::string("/downloads/verdane-") + QString::fromLatin1(platform).toLower().toStdString() +
                             "-v2.3.4-" + architecture + "." + extension;
    return Json{{"platform", platform},
                {"architecture", architecture},
                {"version", "2.3.4"},
                {"packageName", "com.hollowmere.verdane"},
                {"sha256", std::string(64, 'c')},
                {"url", "https://verdane.app" + path},
                {"notes", {{"en", note}, {"zh-CN", note}, {"zh-TW", note}}},
                {"build", 234},
                {"minimumSystem", 19041},
                {"size", 123456789}};
}

// A signed manifest as close below 262144 bytes as its notes allow.
const Signed& manifest() {
    static const Signed made = [] {
        Signed result;
        // libsodium has to be initialised before its other functions are used.
        sodium_init();
        QByteArray secret(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(result.publicKey.data()),
                            reinterpret_cast<unsigned char*>(secret.data()));
        // The key id "bench" must be the one written into the envelope below, since it ties the
        // signature to this key.
        result.trust = UpdateTrust(result.trust.manifestUri(),
                                   UpdateSigningKey{QString::fromLatin1(result.publicKey.toBase64()), "bench"});
        // Four artifacts with three notes each hold 12 copies, so the first pass has 192,000 bytes
        // of notes, or 256,000 in base64. Each further pass takes 200 off the note, which is 2,400
        // bytes of payload and 3,200 of base64. The first body that fits is returned.
        for (std::size_t noteLength = 16000;; noteLength -= 200) {
            const std::string note(noteLength, 'n');
            // Published one second before the fixed clock and expiring 24 hours after it, so that
            // clock falls inside the period.
            const Json payload{{"schemaVersion", 1},
                               {"channel", "website"},
                               {"publishedAt", kNow.toMSecsSinceEpoch() - 1000},
                               {"expiresAt", kNow.toMSecsSinceEpoch() + 86'400'000},
                               {"artifacts", Json::array({artifact("WINDOWS", "x64", "exe", note),
                                                          artifact("WINDOWS", "arm64", "exe", note),
                                                          artifact("MACOS", "universal", "dmg", note),
                                                          artifact("ANDROID", "universal", "apk", note)})}};
            // Serialised once, because the signature and the envelope must cover exactly the same
            // bytes.
            const QByteArray bytes = json::dump(payload).toUtf8();
            QByteArray signature(crypto_sign_BYTES, '\0');
            // The signature is made over the raw JSON, not its base64 form. Its length is fixed,
            // so the length output can be null.
            crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                                 reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                                 reinterpret_cast<const unsigned char*>(secret.constData()));
            const Json envelope{{"schemaVersion", 1},
                                {"keyId", "bench"},
                                {"payload", bytes.toBase64().toStdString()},
                                {"signature", signature.toBase64().toStdString()}};
            result.body = json::dump(envelope).toUtf8();
            // Uses the verifier's own limit, so the manifest follows if that constant changes.
            if (result.body.size() <= UpdateManifestVerifier::kMaximumBody) {
                return result;
            }
        }
    }();
    return made;
}

void BM_UpdateManifestVerify(benchmark::State& state) {
    const Signed& signed_ = manifest();
    // Replaces the system clock with the fixed moment; with the real time the manifest would count
    // as expired once its day had passed.
    const UpdateManifestVerifier verifier = signed_.trust.verifier([] { return kNow; });
    for (auto _ : state) {
        UpdateManifest result = verifier.verify(signed_.body);
        benchmark::DoNotOptimize(result);
    }
    // Reports the size actually reached, which may lie below the limit.
    state.counters["body_bytes"] = double(signed_.body.size());
    state.SetBytesProcessed(state.iterations() * signed_.body.size());
}
BENCHMARK(BM_UpdateManifestVerify)->Unit(benchmark::kMicrosecond);

void BM_SodiumVerifyPlusNlohmannParse(benchmark::State& state) {
    const Signed& signed_ = manifest();
    for (auto _ : state) {
        // Parses straight from the byte range, without copying the body into a string first.
        const Json envelope = Json::parse(signed_.body.constData(), signed_.body.constData() + signed_.body.size());
        const QByteArray payload =
            QByteArray::fromBase64(QByteArray::fromStdString(envelope["payload"].get<std::string>()));
        const QByteArray signature =
            QByteArray::fromBase64(QByteArray::fromStdString(envelope["signature"].get<std::string>()));
        // Takes the decoded payload, as that is what was signed; the base64 text would not match
        // the signature. A return value of 0 means the signature is valid.
        const int verified = crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.constData()),
            reinterpret_cast<const unsigned char*>(payload.constData()), payload.size(),
            reinterpret_cast<const unsigned char*>(signed_.publicKey.constData()));
        Json parsed = Json::parse(payload.constData(), payload.constData() + payload.size());
        benchmark::DoNotOptimize(verified);
        benchmark::DoNotOptimize(parsed);
    }
    // Counts the whole envelope, as the verifier's case does, so the two throughput figures can be
    // compared directly.
    state.SetBytesProcessed(state.iterations() * signed_.body.size());
}
BENCHMARK(BM_SodiumVerifyPlusNlohmannParse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
