/*
 * Reads the parts of an answer at two levels of strictness over one shared lookup. The typed
 * record throws on a part of the wrong kind, while the free readers turn an absent or null part,
 * or a body that is no object, into an empty or false result. Message texts pass through the same
 * display form in both.
 */
#include "core/network/api/service_envelope.h"

#include "core/error/shown_service_message.h"
#include "core/json/lenient_json.h"

namespace verdane {
namespace {

// Gives a reference into `body`, or to one shared null when the key is absent, so the result must
// not outlive the body.
const Json& envelopeField(const Json& body, const char* key) {
    static const Json none;
    if (!body.is_object()) {
        return none;
    }
    const auto found = body.find(key);
    return found == body.end() ? none : *found;
}

std::optional<QString> envelopeTextForm(const Json& value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    return value.is_string() ? json::toQt(value.get<std::string>()) : json::dump(value);
}

[[noreturn]] void envelopeWrongKind(const char* key, const char* expected, const Json& value) {
    throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                        .arg(json::jsonKindName(value), QString::fromLatin1(expected), QString::fromLatin1(key)));
}

}  // namespace

// The code is checked before the message, so an empty object fails on the code; the data is taken
// unchecked.
ServiceEnvelope ServiceEnvelope::read(const Json& body) {
    if (!body.is_object()) {
        throw FormatException(QStringLiteral("Invalid API response format"));
    }
    const Json& code = envelopeField(body, "code");
    if (!code.is_number_integer()) {
        envelopeWrongKind("code", "int", code);
    }
    const Json& message = envelopeField(body, "message");
    if (!message.is_string()) {
        envelopeWrongKind("message", "String", message);
    }
    return {code.get<qint64>(), shownServiceMessage(json::toQt(message.get<std::string>())), envelopeField(body, "data")};
}

namespace service_envelope {

bool succeeded(const Json& body) {
    // Compares by number, not by integer kind: 200.0 succeeds here, though `read` refuses it.
    const Json& code = envelopeField(body, "code");
    return code.is_number() && code == 200;
}

std::optional<QString> message(const Json& body) {
    const std::optional<QString> text = envelopeTextForm(envelopeField(body, "message"));
    return text ? std::optional(shownServiceMessage(*text)) : std::nullopt;
}

const Json& data(const Json& body) { return envelopeField(body, "data"); }

std::optional<QString> errorCode(const Json& body) { return envelopeTextForm(envelopeField(body, "errorCode")); }

}  // namespace service_envelope
}  // namespace verdane
