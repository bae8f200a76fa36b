#pragma once
// A published release: the signed manifest "/updates/latest.json" serves and
// the installers "/downloads/…" serve. Installer bodies are generated (byte i
// is generatedByte(i)), so a release names only their sizes.
//
// The publishing document (POST /__control/updates/manifest):
//   {"artifacts": [{"platform", "architecture", "version", "build", "minimumSystem", "size",
//                   "notes" (object), optional "sha256", "url", "packageName" overrides,
//                   optional "extra" (object merged into the artifact as written)}],
//    optional "publishedAt", "expiresAt" (ms; now and now + 30 days by default),
//    optional "payload" (object merged into the payload as written),
//    optional "envelope" (object merged into the envelope as written),
//    optional "forge": "payload-byte" | "other-key" | "short-signature" | "non-canonical" | "key-id" | "truncated"}
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace verdane::test_service {

struct PublishedInstaller {
    std::string path;
    std::uint64_t size = 0;
};

struct PublishedRelease {
    std::string manifest;
    std::vector<PublishedInstaller> installers;

    nlohmann::ordered_json toJson() const;
    static PublishedRelease fromJson(const nlohmann::ordered_json& document);
};

// Signs the release described by `document` with the run's key; `origin` is
// "https://host:port" of the installers' addresses. Throws std::invalid_argument on a bad document.
PublishedRelease publishRelease(const nlohmann::ordered_json& document, const std::string& origin, long long nowMs);

// The release served while none is published: Windows x64 and arm64 builds 2 ("1.0.1"), 4 MiB each.
nlohmann::ordered_json defaultReleaseDocument();

// The lowercase hexadecimal SHA-256 of a generated body of `size` bytes.
std::string generatedSha256(std::uint64_t size);

}  // namespace verdane::test_service
