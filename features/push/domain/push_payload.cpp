/*
 * Peels the wrappings off a raw push event and accepts what is left only if it is a complete,
 * unexpired payload. A loop turns JSON text into values and replaces wrapper objects by their
 * content; the checks after it look at version, expiry, target type and the three ids, in that
 * order. Every refusal is nullopt, so a caller cannot tell a stale push from a broken one. The
 * clock comes in as nowMs, so the result depends only on the arguments.
 */
#include "features/push/domain/push_payload.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <string_view>

namespace verdane {
namespace {

// Parsing a text and opening a wrapper cost one step each. A text holding a "verdane" object whose
// value is again JSON text takes three: parse, open, parse. A value that is still text after the
// fourth step is refused.
constexpr int kPayloadUnwraps = 4;
constexpr qsizetype kPayloadTextLimit = 8192;

// 1 to 64 of A-Z, a-z, 0-9, "_" and "-".
bool pushIdShape(const Json& value) {
    if (!value.is_string()) {
        return false;
    }
    const std::string& text = value.get_ref<const std::string&>();
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

bool pushAsciiText(const std::string& text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as below 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
}

// Percent-decoding as a URI component: "+" stays "+". False for a broken escape.
std::optional<QByteArray> percentDecodedComponent(const QByteArray& text) {
    // fromPercentEncoding reports no error for a bad escape, so escapes are checked first: "%7B"
    // passes, "%7" and "%zz" give nullopt.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (i + 2 >= text.size() || !isxdigit(uchar(text[i + 1])) || !isxdigit(uchar(text[i + 2]))) {
            return std::nullopt;
        }
    }
    return QByteArray::fromPercentEncoding(text);
}

}  // namespace

std::optional<PushPayload> PushPayload::parse(const Json& raw, qint64 nowMs) {
    try {
        Json current = raw;
        for (int step = 0; step < kPayloadUnwraps; ++step) {
            if (current.is_string()) {
                // held and bytes only refer to memory owned by current or converted, so current
                // may be replaced only after the parse.
                const std::string& held = current.get_ref<const std::string&>();
                QByteArray converted;
                std::string_view bytes;
                if (pushAsciiText(held)) {
                    // ASCII reads the same in UTF-8 and UTF-16: one character a byte, nothing to convert.
                    if (qsizetype(held.size()) > kPayloadTextLimit) {
                        return std::nullopt;
                    }
                    bytes = held;
                } else {
                    // The limit counts UTF-16 units here, not bytes: 8192 letters of two UTF-8
                    // bytes each make 16384 bytes and still fit.
                    const QString text = json::toQt(held);
                    if (text.size() > kPayloadTextLimit) {
                        return std::nullopt;
                    }
                    converted = text.toUtf8();
                    bytes = std::string_view(converted.constData(), size_t(converted.size()));
                }
                // Only text that begins with an escape is decoded; JSON with a percent sign
                // further in is parsed as it stands.
                if (bytes.starts_with('%')) {
                    std::optional<QByteArray> decoded =
                        percentDecodedComponent(QByteArray(bytes.data(), qsizetype(bytes.size())));
                    if (!decoded) {
                        return std::nullopt;
                    }
                    converted = std::move(*decoded);
                    bytes = std::string_view(converted.constData(), size_t(converted.size()));
                }
                std::optional<Json> parsed = json::parse(bytes);
                if (!parsed) {
                    return std::nullopt;
                }
                current = std::move(*parsed);
            } else if (current.is_object() && current.contains("verdane")) {
                // Taken out into a local before current is overwritten, because the value lives
                // inside current.
                Json inner = std::move(current["verdane"]);
                current = std::move(inner);
            } else if (current.is_object() && current.contains("verdanePayload")) {
                Json inner = std::move(current["verdanePayload"]);
                current = std::move(inner);
            } else {
                break;
            }
        }
        if (!current.is_object()) {
            return std::nullopt;
        }
        const Json& schema = current.contains("schemaVersion") ? current["schemaVersion"] : Json();
        const Json& expires = current.contains("expiresAt") ? current["expiresAt"] : Json();
        // 1.0 is not an integer to the JSON library, so it is refused. A payload is stale from
        // expiresAt on: with nowMs 1000, an expiresAt of 1000 is refused and 1001 accepted.
        if (!schema.is_number_integer() || schema.get<qint64>() != 1 || !expires.is_number_integer() ||
            expires.get<qint64>() <= nowMs) {
            return std::nullopt;
        }
        const Json& target = current.contains("targetType") ? current["targetType"] : Json();
        if (!target.is_string() || (target != "MESSAGE_THREAD" && target != "AI_INVOCATION" &&
                                    target != "COURSE_SUMMARY")) {
            return std::nullopt;
        }
        for (const char* key : {"notificationId", "deliveryId", "targetId"}) {
            if (!current.contains(key) || !pushIdShape(current[key])) {
                return std::nullopt;
            }
        }
        return PushPayload{json::toQt(current["notificationId"].get<std::string>()),
                           json::toQt(current["deliveryId"].get<std::string>()),
                           json::toQt(target.get<std::string>()),
                           json::toQt(current["targetId"].get<std::string>())};
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace verdane
