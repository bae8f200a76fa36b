/*
 * Pins how loosely typed JSON becomes start-up data. The value rules are tried first on single
 * fields, where a wrong type falls back to a default instead of failing.
 * AppBootstrapData::fromJson is then run over whole answers, which shows the same leniency
 * reaching the announcement and the version policy, with an unrepresentable time as the case that
 * throws. The last test covers the client's own side, its platform name and build number, where
 * bad input is refused with an error rather than replaced.
 */
#include "features/bootstrap/domain/app_bootstrap_data.h"

#include "core/error/platform_errors.h"
#include "features/bootstrap/domain/app_runtime_info.h"
#include "features/bootstrap/domain/bootstrap_value_rules.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// One object holds a sample of each JSON kind, so the same key can be read by several rules:
// "real" is 12 as an integer and true as a flag.
TEST(BootstrapValueRulesTest, ValuesAreReadAsTheServicesOtherClientsReadThem) {
    const Json object = Json::parse(R"({"text": "a", "number": 12, "real": 12.9, "negative": -3.7, "digits": " 42 ",
        "decimal": "4.5", "yes": true, "no": false, "one": 1, "zero": 0, "True": "TRUE", "empty": "", "nil": null,
        "list": [1], "huge": 1e300})");
    using namespace bootstrapValue;
    EXPECT_EQ(text(object, "text"), QStringLiteral("a"));
    EXPECT_EQ(text(object, "number"), QStringLiteral("12"));
    EXPECT_EQ(text(object, "yes"), QStringLiteral("true"));
    EXPECT_EQ(text(object, "missing"), QString());
    EXPECT_EQ(text(object, "nil"), QString());
    // An empty string counts as no value here, the same as an absent one would.
    EXPECT_EQ(textOrNone(object, "empty"), std::nullopt);
    EXPECT_EQ(textOrNone(object, "text"), QStringLiteral("a"));

    EXPECT_EQ(integer(object, "number"), 12);
    // Fractions are cut toward zero, not rounded: 12.9 gives 12 and -3.7 gives -3.
    EXPECT_EQ(integer(object, "real"), 12);
    EXPECT_EQ(integer(object, "negative"), -3);
    EXPECT_EQ(integer(object, "digits"), 42);
    // Numeric text must be a whole number once its surrounding spaces are gone, so " 42 " gives 42
    // while "4.5" falls to 0 instead of being cut to 4.
    EXPECT_EQ(integer(object, "decimal"), 0);
    EXPECT_EQ(integer(object, "yes"), 0);
    EXPECT_EQ(integer(object, "list"), 0);
    EXPECT_EQ(integerOrNone(object, "missing"), std::nullopt);
    // 1e300 does not fit in 64 bits, and a plain C++ cast of it would be undefined, so the result
    // is held at the largest qint64.
    EXPECT_EQ(integerOrNone(object, "huge"), std::numeric_limits<qint64>::max());

    for (const char* on : {"yes", "one", "True", "real"}) {
        EXPECT_TRUE(flag(object, on)) << on;
    }
    for (const char* off : {"no", "zero", "text", "missing", "nil", "list"}) {
        EXPECT_FALSE(flag(object, off)) << off;
    }
    EXPECT_EQ(bootstrapValue::object(Json::array()), Json::object());
}

TEST(BootstrapValueRulesTest, ATimeOutsideTheRepresentableRangeMakesTheAnswerUnreadable) {
    EXPECT_EQ(bootstrapValue::time(Json::parse(R"({"t": 0})"), "t")->toMSecsSinceEpoch(), 0);
    EXPECT_EQ(bootstrapValue::time(Json::parse(R"({})"), "t"), std::nullopt);
    EXPECT_EQ(bootstrapValue::time(Json::parse(R"({"t": "1700000000000"})"), "t")->toMSecsSinceEpoch(),
              1700000000000);
    // This number still fits in a signed 64-bit integer, so it is the range of times that refuses
    // it, not the reading of the number.
    const Json outside = Json::parse(R"({"versionPolicy": {}, "serverTime": 9000000000000000000})");
    EXPECT_THROW(AppBootstrapData::fromJson(outside), FormatException);
    const Json announcement = Json::parse(R"({"announcement": {"publishedAt": -9000000000000000}})");
    EXPECT_THROW(AppBootstrapData::fromJson(announcement), FormatException);
}

TEST(AppBootstrapDataTest, TheAnswerGivesItsAnnouncementAndPolicyWithTheirDefaults) {
    const AppBootstrapData full = AppBootstrapData::fromJson(Json::parse(R"({
        "announcement": {"announcementId": 7, "title": "Notice", "content": "Body", "status": "PUBLISHED",
                         "publishedAt": 1700000000000},
        "versionPolicy": {"minimumBuildNumber": "120", "minimumVersion": "1.2.0", "latestBuildNumber": 130.0,
                          "latestVersion": "", "updateUrl": "https://verdane.app/x", "updateMessage": null,
                          "forceUpdate": "true", "platform": "WINDOWS", "enabled": 1},
        "serverTime": 1700000000000})"));
    ASSERT_TRUE(full.announcement);
    EXPECT_EQ(full.announcement->announcementId, QStringLiteral("7"));
    EXPECT_TRUE(full.announcement->published());
    // "120" and 130.0 both arrive as integers, the empty latestVersion and the null updateMessage
    // both become nullopt, and the text "true" sets the flag.
    EXPECT_EQ(full.versionPolicy, (ClientVersionPolicy{120, QStringLiteral("1.2.0"), 130, std::nullopt,
                                                       QStringLiteral("https://verdane.app/x"), std::nullopt, true}));

    const AppBootstrapData empty = AppBootstrapData::fromJson(Json::parse(R"({"announcement": null})"));
    EXPECT_FALSE(empty.announcement);
    EXPECT_EQ(empty.versionPolicy, ClientVersionPolicy{});
    // An answer that is not an object is read like an empty one and does not throw.
    EXPECT_FALSE(AppBootstrapData::fromJson(Json::array()).announcement);
    EXPECT_FALSE(AppBootstrapData::fromJson(Json::parse(R"({"announcement": {"status": "DRAFT"}})")).announcement->published());
}

TEST(AppRuntimeInfoTest, PlatformNamesAndTheBuildNumberRule) {
    EXPECT_EQ(appBootstrapPlatformForName(QStringLiteral("Windows")), QStringLiteral("WINDOWS"));
    EXPECT_EQ(appBootstrapPlatformForName(QStringLiteral("ohos")), QStringLiteral("OHOS"));
    EXPECT_EQ(appBootstrapPlatformForName(QStringLiteral("linux")), std::nullopt);
    EXPECT_EQ(appBootstrapPlatformFor(), QStringLiteral("WINDOWS"));
    EXPECT_EQ(AppRuntimeInfo::make(QStringLiteral("WINDOWS"), QStringLiteral("1.0.0"), QStringLiteral("0")).buildNumber, 0);
    for (const char* bad : {"-1", "1.5", "", "12a"}) {
        try {
            AppRuntimeInfo::make(QStringLiteral("WINDOWS"), QStringLiteral("1.0.0"), QString::fromLatin1(bad));
            // Reached only if make accepts the bad text. The failure is not fatal, so the
            // remaining values are still tried.
            ADD_FAILURE() << bad;
        } catch (const StateError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("客户端构建号必须是非负整数，当前值为 ") + QString::fromLatin1(bad));
        }
    }
}

}  // namespace
}  // namespace verdane
