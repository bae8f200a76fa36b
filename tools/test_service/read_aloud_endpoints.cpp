// The outside hosts of voice packs and runtime bundles: files that a test (or
// a demo) uploads with "PUT /__control/read-aloud/files/<name>" and that
// "GET /read-aloud/files/<name>" serves with their length. Stalls, drops,
// wrong declared lengths and bodies one byte too long are route scripts.
#include "base64.h"
#include "endpoint_registry.h"
#include "envelope.h"

namespace verdane::test_service {
namespace {

const char* kStateName = "read_aloud_files";

Answer storeFile(const ServiceRequest& request, ServiceContext& context) {
    auto files = context.state.read(kStateName);
    if (!files.is_object()) {
        files = nlohmann::ordered_json::object();
    }
    files[request.captures.at(0)] = toBase64(request.body);
    context.state.write(kStateName, std::move(files));
    return envelopeAnswer({{"size", request.body.size()}});
}

Answer serveFile(const ServiceRequest& request, ServiceContext& context) {
    const auto files = context.state.read(kStateName);
    const std::string& name = request.captures.at(0);
    if (!files.is_object() || !files.contains(name)) {
        return envelopeFailure(404, "No file " + name, "NOT_FOUND");
    }
    Answer answer;
    answer.contentType = "application/octet-stream";
    answer.body = fromBase64(files.at(name).get<std::string>()).value_or(std::string());
    return answer;
}

const EndpointRegistration readAloudFiles{
    {"PUT", "/__control/read-aloud/files/([A-Za-z0-9._-]+)", storeFile},
    {"GET", "/read-aloud/files/([A-Za-z0-9._-]+)", serveFile},
};

}  // namespace
}  // namespace verdane::test_service
