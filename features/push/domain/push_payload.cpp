#include "features/push/domain/push_payload.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace verdane {
namespace {

constexpr int kPayloadUnwraps = 4;
constexpr qsizetype kPayloadTextLimit = 8192;

bool pushIdShape(const Json& value) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return value.is_string() && pattern.match(json::toQt(value.get<std::string>())).hasMatch();
}

// Percent-decoding as a URI component: "+" stays "+". False for a broken escape.
std::optional<QByteArray> percentDecodedComponent(const QByteArray& text) {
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
                const QString text = json::toQt(current.get<std::string>());
                if (text.size() > kPayloadTextLimit) {
                    return std::nullopt;
                }
                QByteArray bytes = text.toUtf8();
                if (text.startsWith(QLatin1Char('%'))) {
                    const std::optional<QByteArray> decoded = percentDecodedComponent(bytes);
                    if (!decoded) {
                        return std::nullopt;
                    }
                    bytes = *decoded;
                }
                std::optional<Json> parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
                if (!parsed) {
                    return std::nullopt;
                }
                current = std::move(*parsed);
            } else if (current.is_object() && current.contains("verdane")) {
                current = Json(current["verdane"]);
            } else if (current.is_object() && current.contains("verdanePayload")) {
                current = Json(current["verdanePayload"]);
            } else {
                break;
            }
        }
        if (!current.is_object()) {
            return std::nullopt;
        }
        const Json& schema = current.contains("schemaVersion") ? current["schemaVersion"] : Json();
        const Json& expires = current.contains("expiresAt") ? current["expiresAt"] : Json();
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
