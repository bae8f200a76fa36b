// The push formats shared with the service and the native side: the payload
// of a push event, the choice of the delivery route and the native token check.
#include "core/error/platform_errors.h"
#include "core/network/api/user_api_exception.h"
#include "features/push/domain/native_token.h"
#include "features/push/domain/push_payload.h"
#include "features/push/domain/push_route.h"
#include "tests/support/qt_printers.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The fixed "now" handed to the parser, so expiry is tested to the millisecond: kNow + 1 still
// parses, kNow itself has expired.
constexpr qint64 kNow = 1'765'000'000'000;

Json validPayload() {
    return Json{{"schemaVersion", 1},
                {"expiresAt", kNow + 1},
                {"targetType", "MESSAGE_THREAD"},
                {"notificationId", "n-1"},
                {"deliveryId", "d_1"},
                {"targetId", "t1"}};
}

// Changes one field of a fresh valid payload, so a refused case has a single possible cause.
Json withField(const char* key, Json value) {
    Json payload = validPayload();
    payload[key] = std::move(value);
    return payload;
}

// Wraps from the inside out, alternating the two keys. With levels = 2 the result is verdane
// around verdanePayload around the payload; with 4 the outermost key is again verdane, because the
// last i is 3.
Json wrapped(Json inner, int levels) {
    for (int i = 0; i < levels; ++i) {
        inner = Json{{i % 2 == 0 ? "verdanePayload" : "verdane", inner}};
    }
    return inner;
}

TEST(PushPayloadTest, ParsesOnlyValidUnexpiredPayloadsWithinFourUnwraps) {
    const std::string text = json::dump(validPayload()).toStdString();
    // The same JSON text with its braces, quotes and colons percent-encoded; the parser has to
    // decode it before it can read it as JSON.
    const std::string percent = QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
    // Exactly 8192 characters: the text without its closing brace (size - 1), 8 for the opening of
    // the pad field, 8192 - size - 9 for the filler and 2 for the closing quote and brace. The
    // unknown pad field must not make the payload invalid, or the length limit could not be tested
    // this way.
    const std::string padded = text.substr(0, text.size() - 1) + ",\"pad\":\"" +
                               std::string(8192 - text.size() - 9, 'x') + "\"}";
    struct Case {
        const char* name;
        Json raw;
        bool parses;
    };
    // Most limits come as a pair, the last accepted value next to the first refused one: 4 and 5
    // wrappers, 8192 and 8193 characters, ids of 64 and 65. When both wrapper keys are present,
    // verdane wins, since the other holds an empty object that could not parse. The expiry must be
    // a JSON integer: a real or a text 5 ms ahead is refused although its time has not passed. Ids
    // may hold a hyphen or an underscore, but not a dot or a space.
    const std::vector<Case> cases{
        {"object", validPayload(), true},
        {"json text", text, true},
        {"text under verdanePayload under verdane", Json{{"verdane", Json{{"verdanePayload", text}}}}, true},
        {"four levels", wrapped(validPayload(), 4), true},
        {"five levels", wrapped(validPayload(), 5), false},
        {"verdane before verdanePayload", Json{{"verdanePayload", "{}"}, {"verdane", validPayload()}}, true},
        {"percent-encoded text", percent, true},
        {"8192 characters", padded, true},
        {"8193 characters", padded.substr(0, padded.size() - 2) + "x\"}", false},
        {"expires now", withField("expiresAt", kNow), false},
        {"expires as real", withField("expiresAt", double(kNow + 5)), false},
        {"expires as text", withField("expiresAt", std::to_string(kNow + 5)), false},
        {"schema 2", withField("schemaVersion", 2), false},
        {"unknown target", withField("targetType", "OTHER"), false},
        {"64-character id", withField("targetId", std::string(64, 'a')), true},
        {"65-character id", withField("targetId", std::string(65, 'a')), false},
        {"dotted id", withField("deliveryId", "d.1"), false},
        {"id with a space", withField("notificationId", "n 1"), false},
        {"numeric id", withField("notificationId", 5), false},
        {"broken text", "{\"schemaVersion\":", false},
        {"list", Json::array({validPayload()}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PushPayload::parse(c.raw, kNow).has_value(), c.parses) << c.name;
    }
    // The table checks just whether a payload parses; this comparison pins which field lands
    // where, in the order notification, delivery, target type, target.
    EXPECT_EQ(PushPayload::parse(validPayload(), kNow),
              (PushPayload{QStringLiteral("n-1"), QStringLiteral("d_1"), QStringLiteral("MESSAGE_THREAD"),
                           QStringLiteral("t1")}));
}

// A route that fits kReadyStatus on Windows unless extra says otherwise: extra is copied over the
// defaults, so {"enabled", false} replaces the true set here and a new key such as appId is added.
Json route(const char* id, Json extra = Json::object()) {
    Json r{{"routeId", id}, {"platform", "WINDOWS"}, {"provider", "WNS"}, {"enabled", true}, {"configured", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        r[it.key()] = it.value();
    }
    return r;
}

Json routes(Json list) { return Json{{"enabled", true}, {"deliveryMode", "BUILTIN"}, {"routes", std::move(list)}}; }

// It names an appId but no packageName. A route that leaves out either one still fits; a route
// that names a different appId does not.
const Json kReadyStatus{{"provider", "WNS"}, {"configured", true}, {"appId", "app-1"}};

// Folds both results into one string so a table row can expect either. The "route " prefix keeps a
// chosen id from being mistaken for a refusal message.
QString routeOutcome(const Json& status, const Json& document) {
    try {
        return QStringLiteral("route ") + json::toQt(selectPushRoute(status, QStringLiteral("WINDOWS"), document)["routeId"]);
    } catch (const UserApiException& refused) {
        return refused.message();
    }
}

TEST(SelectPushRouteTest, PicksTheOneRouteThatFitsTheNativeSide) {
    struct Case {
        const char* name;
        Json status;
        Json document;
        QString outcome;
    };
    // The rows also fix the order of the checks. With an empty status and delivery mode RELAY the
    // outcome is the service's message, so the document's mode is judged before the native status.
    // A status that fails gives its own reason, turned into text if it is a number (7 becomes
    // "7"), or the default message if it has none. A missing configured counts as false, while a
    // missing supported is accepted. Having no match and having several are refused with different
    // messages.
    const std::vector<Case> cases{
        {"one route", kReadyStatus, routes(Json::array({route("r1")})), QStringLiteral("route r1")},
        {"push off on the service", kReadyStatus, Json{{"enabled", false}, {"deliveryMode", "BUILTIN"}},
         QStringLiteral("服务端推送通道暂未启用，站内消息仍可使用")},
        {"another delivery mode", Json::object(), Json{{"enabled", true}, {"deliveryMode", "RELAY"}},
         QStringLiteral("服务端推送通道暂未启用，站内消息仍可使用")},
        {"no provider, its reason", Json{{"configured", true}, {"reason", "当前安装尚未启用远程通知"}},
         routes(Json::array({route("r1")})), QStringLiteral("当前安装尚未启用远程通知")},
        {"not configured, a reason in text form", Json{{"provider", "WNS"}, {"configured", false}, {"reason", 7}},
         routes(Json::array({route("r1")})), QStringLiteral("7")},
        {"no reason", Json{{"provider", "WNS"}}, routes(Json::array({route("r1")})),
         QStringLiteral("当前安装尚未配置远程通知")},
        {"supported false", Json{{"provider", "WNS"}, {"configured", true}, {"supported", false}},
         routes(Json::array({route("r1")})), QStringLiteral("当前安装尚未配置远程通知")},
        {"route without packageName fits", kReadyStatus, routes(Json::array({route("r1", {{"appId", "app-1"}})})),
         QStringLiteral("route r1")},
        {"another appId", kReadyStatus, routes(Json::array({route("r1", {{"appId", "app-2"}})})),
         QStringLiteral("推送应用与服务端通道不匹配，请核对应用配置")},
        {"two matches", kReadyStatus, routes(Json::array({route("r1"), route("r2")})),
         QStringLiteral("存在多个匹配的推送通道，请明确本安装使用的通道")},
        {"an empty routeId does not count", kReadyStatus, routes(Json::array({route("r1"), route("")})),
         QStringLiteral("route r1")},
        {"disabled route", kReadyStatus, routes(Json::array({route("r1", {{"enabled", false}})})),
         QStringLiteral("推送应用与服务端通道不匹配，请核对应用配置")},
        {"another provider", Json{{"provider", "APNS"}, {"configured", true}, {"reason", "x"}},
         routes(Json::array({route("r1")})), QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(routeOutcome(c.status, c.document), c.outcome) << c.name;
    }
    // APNs: the sandbox flags must agree.
    const Json apnsStatus{{"provider", "APNS"}, {"configured", true}, {"sandbox", true}};
    // The two routes differ in their sandbox flag and id alone. If the flag were ignored both
    // would match, and the call would throw for several matches instead of returning a2.
    const Json apns = routes(Json::array({Json{{"routeId", "a1"}, {"platform", "IOS"}, {"provider", "APNS"},
                                               {"enabled", true}, {"configured", true}, {"sandbox", false}},
                                          Json{{"routeId", "a2"}, {"platform", "IOS"}, {"provider", "APNS"},
                                               {"enabled", true}, {"configured", true}, {"sandbox", true}}}));
    EXPECT_EQ(json::toQt(selectPushRoute(apnsStatus, QStringLiteral("IOS"), apns)["routeId"]), QStringLiteral("a2"));
}

// Catches FormatException alone, so a refusal by another exception type fails the test instead of
// passing as a message.
QString tokenOutcome(const char* platform, const QString& token, const QString& domain = kDefaultWindowsChannelDomain) {
    try {
        validateNativeToken(QString::fromLatin1(platform), token, domain);
        return QStringLiteral("ok");
    } catch (const FormatException& refused) {
        return refused.message();
    }
}

TEST(ValidateNativeTokenTest, AcceptsOnlyChannelsOfTheConfiguredDomain) {
    const QString channel = QStringLiteral("https://db5p.notify.windows.com/?token=AwYAAAB");
    struct Case {
        const char* name;
        const char* platform;
        QString token;
        QString domain;
        QString outcome;
    };
    // The length check of 1 to 4096 characters applies whatever the platform; the ANDROID rows
    // show it without a further format check. A Windows channel needs https, no user info, no
    // fragment and a host below the configured domain. The bare domain is refused, and so is a
    // host that merely begins with it, so the match is made on the end of the host. Apple tokens
    // are hex in either case with an even number of digits: a0B1 passes, a0B does not.
    const std::vector<Case> cases{
        {"channel", "WINDOWS", channel, kDefaultWindowsChannelDomain, QStringLiteral("ok")},
        {"empty", "WINDOWS", QString(), kDefaultWindowsChannelDomain, QStringLiteral("系统推送标识无效")},
        {"4097 characters", "ANDROID", QString(4097, QLatin1Char('a')), kDefaultWindowsChannelDomain,
         QStringLiteral("系统推送标识无效")},
        {"4096 characters", "ANDROID", QString(4096, QLatin1Char('a')), kDefaultWindowsChannelDomain,
         QStringLiteral("ok")},
        {"fragment", "WINDOWS", channel + QStringLiteral("#x"), kDefaultWindowsChannelDomain,
         QStringLiteral("WNS 推送通道无效")},
        {"user info", "WINDOWS", QStringLiteral("https://me@db5p.notify.windows.com/"), kDefaultWindowsChannelDomain,
         QStringLiteral("WNS 推送通道无效")},
        {"another host", "WINDOWS", QStringLiteral("https://notify.windows.com.example.org/"),
         kDefaultWindowsChannelDomain, QStringLiteral("WNS 推送通道无效")},
        {"the bare domain", "WINDOWS", QStringLiteral("https://notify.windows.com/"), kDefaultWindowsChannelDomain,
         QStringLiteral("WNS 推送通道无效")},
        {"http", "WINDOWS", QStringLiteral("http://db5p.notify.windows.com/"), kDefaultWindowsChannelDomain,
         QStringLiteral("WNS 推送通道无效")},
        {"another configured domain", "WINDOWS", QStringLiteral("https://a.push.example.net/"),
         QStringLiteral("push.example.net"), QStringLiteral("ok")},
        {"no domain refuses every channel", "WINDOWS", channel, QString(), QStringLiteral("WNS 推送通道无效")},
        {"apns hex", "IOS", QStringLiteral("a0B1"), kDefaultWindowsChannelDomain, QStringLiteral("ok")},
        {"apns odd", "MACOS", QStringLiteral("a0B"), kDefaultWindowsChannelDomain, QStringLiteral("APNs 推送标识无效")},
        {"apns not hex", "IOS", QStringLiteral("zz"), kDefaultWindowsChannelDomain, QStringLiteral("APNs 推送标识无效")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenOutcome(c.platform, c.token, c.domain), c.outcome) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
