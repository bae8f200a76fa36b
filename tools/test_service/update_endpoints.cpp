// The update host: the signed manifest "/updates/latest.json", the installers
// "/downloads/verdane-…" (whole or from a "Range: bytes=N-") and the control
// route that publishes a release (see update_release.h). Until a release is
// published, a default one is served, signed afresh on every request.
// Faults (redirects, 404, 416, wrong ranges or lengths, short bodies, stalls)
// are route scripts.
#include "endpoint_registry.h"
#include "envelope.h"
#include "update_release.h"

#include <chrono>
#include <regex>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// The state document that publish writes and currentRelease reads; both must use the same name.
const char* kStateName = "updates";

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Taken from the request's Host header, so the default release's installer addresses lead back to
// the host and port the client used.
std::string originOf(const ServiceRequest& request) { return "https://" + request.header("host"); }

// Both the manifest and the installer route come through here, so they agree on which paths and
// sizes exist.
PublishedRelease currentRelease(const ServiceRequest& request, ServiceContext& context) {
    const Json stored = context.state.read(kStateName);
    if (stored.is_object() && stored.contains("manifest")) {
        // A published manifest comes back as the stored text and is not signed again; its
        // addresses keep the origin of the publishing request.
        return PublishedRelease::fromJson(stored);
    }
    return publishRelease(defaultReleaseDocument(), originOf(request), nowMs());
}

Answer manifest(const ServiceRequest& request, ServiceContext& context) {
    Answer answer;
    // The text goes out as it is, without parsing, because a release forged as "truncated" is not
    // valid JSON.
    answer.body = currentRelease(request, context).manifest;
    answer.contentType = "application/json";
    return answer;
}

// "bytes=N-" as N; nullopt for any other form.
std::optional<std::uint64_t> rangeStart(const std::string& header) {
    // regex_match matches the whole text.
    static const std::regex pattern("bytes=(\\d+)-");
    std::smatch match;
    if (!std::regex_match(header, match, pattern)) {
        return std::nullopt;
    }
    return std::stoull(match[1].str());
}

Answer installer(const ServiceRequest& request, ServiceContext& context) {
    const PublishedRelease release = currentRelease(request, context);
    const auto found = std::find_if(release.installers.begin(), release.installers.end(),
                                    [&request](const PublishedInstaller& item) { return item.path == request.path; });
    if (found == release.installers.end()) {
        return envelopeFailure(404, "No installer at " + request.path, "NOT_FOUND");
    }
    const std::uint64_t size = found->size;
    Answer answer;
    answer.contentType = "application/octet-stream";
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    const std::optional<std::uint64_t> start = rangeStart(request.header("range"));
    // A start at or past the end has no bytes to give. This also catches every start when size is
    // 0, so size - 1 below cannot wrap around.
    if (start && *start >= size) {
        answer.status = 416;
        answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return answer;
    }
    // For size 4194304 and "bytes=1048576-" the header reads "bytes 1048576-4194303/4194304" and
    // the length is 3145728; the last position is inclusive, hence size - 1.
    if (start) {
        answer.status = 206;
        answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(*start) + "-" +
                                                         std::to_string(size - 1) + "/" + std::to_string(size));
        answer.generatedOffset = *start;
        answer.generatedLength = size - *start;
        return answer;
    }
    answer.generatedLength = size;
    return answer;
}

Answer publish(const ServiceRequest& request, ServiceContext& context) {
    Json document;
    try {
        document = Json::parse(request.body);
    } catch (const Json::parse_error& error) {
        // Rethrown as the type publishRelease uses for a bad document, so both kinds of bad input
        // leave this handler alike.
        throw std::invalid_argument(std::string("the body is not JSON: ") + error.what());
    }
    const PublishedRelease release = publishRelease(document, originOf(request), nowMs());
    // Stored only after publishRelease has succeeded; a rejected document leaves the earlier
    // release in place.
    context.state.write(kStateName, release.toJson());
    return envelopeAnswer({{"manifest", release.manifest}});
}

// The download pattern takes lower-case names only. The platform is lowered when the path is
// built, but architecture and version are used as the publisher wrote them.
const EndpointRegistration updateEndpoints{
    {"GET", "/updates/latest\\.json", manifest},
    {"GET", "/downloads/verdane-[a-z0-9.-]+\\.(apk|exe|dmg)", installer},
    {"POST", "/__control/updates/manifest", publish},
};

}  // namespace
}  // namespace verdane::test_service
