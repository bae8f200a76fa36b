/*
 * Runs each kind of error through featureError and compares the text in Simplified Chinese,
 * Traditional Chinese and English. The first test walks a table whose rows hold a factory for the
 * error and the three expected texts. The second passes a feature's own code table as the third
 * argument and checks that it is asked before the general texts, and that errors it does not know
 * still get the general wording.
 */
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/messages/feature_error.h"
#include "core/network/api/user_api_exception.h"
#include "core/platform/platform_channel.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace verdane {
namespace {

using test::catalogueFor;

// Closes the bracket that a row opens with its code, so the message ends in a second line of the
// form [CODE · id].
const QString tableReference = QStringLiteral(" · 0f8fad5b-d9cb-469f-a165-70867728950e]");

// Only the message and the code vary; the other fields are the same in every row, so a difference
// in the result comes from those two.
UserApiException serviceError(const QString& message, const QString& code) {
    return UserApiException(message, UserApiExceptionFields{code, 400, std::nullopt, false});
}

// The error is held as a function rather than as a value, because the rows need unrelated types,
// among them a thrown int and a null pointer. The name serves only the failure output.
struct KindCase {
    const char* name;
    std::function<std::exception_ptr()> error;
    QString simplified;
    QString traditional;
    QString english;
};

// E is deduced from the argument, so make_exception_ptr stores the exact type. Taking a common
// base class here would slice the error, and the rows that depend on its type would no longer test
// it. The lambda keeps its own copy and makes a new exception pointer on each call.
template <typename E>
std::function<std::exception_ptr()> raise(E error) {
    return [error] { return std::make_exception_ptr(error); };
}

// The general part every feature's failure text goes through: each kind of
// error and service code, in the three interface languages.
TEST(FeatureErrorTable, GivesEachErrorKindAndCodeItsTextInEveryLanguage) {
    // The Simplified Chinese message doubles as the lookup key, so its first column often repeats
    // it. Rows with the message "whatever" show a code deciding the text alone;
    // NETWORK_UNAVAILABLE shows a code without a text of its own, where the message is translated
    // instead. A message that no table knows comes back the same in all three languages. An int or
    // a null pointer has no message to read and gives an empty text.
    const KindCase cases[] = {
        {"network failure", raise(NetworkException("网络连接错误，请检查网络设置")),
         "网络连接错误，请检查网络设置", "網路連線錯誤，請檢查網路設定",
         "Network connection error. Check your network settings."},
        {"network time-out", raise(NetworkException("网络连接超时")),
         "网络连接超时", "網路連線超時",
         "The network connection timed out"},
        {"time-out with advice", raise(NetworkException("网络连接超时，请检查网络连接")),
         "网络连接超时，请检查网络连接", "網路連線超時，請檢查網路連線",
         "The network connection timed out. Check your connection."},
        {"failed request with a reason", raise(NetworkException("网络请求失败: 服务器内部错误")),
         "网络请求失败: 服务器内部错误", "網路請求失敗：伺服器內部錯誤",
         "The network request failed: Internal server error"},
        // A diagnosis explains itself in English or Simplified Chinese only.
        {"diagnosed time-out", raise(NetworkException("请求失败\n[NET_CONNECT_TIMEOUT" + tableReference)),
         "连接服务器超时，请稍后重试或运行连接检查。", "连接服务器超时，请稍后重试或运行连接检查。",
         "Connecting to the server timed out. Try later or run connection checks."},
        {"diagnosed unreachable server", raise(NetworkException("请求失败\n[NET_CONNECTION_FAILED" + tableReference)),
         "未能连接到服务器。请检查网络连接后重试，已填写的内容会保留。", "未能连接到服务器。请检查网络连接后重试，已填写的内容会保留。",
         "Could not reach the server. Check your network connection and try again; what you entered is kept."},
        {"service unreachable", raise(serviceError("请求失败", "NETWORK_UNAVAILABLE")),
         "请求失败", "請求失敗",
         "The request failed."},
        {"server error", raise(ServerException("服务器内部错误")),
         "服务器内部错误", "伺服器內部錯誤",
         "Internal server error"},
        {"server answer unusable", raise(ServerException("服务器响应格式无效")),
         "服务器响应格式无效", "伺服器回應格式無效",
         "The server returned an invalid response"},
        {"format error", raise(FormatException("请求失败")),
         "请求失败", "請求失敗",
         "The request failed."},
        {"stored record unreadable", raise(DataFormatException("无法读取这条本机记录", DataOperation::localDocument)),
         "无法读取这条本机记录", "無法讀取這筆本機記錄",
         "This saved record could not be read."},
        {"service message", raise(BusinessException("邀请码应为6位大写字母或数字")),
         "邀请码应为6位大写字母或数字", "邀請碼應為 6 位大寫字母或數字",
         "An invitation code must contain 6 uppercase letters or digits"},
        {"unknown service message", raise(serviceError("A message only the service knows", "SOMETHING_NEW")),
         "A message only the service knows", "A message only the service knows",
         "A message only the service knows"},
        {"disk full", raise(CacheException("无法保存，请检查磁盘空间后重试。")),
         "无法保存，请检查磁盘空间后重试。", "無法儲存，請檢查磁碟空間後重試。",
         "Could not save. Please check the free disk space and try again."},
        {"cancelled", raise(NetworkException("请求已取消")),
         "请求已取消", "請求已取消",
         "The request was canceled."},
        {"signed out", raise(UnauthorizedException("身份验证失败，请重新登录")),
         "身份验证失败，请重新登录", "身份驗證失敗，請重新登入",
         "Authentication failed. Please sign in again."},
        {"feature code", raise(serviceError("whatever", "TAVIX_CHECKIN_FREQUENCY_LIMIT")),
         "可用打卡次数已用完", "可用打卡次數已用完",
         "No check-ins remaining"},
        // Only a service call's code is read; a ServerException's is not.
        {"feature code on a server exception", raise(ServerException("请求失败", {.errorCode = QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT")})),
         "请求失败", "請求失敗",
         "The request failed."},
        {"calendar code", raise(serviceError("whatever", "PRACTICE_CALENDAR_ENABLED")),
         "此计划已由ziz统一安排，请到「时间安排」中修改；历史记录不变。", "此計劃已由duz統一安排，請到「時間安排」中修改；歷史紀錄不變。",
         "This plan uses the shared journal schedule. Edit it in Schedule; its history is unchanged."},
        {"calendar message", raise(FormatException("配置JSON不能为空")),
         "配置文件为空，请选择包含践行项目的 JSON 文件。", "設定檔為空，請選擇包含踐行項目的 JSON 檔案。",
         "The configuration file is empty. Choose a JSON file containing practice items."},
        {"missing platform handler", raise(MissingPluginException("No implementation found for method check")),
         "当前设备暂不支持此功能。", "目前裝置暫不支援此功能。",
         "This feature is unavailable on this device."},
        {"state error", raise(StateError("请求失败")),
         "请求失败", "請求失敗",
         "The request failed."},
        {"other exception", raise(std::runtime_error("请求失败")),
         "请求失败", "請求失敗",
         "The request failed."},
        {"not an exception", [] { return std::make_exception_ptr(42); },
         "", "",
         ""},
        {"nothing", [] { return std::exception_ptr{}; },
         "", "",
         ""},
    };
    // Every language gets a freshly made error, as c.error() is called once per check.
    for (const auto& c : cases) {
        EXPECT_EQ(featureError(catalogueFor("zh_CN"), c.error()), c.simplified) << c.name;
        EXPECT_EQ(featureError(catalogueFor("zh_TW"), c.error()), c.traditional) << c.name;
        EXPECT_EQ(featureError(catalogueFor("en"), c.error()), c.english) << c.name;
    }
}

// A feature hands in its own codes; every other error keeps the general text.
TEST(FeatureErrorTable, AsksTheFeaturesOwnCodesFirst) {
    // Each entry lists its texts as Simplified, Traditional, English. The second code is one that
    // the general table also knows, which is what lets the test show whose text wins.
    const OwnErrorTexts own = ownErrorCodes({
        {QStringLiteral("DAILY_LIMIT"), {QStringLiteral("今日已满"), QStringLiteral("今日已滿"), QStringLiteral("Full today")}},
        {QStringLiteral("TAVIX_CHECKIN_FREQUENCY_LIMIT"),
         {QStringLiteral("本功能的次数"), QStringLiteral("本功能的次數"), QStringLiteral("This feature's count")}},
    });
    const auto en = catalogueFor("en");
    const auto zhTw = catalogueFor("zh_TW");
    // The message "x" has no translation, so the expected text can only have come from the code.
    EXPECT_EQ(featureError(zhTw, std::make_exception_ptr(serviceError("x", "DAILY_LIMIT")), own), "今日已滿");
    // A feature's own table does read the code of a ServerException, unlike the general table,
    // which ignores it in the row above about a server exception.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(ServerException("x", {.errorCode = QStringLiteral("DAILY_LIMIT")})), own),
              "Full today");
    // The feature's text wins over the general text of the same code.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(serviceError("x", "TAVIX_CHECKIN_FREQUENCY_LIMIT")), own),
              "This feature's count");
    // OTHER_CODE is in neither table, so the message is what gets translated.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(serviceError("请求失败", "OTHER_CODE")), own), "The request failed.");
    // An error that carries no code is not affected by the feature's table.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(NetworkException("网络连接超时")), own),
              "The network connection timed out");
    // A null pointer gives an empty text even when a feature table is present.
    EXPECT_EQ(featureError(en, std::exception_ptr{}, own), "");
    // With an empty table DAILY_LIMIT means nothing any more, and the same kind of error falls
    // back to its message.
    EXPECT_EQ(featureError(en, std::make_exception_ptr(serviceError("请求失败", "DAILY_LIMIT")), OwnErrorTexts{}),
              "The request failed.");
}

}  // namespace
}  // namespace verdane
