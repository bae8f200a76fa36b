/*
 * Exercises featureError with plain strings, exception objects and exception pointers, and
 * practiceCalendarErrorText on its own. A string is taken apart in steps: a trailing diagnostic
 * reference, type prefixes, then a head and a rest around a colon. A text that no step recognises
 * comes back unchanged. The calendar function answers only for its own codes and messages and
 * otherwise returns no value, which leaves room for the general texts.
 */
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/messages/feature_error.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/platform_channel.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// Follows an opened code such as "[NET_DNS_FAILED" to complete the reference. The id has to have
// this full shape: the row with "short" in its place is not treated as a reference.
const QString reference = QStringLiteral(" · 0f8fad5b-d9cb-469f-a165-70867728950e]");

// The status and the remaining fields are fixed, so the tests vary only the message and the code.
UserApiException apiError(const QString& message, const QString& code) {
    return UserApiException(message, UserApiExceptionFields{code, 400, std::nullopt, false});
}

struct StringCase {
    QString language;
    QString message;
    QString expected;
};

TEST(FeatureError, LocalizesMessagesThroughTheirReferencesPrefixesAndHeads) {
    // A known diagnostic code replaces the message, and an unknown NET_ code gets the text for an
    // undetermined reason. AUTH_SESSION_INVALID has no such text, so its reference is dropped and
    // the message before it is translated. The reference must end the string: one newline after it
    // and the whole text comes back. Prefixes come off repeatedly, so "Bad state: FormatException:
    // 请求失败" loses two. With a known head an unknown rest is kept as it is, but an unknown head
    // leaves everything untouched, even when the rest is known.
    const StringCase cases[] = {
        {"en", "", ""},
        {"en", "请求失败", "The request failed."},
        {"en", "Something unknown", "Something unknown"},
        // Diagnostic references.
        {"zh_TW", "请求失败\n[NET_DNS_FAILED" + reference, "未能找到伺服器位址。請切換網路後再試。"},
        {"en", "请求失败\n[NET_DNS_FAILED" + reference,
         "The server address could not be resolved. Try another network."},
        {"zh_TW", "x\n[NET_CONNECT_TIMEOUT" + reference, "连接服务器超时，请稍后重试或运行连接检查。"},
        {"en", "x\n[NET_CONNECT_TIMEOUT" + reference,
         "Connecting to the server timed out. Try later or run connection checks."},
        {"en", "x\n[NET_SOMETHING_NEW" + reference,
         "The request failed for an undetermined reason. Run connection checks and share the diagnostic report; repeated restarts are not needed."},
        {"zh_CN", "x\n[HTTP_ERROR" + reference, "服务器或网关返回错误，请提供诊断编号。"},
        // A connection that could not be made is explained as an unreachable server.
        {"en", "x\n[NET_CONNECTION_FAILED" + reference,
         "Could not reach the server. Check your network connection and try again; what you entered is kept."},
        {"zh_TW", "x\n[NET_CONNECTION_FAILED" + reference, "未能连接到服务器。请检查网络连接后重试，已填写的内容会保留。"},
        {"en", "请求失败\n[AUTH_SESSION_INVALID" + reference, "The request failed."},
        {"en", "请求失败\n[AUTH_SESSION_INVALID · short]", "请求失败\n[AUTH_SESSION_INVALID · short]"},
        {"en", "请求失败\n[NET_DNS_FAILED" + reference + "\n", "请求失败\n[NET_DNS_FAILED" + reference + "\n"},
        // Type prefixes, also chained.
        {"en", "Exception: 请求失败", "The request failed."},
        {"en", "Bad state: FormatException: 请求失败", "The request failed."},
        {"en", "PlatformException(channel, 请求失败, null, null)", "The request failed."},
        {"en", "PlatformException(channel, 请求失败, 3, null)", "The request failed."},
        {"zh_CN", "MissingPluginException(No implementation found)", "当前设备暂不支持此功能。"},
        {"en", "INSPIRATION_NOT_FOUND", "This idea or tag is no longer available."},
        // Head and rest.
        {"en", "网络请求失败：请求失败", "The network request failed: The request failed."},
        {"zh_TW", "网络请求失败: 服务器内部错误", "網路請求失敗：伺服器內部錯誤"},
        {"en", "未知的头：请求失败", "未知的头：请求失败"},
        {"en", "请求失败：something odd", "The request failed: something odd"},
        // Calendar messages come first.
        {"zh_CN", "配置文件超过 2 MiB", "配置文件不能超过 2 MB，请缩小文件后重试。"},
        {"en", "配置JSON校验失败: items[0]",
         "This is not a valid journal configuration. Check its JSON format, version, and duplicate items. Existing plans are unchanged."},
    };
    for (const auto& c : cases) {
        // Language and message are both printed, since the same message appears in several
        // languages.
        EXPECT_EQ(featureError(catalogueFor(c.language), c.message), c.expected)
            << c.language.toStdString() << " " << c.message.toStdString();
    }
}

// The message "whatever" has no translation, so those results rest on the code alone. With
// UNKNOWN_CODE the message is used instead.
TEST(FeatureError, ServiceCodesWinAndTheCalendarTableIsAskedFirst) {
    const auto zh = catalogueFor("zh_CN");
    EXPECT_EQ(featureError(zh, apiError("whatever", "PRACTICE_PLAN_NOT_ACTIVE")),
              "这个计划已终止。请刷新列表；已有记录仍可查看。");
    EXPECT_EQ(featureError(zh, apiError("whatever", "PRACTICE_RESOURCE_VERSION_CONFLICT")),
              "计划已在别处更新，请刷新后核对最新内容。");
    EXPECT_EQ(featureError(catalogueFor("en"), apiError("whatever", "TAVIX_CHECKIN_FREQUENCY_LIMIT")),
              "No check-ins remaining");
    EXPECT_EQ(featureError(catalogueFor("zh_TW"), apiError("请求失败", "UNKNOWN_CODE")), "請求失敗");
}

TEST(FeatureError, ReadsTheMessageOfEachErrorKind) {
    const auto en = catalogueFor("en");
    EXPECT_EQ(featureError(en, NetworkException("网络连接超时")), "The network connection timed out");
    EXPECT_EQ(featureError(en, DataFormatException("无法读取这条本机记录", DataOperation::localDocument)),
              "This saved record could not be read.");
    EXPECT_EQ(featureError(en, StateError("请求失败")), "The request failed.");
    // With an empty message there is nothing to translate, and the error's text form, prefix
    // included, is what remains.
    EXPECT_EQ(featureError(en, ArgumentError("")), "Invalid argument(s): ");
    EXPECT_EQ(featureError(en, UnsupportedError("请求失败")), "The request failed.");
    // The exception itself, as a missing platform handler throws it, not only its text form.
    EXPECT_EQ(featureError(catalogueFor("zh_CN"), MissingPluginException("No implementation found for method check")),
              "当前设备暂不支持此功能。");
    // Through a pointer the type still has to be recognised, because the English message itself is
    // not what selects this text.
    EXPECT_EQ(featureError(catalogueFor("zh_CN"),
                           std::make_exception_ptr(MissingPluginException("No implementation found for method check"))),
              "当前设备暂不支持此功能。");
    EXPECT_EQ(featureError(en, std::runtime_error("请求失败")), "The request failed.");
    EXPECT_EQ(featureError(en, std::exception_ptr{}), "");
    // A prefix inside the message is stripped too, not only one that the error type adds.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(ServerException("Exception: 请求失败"))), "The request failed.");
}

// An empty optional means that the calendar does not know the error, which differs from an empty
// text.
TEST(PracticeCalendarErrorText, KnowsItsCodesMessagesAndPrefixesOnly) {
    const auto en = catalogueFor("en");
    EXPECT_EQ(practiceCalendarErrorText(en, QStringLiteral("配置文件超过 2 MiB")),
              "The configuration file must not exceed 2 MB. Reduce its size and retry.");
    // The reference is removed before the message is looked up, so both forms give the same text.
    EXPECT_EQ(practiceCalendarErrorText(en, QStringLiteral("配置文件超过 2 MiB\n[HTTP_ERROR") + reference),
              "The configuration file must not exceed 2 MB. Reduce its size and retry.");
    // Only the head before the colon is matched; the detail "timeout" does not appear in the
    // result.
    EXPECT_EQ(
        practiceCalendarErrorText(en, QStringLiteral("无法下载配置URL：timeout")),
        "Unable to read this configuration URL. Check that its public HTTP/HTTPS address and file are accessible, then retry.");
    EXPECT_EQ(practiceCalendarErrorText(en, apiError("x", "PRACTICE_CALENDAR_MANAGED")),
              "This plan uses the shared journal schedule. Edit it in Schedule; its history is unchanged.");
    EXPECT_EQ(practiceCalendarErrorText(catalogueFor("zh_TW"), FormatException("配置JSON不能为空")),
              "設定檔為空，請選擇包含踐行項目的 JSON 檔案。");
    // The same message gets a text from a FormatException just above, so the error's type decides
    // whether it is looked up here.
    EXPECT_EQ(practiceCalendarErrorText(en, ServerException("配置JSON不能为空")), std::nullopt);
    // featureError translates this message, but it is not one of the calendar's.
    EXPECT_EQ(practiceCalendarErrorText(en, QStringLiteral("请求失败")), std::nullopt);
}

}  // namespace
}  // namespace verdane
