/*
 * Matches the installation's native status against the routes the service offers and returns the
 * single one that fits. The checks narrow down: the service must have built-in delivery on, the
 * native side must be configured with a provider its platform allows, and exactly one route must
 * survive the filter. Each stage fails with its own message, so the order of the checks decides
 * what the user reads.
 */
#include "features/push/domain/push_route.h"

#include "core/network/api/user_api.h"

#include <QStringList>

namespace verdane {
namespace {

// An unlisted platform has no providers, so selection for it ends with the native reason or the
// general text.
QStringList routeProvidersOf(const QString& platform) {
    if (platform == QLatin1String("ANDROID")) {
        return {QStringLiteral("HUAWEI"), QStringLiteral("HONOR"), QStringLiteral("XIAOMI"), QStringLiteral("OPPO"),
                QStringLiteral("VIVO"),   QStringLiteral("MEIZU"), QStringLiteral("FCM")};
    }
    if (platform == QLatin1String("OHOS")) {
        return {QStringLiteral("HARMONY")};
    }
    if (platform == QLatin1String("IOS") || platform == QLatin1String("MACOS")) {
        return {QStringLiteral("APNS")};
    }
    if (platform == QLatin1String("WINDOWS")) {
        return {QStringLiteral("WNS")};
    }
    return {};
}

// Strict: a missing member, the text "true" and the number 1 all count as false.
bool routeIsTrue(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_boolean() && value.get<bool>();
}

// The text form of a status value, as a message shows it.
QString routeTextForm(const Json& value) {
    return value.is_string() ? json::toQt(value.get<std::string>()) : json::dump(value);
}

}  // namespace

Json selectPushRoute(const Json& status, const QString& platform, const Json& routes) {
    if (!routeIsTrue(routes, "enabled") || json::memberOrNull(routes, "deliveryMode") != "BUILTIN") {
        throw UserApiException(QStringLiteral("服务端推送通道暂未启用，站内消息仍可使用"));
    }
    const Json& provider = json::memberOrNull(status, "provider");
    const Json& supported = json::memberOrNull(status, "supported");
    // Only an explicit false rules the installation out; a status without "supported" goes on.
    const bool supportedOff = supported.is_boolean() && !supported.get<bool>();
    if (routeIsTrue(status, "configured") && !supportedOff && provider.is_string() &&
        routeProvidersOf(platform).contains(json::toQt(provider.get<std::string>()))) {
        const std::vector<Json> candidates = objectList(json::memberOrNull(routes, "routes"));
        std::vector<Json> kept;
        for (const Json& route : candidates) {
            bool fits = json::memberOrNull(route, "platform") == json::toStd(platform) && json::memberOrNull(route, "provider") == provider &&
                        routeIsTrue(route, "enabled") && routeIsTrue(route, "configured");
            // A route is compared only on the identifiers it carries. One with an appId needs the
            // same appId in the status, and a status without that key does not match it.
            for (const char* key : {"packageName", "bundleId", "appId", "projectId"}) {
                if (fits && route.contains(key) && route[key] != json::memberOrNull(status, key)) {
                    fits = false;
                }
            }
            // APNs keeps sandbox and production apart, so the status must say which it is as a
            // boolean and the route must agree.
            if (fits && provider == "APNS") {
                const Json& sandbox = json::memberOrNull(status, "sandbox");
                fits = sandbox.is_boolean() && json::memberOrNull(route, "sandbox") == sandbox;
            }
            const Json& routeId = json::memberOrNull(route, "routeId");
            if (fits && routeId.is_string() && !routeId.get<std::string>().empty()) {
                kept.push_back(route);
            }
        }
        // Two fitting routes are refused, not settled by list order.
        if (kept.size() == 1) {
            return kept.front();
        }
        if (kept.size() > 1) {
            throw UserApiException(QStringLiteral("存在多个匹配的推送通道，请明确本安装使用的通道"));
        }
        throw UserApiException(QStringLiteral("推送应用与服务端通道不匹配，请核对应用配置"));
    }
    const Json& reason = json::memberOrNull(status, "reason");
    if (reason.is_null()) {
        throw UserApiException(QStringLiteral("当前安装尚未配置远程通知"));
    }
    throw UserApiException(routeTextForm(reason));
}

}  // namespace verdane
