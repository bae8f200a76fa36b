// The words the messages, business e-mail and attachment views show for
// their Simplified Chinese source texts, in English and both Chinese scripts.
#include "core/localization/app_localizations.h"
#include "core/localization/feature_text.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Checks that a Chinese source text, which is itself the lookup key, comes out of featureText in
// the right words for each locale. The tests hold tables of rows and hand them one by one to
// expectMapped, which looks up the localizations and compares the results. A changed source text
// must therefore be changed in the mapping and here together.
struct MappedText {
    const char* source;
    const char* traditional;  // nullptr: the mapped Traditional text is not checked
    const char* english;
};

void expectMapped(const MappedText& row) {
    const QString source = QString::fromUtf8(row.source);
    // The middle part of the locale stays empty, so Simplified and Traditional are told apart by
    // the country alone, CN or TW.
    const auto in = [](const char* language, const char* country) {
        return lookupAppLocalizations(AppLocale{QString::fromLatin1(language), QString(), QString::fromLatin1(country)});
    };
    // This also holds for a text without any mapping, so it is the English comparison below that
    // shows the row is mapped.
    EXPECT_EQ(featureText(in("zh", "CN"), source), source) << row.source;
    EXPECT_EQ(featureText(in("en", ""), source), QString::fromUtf8(row.english)) << row.source;
    // Without this check a null entry would turn into an empty string and fail against the real
    // text.
    if (row.traditional) {
        EXPECT_EQ(featureText(in("zh", "TW"), source), QString::fromUtf8(row.traditional)) << row.source;
    }
}

TEST(MessageTextsTest, ThreadComposeAndInboxTexts) {
    const MappedText rows[] = {
        {"消息暂时无法读取，点击重试", nullptr, "Couldn't load messages. Tap to retry"},
        {"查看更早的消息", nullptr, "Earlier messages"},
        {"此会话暂不开放回复", nullptr, "Replies are unavailable for this conversation."},
        {"编辑／预览", nullptr, "Edit / preview"},
        {"添加图片／文件", nullptr, "Add image / file"},
        {"恢复发送结果", nullptr, "Recover send result"},
        {"写下你的消息…", nullptr, "Write a message…"},
        {"请填写消息内容", nullptr, "Please enter a message"},
        {"会话已结束 · 查看消息", nullptr, "Conversation closed · View messages"},
        {"暂时无法读取，点击重试", "暫時無法讀取，點擊重試", "Couldn't load. Tap to retry"},
        {"服务端自动分析已启用，符合会员免费资格时生成。", nullptr,
         "Automatic analysis is enabled and runs when you qualify for the daily member benefit."},
        {"附件暂不可用，请稍后重试", nullptr, "This attachment is temporarily unavailable. Please try again later."},
    };
    for (const MappedText& row : rows) {
        expectMapped(row);
    }
}

// Several of these sources are also the messages that the repository throws, such as the one
// asking to recover the original request first. The repository test compares them literally, so
// rewording one touches the repository, the mapping and both tests.
TEST(MessageTextsTest, BusinessEmailTexts) {
    const MappedText rows[] = {
        {"尚未验证业务邮箱", nullptr, "No verified business email"},
        {"已验证，已停用", nullptr, "Verified and disabled"},
        {"先验证邮箱后启用", nullptr, "Verify an email address to enable delivery."},
        {"待验证地址", nullptr, "Email awaiting verification"},
        {"上次修改结果待核对。先读取当前状态，不会自动覆盖其他设备的修改。", nullptr,
         "The last change is unconfirmed. Read the current settings before making another change."},
        {"读取当前状态", nullptr, "Read current status"},
        {"已核对，按当前设置继续", nullptr, "Keep the current settings"},
        {"恢复申请／验证状态", nullptr, "Recover request / verification status"},
        {"验证码申请状态", nullptr, "Verification email status"},
        {"确认验证", nullptr, "Verify"},
        {"先恢复上一封验证码的申请结果", nullptr, "Recover the previous verification request first."},
        {"请先恢复原申请，或明确申请新地址的验证码", nullptr,
         "Recover the original request or explicitly request a code for the new address."},
        {"本机没有可恢复的验证码申请", nullptr, "There is no verification request to recover on this device."},
        {"先恢复验证码申请结果", nullptr, "Recover your verification request first."},
        {"已读取验证状态，请核对后再次确认", nullptr, "Verification status recovered. Review it before confirming again."},
        {"验证码已失效，请重新申请", nullptr, "This code is no longer valid. Request a new one."},
        {"请先读取并核对上次修改结果", nullptr, "Read and review the previous change first."},
    };
    // The checks in expectMapped don't stop the test, so one run reports every wrong row.
    for (const MappedText& row : rows) {
        expectMapped(row);
    }
}

}  // namespace
}  // namespace verdane
