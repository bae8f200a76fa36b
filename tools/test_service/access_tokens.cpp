/*
 * Makes and checks signed access tokens, and turns a request's bearer token into a user or a 401
 * answer. A token proves only what was signed; whether its session still counts is looked up in
 * one process-wide ledger, whose mutex also guards the signing key. A token is therefore accepted
 * by sessionUser only once recordLiveSession has stored the same session and generation that
 * issueAccessToken signed. refusedSession reads the token again to pick the reason for a refusal.
 */
#include "access_tokens.h"

#include "base64.h"
#include "envelope.h"
#include "session_user.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

namespace verdane::test_service {
namespace {

// High half first, so the byte 0x0a becomes "0a" and the text is twice as long as the input.
std::string hex(const unsigned char* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string randomBytes(std::size_t length) {
    std::string bytes(length, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(length)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

// The mutex covers the key, the map and the version alike. It is not recursive, so signature and
// the session functions must not be called while it is held.
struct Ledger {
    std::mutex mutex;
    std::string key = randomBytes(32);
    std::map<std::string, std::optional<std::int64_t>> generations;  // nullopt: ended
    std::uint64_t version = 0;
};

Ledger& ledger() {
    static Ledger instance;
    return instance;
}

std::string signature(const std::string& payload) {
    // The key is copied under the lock and the HMAC runs after its release, so a slow signature
    // does not hold up the session lookups.
    std::string key;
    {
        std::lock_guard lock(ledger().mutex);
        key = ledger().key;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(payload.data()),
         payload.size(), mac, &length);
    return hex(mac, length);
}

}  // namespace

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string randomUuid() {
    std::string bytes = randomBytes(16);
    // Sets the version and variant bits: 0xab at index 6 becomes 0x4b and 0x12 at index 8 becomes
    // 0x92, so the third group starts with 4 and the fourth with 8, 9, a or b.
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);
    const std::string h = hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string randomSecret() {
    const std::string bytes = randomBytes(16);
    return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string issueAccessToken(const AccessClaims& claims) {
    // The signature covers the base64 text, not the JSON, so the reader checks the characters as
    // received and never has to serialise the claims again.
    const std::string payload = toBase64(nlohmann::ordered_json{
        {"u", claims.userId},
        {"s", claims.sessionId},
        {"g", claims.generation},
        {"e", claims.expiresAtMs}}.dump());
    return "vat." + payload + "." + signature(payload);
}

// Expiry and the ledger are left to the callers: refusedSession needs the claims of an expired
// token to choose its answer.
std::optional<AccessClaims> readAccessToken(const std::string& token) {
    if (token.rfind("vat.", 0) != 0) {
        return std::nullopt;
    }
    // The hex signature holds no dot, so the last dot ends the payload. After the prefix check,
    // index 3 means there is no second dot and index 4 an empty payload.
    const std::size_t dot = token.rfind('.');
    if (dot <= 4) {
        return std::nullopt;
    }
    const std::string payload = token.substr(4, dot - 4);
    const std::string expected = signature(payload);
    const std::string given = token.substr(dot + 1);
    // The comparison reads the same number of bytes from both sides, so the lengths have to match
    // first.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0) {
        return std::nullopt;
    }
    const std::optional<std::string> text = fromBase64(payload);
    if (!text) {
        return std::nullopt;
    }
    try {
        const auto document = nlohmann::ordered_json::parse(*text);
        return AccessClaims{document.at("u").get<std::string>(), document.at("s").get<std::string>(),
                            document.at("g").get<std::int64_t>(), document.at("e").get<std::int64_t>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void recordLiveSession(const std::string& sessionId, std::int64_t generation) {
    std::lock_guard lock(ledger().mutex);
    ledger().generations[sessionId] = generation;
    ++ledger().version;
}

void recordEndedSession(const std::string& sessionId) {
    std::lock_guard lock(ledger().mutex);
    ledger().generations[sessionId] = std::nullopt;
    ++ledger().version;
}

// An ended session holds nullopt, which equals no number. With generation 3 recorded, a token of
// generation 2 is not live here, yet isEndedSession does not call it ended either.
bool isLiveSession(const std::string& sessionId, std::int64_t generation) {
    std::lock_guard lock(ledger().mutex);
    const auto it = ledger().generations.find(sessionId);
    return it != ledger().generations.end() && it->second == generation;
}

bool isEndedSession(const std::string& sessionId) {
    std::lock_guard lock(ledger().mutex);
    const auto it = ledger().generations.find(sessionId);
    return it == ledger().generations.end() || !it->second;
}

nlohmann::ordered_json accessTokenMemory() {
    std::lock_guard lock(ledger().mutex);
    nlohmann::ordered_json sessions = nlohmann::ordered_json::object();
    for (const auto& [sessionId, generation] : ledger().generations) {
        sessions[sessionId] = generation ? nlohmann::ordered_json(*generation) : nlohmann::ordered_json();
    }
    return {{"key", toBase64(ledger().key)}, {"sessions", std::move(sessions)}};
}

void restoreAccessTokenMemory(const nlohmann::ordered_json& memory) {
    const std::optional<std::string> key =
        memory.contains("key") && memory["key"].is_string() ? fromBase64(memory["key"].get<std::string>()) : std::nullopt;
    if (!key || key->size() != 32 || !memory.contains("sessions") || !memory["sessions"].is_object()) {
        throw std::invalid_argument("the saved sign-in key or sessions are malformed");
    }
    // The new ledger is built aside and swapped in after the last entry has passed, so a malformed
    // document leaves the current key and sessions as they were.
    std::map<std::string, std::optional<std::int64_t>> generations;
    for (const auto& [sessionId, generation] : memory["sessions"].items()) {
        if (!generation.is_null() && !generation.is_number_integer()) {
            throw std::invalid_argument("the saved session " + sessionId + " is malformed");
        }
        generations[sessionId] =
            generation.is_null() ? std::nullopt : std::optional<std::int64_t>(generation.get<std::int64_t>());
    }
    std::lock_guard lock(ledger().mutex);
    ledger().key = *key;
    ledger().generations = std::move(generations);
    ++ledger().version;
}

// The count starts at 0 in each process and is not part of the saved document, so it can only be
// compared with earlier values of the same run.
std::uint64_t accessTokenMemoryVersion() {
    std::lock_guard lock(ledger().mutex);
    return ledger().version;
}

namespace {

std::optional<AccessClaims> bearerClaims(const ServiceRequest& request) {
    const std::string header = request.header("authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    return readAccessToken(header.substr(prefix.size()));
}

}  // namespace

std::optional<std::string> sessionUser(const ServiceRequest& request) {
    const std::optional<AccessClaims> claims = bearerClaims(request);
    if (!claims || claims->expiresAtMs <= nowMs() || !isLiveSession(claims->sessionId, claims->generation)) {
        return std::nullopt;
    }
    return claims->userId;
}

Answer refusedSession(const ServiceRequest& request) {
    const std::optional<AccessClaims> claims = bearerClaims(request);
    if (!claims) {
        return envelopeFailure(401, "请先登录", "AUTH_TOKEN_INVALID");
    }
    if (isEndedSession(claims->sessionId)) {
        return envelopeFailure(401, "登录会话已结束", "AUTH_SESSION_INVALID");
    }
    // What remains is a token past its expiry or one whose generation has been replaced; both get
    // the same answer.
    return envelopeFailure(401, "登录已过期", "AUTH_TOKEN_EXPIRED");
}

}  // namespace verdane::test_service
