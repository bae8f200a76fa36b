#pragma once
// Scripted answers per route. A script answers requests whose method and path
// match; with a count it answers `times` requests and is then gone, without
// one it answers every such request until the service is reset. Several
// scripts on one route answer in the order they were added, so a counted one
// can go before an uncounted one. A GET script also answers HEAD.
#include "answer.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace verdane::test_service {

struct RouteScript {
    std::string method;
    // Compared with the path as sent; a path holding '?' is compared with path and query.
    std::string path;
    std::optional<int> times;  // none: every matching request until a reset
    Answer answer;

    // Reads a script document; throws std::invalid_argument naming the bad field.
    static RouteScript fromJson(const nlohmann::ordered_json& document);
    bool matches(const std::string& requestMethod, const std::string& requestPath, const std::string& query) const;
};

class ScriptBook {
public:
    void add(RouteScript script);
    // The answer of the first script matching the request, counting it as used.
    std::optional<Answer> take(const std::string& method, const std::string& path, const std::string& query);
    void clear();

private:
    std::mutex mutex_;
    std::vector<RouteScript> scripts_;
};

}  // namespace verdane::test_service
