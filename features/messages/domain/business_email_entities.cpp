/*
 * Reads mailbox, challenge and journal-record fields straight out of the JSON object held by each
 * value, at the moment a getter is called. The three factories pass their input through objectJson
 * first, so the getters can look up keys without checking the outer shape again. A record hands
 * out its nested challenge as a separate value built from a copy.
 */
#include "features/messages/domain/business_email_entities.h"

#include "core/network/api/user_api.h"
#include "features/messages/domain/message_inbox.h"

namespace verdane {
namespace {

// The contains test must come first: operator[] on a const Json is undefined for a missing key.
bool emailPresent(const Json& object, const char* key) { return object.contains(key) && !object[key].is_null(); }

}  // namespace

BusinessMailbox BusinessMailbox::fromJson(const Json& value) { return BusinessMailbox(objectJson(value)); }

QString BusinessMailbox::email() const { return inboxText(json_, "email"); }
bool BusinessMailbox::verified() const { return emailPresent(json_, "email") && emailPresent(json_, "verifiedAt"); }
// Compared as JSON, so a missing key, a null or the text "true" gives false and nothing throws.
bool BusinessMailbox::enabled() const { return json_.value("enabled", Json()) == true; }
QString BusinessMailbox::pendingEmail() const { return inboxText(json_, "pendingEmail"); }

EmailChallenge EmailChallenge::fromJson(const Json& value) { return EmailChallenge(objectJson(value)); }

QString EmailChallenge::status() const { return inboxText(json_, "status"); }
QString EmailChallenge::email() const { return inboxText(json_, "email"); }
std::optional<qint64> EmailChallenge::expiresAt() const {
    const auto expires = json_.find("expiresAt");
    return expires != json_.end() && expires->is_number_integer() ? std::optional(expires->get<qint64>()) : std::nullopt;
}

BusinessEmailRecord BusinessEmailRecord::fromJson(const Json& value) { return BusinessEmailRecord(objectJson(value)); }

std::optional<EmailChallenge> BusinessEmailRecord::challenge() const {
    const auto challenge = json_.find("challenge");
    return challenge != json_.end() && challenge->is_object() ? std::optional(EmailChallenge::fromJson(*challenge))
                                                              : std::nullopt;
}
qint64 BusinessEmailRecord::requestedAt() const { return inboxNumber(json_, "requestedAt"); }
bool BusinessEmailRecord::rejected() const { return json_.contains("rejected") && json_["rejected"] == true; }
// A missing body becomes an empty object, and inboxText gives "" for a body of another type.
QString BusinessEmailRecord::requestedAddress() const {
    return inboxText(json_.value("body", Json::object()), "email");
}

}  // namespace verdane
