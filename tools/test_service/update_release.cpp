/*
 * Turns a release document into a signed manifest and the list of installers that go with it. Each
 * artifact entry is completed with defaults, a download path and a digest; the entries form a
 * payload that is serialised once, signed, and carried in base64 inside an envelope. The order of
 * steps decides what the signature covers: "extra" and "payload" overrides are merged before
 * signing, "envelope" overrides after it, and each forge kind spoils one chosen step. Digests of
 * generated bodies are kept in a map shared by all requests and guarded by a mutex.
 */
#include "update_release.h"

#include "answer.h"
#include "ascii_case.h"
#include "base64.h"
#include "update_signing_key.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// 2,592,000,000 ms, more than a 32-bit int holds, so the product starts as long long.
constexpr long long kThirtyDaysMs = 30LL * 24 * 3600 * 1000;

// The comparison is case-sensitive, and every platform other than these two gets "exe".
std::string extensionOf(const std::string& platform) {
    if (platform == "ANDROID") {
        return "apk";
    }
    if (platform == "MACOS") {
        return "dmg";
    }
    return "exe";
}

// The result refers into `object`, which must outlive it. An artifact that is not an object has no
// members to find and is reported the same way.
const Json& requiredMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw std::invalid_argument(std::string("an artifact needs \"") + key + "\"");
    }
    return *found;
}

// Members of the override replace those of the same name and add new ones, whatever their type, so
// a test can publish values of the wrong kind. An absent key changes nothing.
void mergeInto(Json& target, const Json& document, const char* key) {
    const auto extra = document.find(key);
    if (extra == document.end()) {
        return;
    }
    if (!extra->is_object()) {
        throw std::invalid_argument(std::string("\"") + key + "\" must be an object");
    }
    for (const auto& [name, value] : extra->items()) {
        target[name] = value;
    }
}

// The signature with L, the order of the group, added to its S half: the
// same point, but not the canonical encoding a verifier must demand.
std::string nonCanonical(std::string signature) {
    static const unsigned char order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                                            0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    unsigned carry = 0;
    // The signature is 32 bytes of R followed by 32 bytes of S, least significant byte first, so
    // the addition runs upwards from index 32. With a first S byte of 0x20, 0x20 + 0xed = 0x10d
    // stores 0x0d and carries 1. S is below L and 2L fits in 32 bytes, so no carry is left over.
    for (int i = 0; i < 32; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed.
        const unsigned sum = static_cast<unsigned char>(signature[32 + i]) + order[i] + carry;
        signature[32 + i] = static_cast<char>(sum & 0xff);
        carry = sum >> 8;
    }
    return signature;
}

Json artifactJson(const Json& spec, const std::string& origin, std::vector<PublishedInstaller>& installers) {
    const std::string platform = requiredMember(spec, "platform").get<std::string>();
    const std::string architecture = requiredMember(spec, "architecture").get<std::string>();
    const std::string version = requiredMember(spec, "version").get<std::string>();
    const std::uint64_t size = requiredMember(spec, "size").get<std::uint64_t>();
    // WINDOWS, 1.0.1 and x64 give "/downloads/verdane-windows-v1.0.1-x64.exe".
    const std::string path =
        "/downloads/verdane-" + lowerCase(platform) + "-v" + version + "-" + architecture + "." + extensionOf(platform);
    // The installer is listed under the derived path and the given size even when "url", "sha256"
    // or "extra" make the manifest say something else; that is how a mismatch between manifest and
    // download is set up.
    installers.push_back({path, size});
    // The digest is chosen with a conditional rather than value(), which would work out its
    // default, hashing the whole body, even when an override is given.
    Json artifact{
        {"platform", platform},
        {"architecture", architecture},
        {"version", version},
        {"packageName", spec.value("packageName", std::string("com.hollowmere.verdane"))},
        {"sha256", spec.contains("sha256") ? spec.at("sha256").get<std::string>() : generatedSha256(size)},
        {"url", spec.value("url", origin + path)},
        {"notes", spec.value("notes", Json::object())},
        {"build", requiredMember(spec, "build")},
        {"minimumSystem", spec.value("minimumSystem", Json(1))},
        {"size", size},
    };
    // Merged last, so it can replace any member set above.
    mergeInto(artifact, spec, "extra");
    return artifact;
}

}  // namespace

// The stored form, which fromJson reads back; the member names must match there, and
// currentRelease looks for "manifest".
Json PublishedRelease::toJson() const {
    Json list = Json::array();
    for (const PublishedInstaller& installer : installers) {
        list.push_back({{"path", installer.path}, {"size", installer.size}});
    }
    return {{"manifest", manifest}, {"installers", list}};
}

PublishedRelease PublishedRelease::fromJson(const Json& document) {
    PublishedRelease release;
    release.manifest = document.at("manifest").get<std::string>();
    for (const Json& installer : document.at("installers")) {
        release.installers.push_back({installer.at("path").get<std::string>(), installer.at("size").get<std::uint64_t>()});
    }
    return release;
}

std::string generatedSha256(std::uint64_t size) {
    static std::mutex mutex;
    static std::map<std::uint64_t, std::string> known;
    {
        // The lock is held for the lookup only, so a long hash does not hold up other requests.
        // Two threads may hash the same size at once; both get the same text, and emplace keeps
        // the first.
        std::lock_guard lock(mutex);
        if (const auto found = known.find(size); found != known.end()) {
            return found->second;
        }
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::string block;
    for (std::uint64_t offset = 0; offset < size;) {
        // Works in blocks of at most 1 MiB to bound memory: 2.5 MiB is hashed as 1, 1 and 0.5 MiB.
        // For size 0 the loop is skipped and the digest is that of an empty message.
        const std::uint64_t end = std::min<std::uint64_t>(size, offset + (1 << 20));
        block.resize(end - offset);
        for (std::uint64_t i = offset; i < end; ++i) {
            // The byte depends on its position in the whole body, not in the block.
            block[i - offset] = generatedByte(i);
        }
        EVP_DigestUpdate(context.get(), block.data(), block.size());
        offset = end;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: 0xa7 becomes "a7", and the 32 bytes become 64 characters.
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0f]);
    }
    std::lock_guard lock(mutex);
    known.emplace(size, text);
    return text;
}

Json defaultReleaseDocument() {
    const Json notes{{"en", "Faster start-up and clearer update messages."},
                     {"zh", "启动更快，更新提示更清楚。"},
                     {"zh-TW", "啟動更快，更新提示更清楚。"}};
    Json artifacts = Json::array();
    for (const char* architecture : {"x64", "arm64"}) {
        artifacts.push_back({{"platform", "WINDOWS"},
                             {"architecture", architecture},
                             {"version", "1.0.1"},
                             {"build", 2},
                             {"minimumSystem", 1},
                             {"size", 4 << 20},
                             {"notes", notes}});
    }
    return {{"artifacts", artifacts}};
}

PublishedRelease publishRelease(const Json& document, const std::string& origin, long long nowMs) {
    if (!document.is_object() || !document.contains("artifacts") || !document.at("artifacts").is_array()) {
        throw std::invalid_argument("a release document has an \"artifacts\" array");
    }
    PublishedRelease release;
    Json artifacts = Json::array();
    // JSON errors such as a size given as text become std::invalid_argument; the one
    // requiredMember throws is of another family and passes through unchanged.
    try {
        for (const Json& spec : document.at("artifacts")) {
            artifacts.push_back(artifactJson(spec, origin, release.installers));
        }
    } catch (const Json::exception& error) {
        throw std::invalid_argument(std::string("a malformed artifact: ") + error.what());
    }
    // The default expiry counts from the document's own "publishedAt", not from now, so a
    // publication time more than 30 days back gives an expired release unless "expiresAt" is set.
    const long long publishedAt = document.value("publishedAt", nowMs);
    Json payload{
        {"schemaVersion", 1},
        {"channel", "website"},
        {"publishedAt", publishedAt},
        {"expiresAt", document.value("expiresAt", publishedAt + kThirtyDaysMs)},
        {"artifacts", artifacts},
    };
    mergeInto(payload, document, "payload");
    // Dumped once: the same bytes are signed and encoded, so a verifier need not reproduce the
    // formatting.
    std::string payloadBytes = payload.dump();
    const std::string forge = document.value("forge", std::string());
    const UpdateSigningKey& key = UpdateSigningKey::current();
    // With "other-key" the envelope still names the run's key id, so a client picks the right key
    // and the signature does not match it.
    std::string signature = forge == "other-key" ? UpdateSigningKey::fresh().sign(payloadBytes) : key.sign(payloadBytes);
    // Changed after signing, so the signature no longer fits. Flipping the lowest bit of the
    // middle byte keeps the length.
    if (forge == "payload-byte") {
        payloadBytes[payloadBytes.size() / 2] ^= 0x01;
    } else if (forge == "short-signature") {
        // Leaves 63 of the 64 bytes.
        signature.pop_back();
    } else if (forge == "non-canonical") {
        signature = nonCanonical(signature);
    } else if (!forge.empty() && forge != "other-key" && forge != "key-id" && forge != "truncated") {
        // "key-id" and "truncated" take effect further down, so they are let through here; a
        // misspelt kind is refused instead of yielding a valid release.
        throw std::invalid_argument("unknown forge \"" + forge + "\"");
    }
    Json envelope{
        {"schemaVersion", 1},
        {"keyId", forge == "key-id" ? std::string("another-key") : key.keyId()},
        {"payload", toBase64(payloadBytes)},
        {"signature", toBase64(signature)},
    };
    // Outside the signature: these members can be changed, "payload" and "signature" included,
    // without anything being signed again.
    mergeInto(envelope, document, "envelope");
    release.manifest = envelope.dump();
    if (forge == "truncated") {
        // Half of the text loses the closing brace, so it no longer parses as JSON.
        release.manifest.resize(release.manifest.size() / 2);
    }
    return release;
}

}  // namespace verdane::test_service
