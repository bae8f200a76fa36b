/*
 * Looks up single headers and query parameters, with an empty string for an absent one, and writes
 * the request out as JSON.
 */
#include "service_request.h"

#include "base64.h"

namespace verdane::test_service {

std::string ServiceRequest::header(const std::string& lowerCaseName) const {
    const auto it = headers.find(lowerCaseName);
    return it == headers.end() ? std::string() : it->second;
}

std::string ServiceRequest::param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// Body and part contents go out as base64 because JSON text must be valid UTF-8 and they may hold
// arbitrary bytes. Decoded params and captures are left out.
nlohmann::ordered_json ServiceRequest::toJson() const {
    nlohmann::ordered_json partList = nlohmann::ordered_json::array();
    for (const auto& part : parts) {
        partList.push_back({{"name", part.name},
                            {"filename", part.filename},
                            {"contentType", part.contentType},
                            {"contentBase64", toBase64(part.content)}});
    }
    return {{"method", method}, {"path", path}, {"query", query}, {"headers", headers}, {"bodyBase64", toBase64(body)},
            {"parts", partList}};
}

}  // namespace verdane::test_service
