#pragma once
// A request as the service saw it: what endpoints read and what the log keeps.
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace verdane::test_service {

struct RequestPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

struct ServiceRequest {
    std::string method;
    std::string path;                                // as sent, still percent-encoded
    std::string query;                               // raw text after '?', empty without one
    std::multimap<std::string, std::string> params;  // decoded query parameters
    std::map<std::string, std::string> headers;      // lower-case names; repeated headers joined with ", "
    std::string body;                                // a gzip request body arrives decompressed
    std::vector<RequestPart> parts;                  // multipart/form-data requests carry parts instead of a body
    std::vector<std::string> captures;               // groups of the endpoint's path pattern

    std::string header(const std::string& lowerCaseName) const;
    std::string param(const std::string& name) const;
    nlohmann::ordered_json toJson() const;
};

}  // namespace verdane::test_service
