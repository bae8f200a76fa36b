/*
 * Turns JSON script documents into scripted answers and hands them to the requests they match.
 * RouteScript::fromJson checks the route fields and leaves status, headers, body and wire faults
 * to answerFromJson; a wrong field throws std::invalid_argument before a script exists. ScriptBook
 * keeps the finished scripts in the order they were added, under one mutex. Its take() searches
 * from the front, copies the answer and counts the use down in the same locked step, so two
 * requests cannot both use up the last turn of a counted script.
 */
#include "route_script.h"

#include "base64.h"
#include "route_method.h"

#include <algorithm>
#include <stdexcept>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void badField(const std::string& key, const char* expected) {
    throw std::invalid_argument("script field \"" + key + "\" must be " + expected);
}

std::string stringField(const Json& document, const std::string& key, std::string fallback) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) {
        return fallback;
    }
    if (!it->is_string()) {
        badField(key, "a string");
    }
    return it->get<std::string>();
}

// An absent or null field gives nullopt, so each caller picks its own default. The comparison is
// made in signed 64 bits, so -1 is refused for the unsigned fields too, and 2.0 is refused because
// it is not stored as an integer.
template <typename Number>
std::optional<Number> numberField(const Json& document, const std::string& key, Number minimum) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number_integer() || it->get<std::int64_t>() < static_cast<std::int64_t>(minimum)) {
        badField(key, "a whole number not below its minimum");
    }
    return it->get<Number>();
}

bool boolField(const Json& document, const std::string& key) {
    const auto it = document.find(key);
    if (it == document.end() || it->is_null()) {
        return false;
    }
    if (!it->is_boolean()) {
        badField(key, "true or false");
    }
    return it->get<bool>();
}

// The lambda takes unsigned char because toupper is undefined for negative char values.
std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

Answer answerFromJson(const Json& document) {
    Answer answer;
    answer.status = numberField<int>(document, "status", 100).value_or(200);
    if (const auto headers = document.find("headers"); headers != document.end() && !headers->is_null()) {
        if (!headers->is_object()) {
            badField("headers", "an object of strings");
        }
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) {
                badField("headers", "an object of strings");
            }
            answer.headers.emplace_back(name, value.get<std::string>());
        }
    }
    const bool hasEnvelope = document.contains("envelope");
    const bool hasBody = document.contains("bodyBase64");
    // Presence alone counts here, so a null "envelope" beside a "bodyBase64" is refused as well.
    if (hasEnvelope && hasBody) {
        throw std::invalid_argument("a script has either \"envelope\" or \"bodyBase64\"");
    }
    if (hasEnvelope) {
        answer.body = document.at("envelope").dump();
    } else if (hasBody) {
        const auto body = fromBase64(stringField(document, "bodyBase64", ""));
        if (!body) {
            badField("bodyBase64", "base64 text");
        }
        answer.body = *body;
        answer.contentType = "application/octet-stream";
    }
    // Read after the body so that an explicit type wins; without one the type chosen so far stays,
    // which is application/octet-stream for a base64 body.
    answer.contentType = stringField(document, "contentType", answer.contentType);

    WireOptions& wire = answer.wire;
    wire.delayMs = numberField<int>(document, "delayMs", 0).value_or(0);
    // The byte positions and the declared length stay optional because 0 has a meaning of its own:
    // "dropAfterBytes": 0 is a request to drop, while a missing field asks for no drop.
    wire.stallAfterBytes = numberField<std::uint64_t>(document, "stallAfterBytes", 0);
    wire.stallMs = numberField<int>(document, "stallMs", 0).value_or(0);
    wire.dropAfterBytes = numberField<std::uint64_t>(document, "dropAfterBytes", 0);
    wire.gzip = boolField(document, "gzip");
    wire.contentLength = numberField<std::uint64_t>(document, "contentLength", 0);
    wire.chunked = boolField(document, "chunked");
    // A given size is at least 1, so 0 can stand for "no size given".
    wire.chunkSize = numberField<std::size_t>(document, "chunkSize", 1).value_or(0);
    wire.chunkDelayMs = numberField<int>(document, "chunkDelayMs", 0).value_or(0);
    // Tests whether a length was given, not its value, so a declared 0 conflicts with chunked too.
    if (wire.chunked && wire.contentLength) {
        throw std::invalid_argument("a chunked answer declares no \"contentLength\"");
    }
    return answer;
}

}  // namespace

RouteScript RouteScript::fromJson(const Json& document) {
    if (!document.is_object()) {
        throw std::invalid_argument("a script is a JSON object");
    }
    RouteScript script;
    script.method = upperCase(stringField(document, "method", "GET"));
    // The empty fallback makes a missing path fail the check below with the same message as a
    // malformed one.
    script.path = stringField(document, "path", "");
    if (script.path.empty() || script.path.front() != '/') {
        badField("path", "a path starting with '/'");
    }
    // Without "times" (or with null) the script answers every matching request until a reset.
    script.times = numberField<int>(document, "times", /*minimum=*/1);
    script.answer = answerFromJson(document);
    return script;
}

// A script path "/a?x=1" needs exactly the query "x=1", in the same order and spelling, while "/a"
// matches whatever the query is.
bool RouteScript::matches(const std::string& requestMethod, const std::string& requestPath,
                          const std::string& query) const {
    if (!answersMethod(method, requestMethod)) {
        return false;
    }
    if (path.find('?') != std::string::npos) {
        return path == requestPath + "?" + query;
    }
    return path == requestPath;
}

void ScriptBook::add(RouteScript script) {
    std::lock_guard lock(mutex_);
    scripts_.push_back(std::move(script));
}

std::optional<Answer> ScriptBook::take(const std::string& method, const std::string& path, const std::string& query) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(scripts_.begin(), scripts_.end(),
                                 [&](const RouteScript& script) { return script.matches(method, path, query); });
    if (it == scripts_.end()) {
        return std::nullopt;
    }
    // Copied before the erase below, which would leave the iterator dangling.
    Answer answer = it->answer;
    // With times 2 the first use leaves 1 and the second reaches 0 and removes the script; a
    // script without a count is left untouched.
    if (it->times && --*it->times == 0) {
        scripts_.erase(it);
    }
    return answer;
}

void ScriptBook::clear() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

}  // namespace verdane::test_service
