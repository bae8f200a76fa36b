#pragma once
// Access tokens of the sign-in endpoints: signed with a key made at start (or
// taken over from the state directory of an earlier run),
// carrying the user, the session, its generation and the expiry. The ledger
// of live sessions is process-wide because session ids never repeat, so a
// reset between tests cannot confuse it.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace verdane::test_service {

struct AccessClaims {
    std::string userId;
    std::string sessionId;
    std::int64_t generation = 0;
    std::int64_t expiresAtMs = 0;
};

std::string issueAccessToken(const AccessClaims& claims);
// The claims of an intact token of this service; nullopt for anything else.
std::optional<AccessClaims> readAccessToken(const std::string& token);

// The session's current generation, or that it ended.
void recordLiveSession(const std::string& sessionId, std::int64_t generation);
void recordEndedSession(const std::string& sessionId);
bool isLiveSession(const std::string& sessionId, std::int64_t generation);
// Whether the session was ended (or never opened here).
bool isEndedSession(const std::string& sessionId);

// The signing key and the session ledger as one document, for a state
// directory to carry over a restart: {"key": base64, "sessions": {id: generation or null}}.
nlohmann::ordered_json accessTokenMemory();
// Takes the key and ledger of an earlier run; throws std::invalid_argument on a malformed document.
void restoreAccessTokenMemory(const nlohmann::ordered_json& memory);
// Grows whenever the key or the ledger changes.
std::uint64_t accessTokenMemoryVersion();

std::int64_t nowMs();
// A random lower-case UUID version 4.
std::string randomUuid();
// A random opaque text of 32 hex digits.
std::string randomSecret();

}  // namespace verdane::test_service
