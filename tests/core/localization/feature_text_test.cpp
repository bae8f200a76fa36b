/*
 * Checks featureText as a lookup from source text to display text, where the source itself serves
 * as the key. Each case names a language, a source and the expected result, and one parameterized
 * test body runs them all. A source that is not known must come back untouched, so a wrong
 * near-match shows up as a changed string.
 */
#include "core/localization/feature_text.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// For unknown sources expected equals source. The reverse does not hold, since a known source can
// also be its own current wording.
struct TextCase {
    QString language;
    QString source;
    QString expected;
};

class FeatureText : public testing::TestWithParam<TextCase> {};

// The language and source are printed on failure because the generated test names carry just an
// index.
TEST_P(FeatureText, TranslatesKnownSourcesAndReturnsOthersUnchanged) {
    const auto& c = GetParam();
    EXPECT_EQ(featureText(catalogueFor(c.language), c.source), c.expected)
        << c.language.toStdString() << " " << c.source.toStdString();
}

// Rows close to each other differ on purpose. 最多选择5条资料 is translated, while 1000 has four digits,
// a space or a full-width ５ breaks the pattern, and a final 。 is extra text, so those four stay as
// they are. Simplified Chinese is not a pass-through: 正向 returns 正面. A longer source that begins
// with a shorter one, as with 智能体响应格式无效, must get its own translation.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureText,
    testing::Values(
        // The pattern row: one to three ASCII digits, the whole text.
        TextCase{"en", "最多选择5条资料", "Choose up to 5 sources"},
        TextCase{"zh_TW", "最多选择5条资料", "最多選擇 5 條資料"},
        TextCase{"zh_CN", "最多选择1条资料", "最多选择 1 条资料"},
        TextCase{"en", "最多选择1000条资料", "最多选择1000条资料"},
        TextCase{"en", "最多选择 5 条资料", "最多选择 5 条资料"},
        TextCase{"en", "最多选择５条资料", "最多选择５条资料"},
        TextCase{"en", "最多选择5条资料。", "最多选择5条资料。"},
        TextCase{"en", "所选资料数量超过请求容量", "Choose up to 100 sources"},
        TextCase{"zh_TW", "灵感助手不可用", "靈感助手無法使用"},
        TextCase{"en", "签到状态暂时无法确认，请重试",
                 "Daily reward availability could not be confirmed. Please try again."},
        TextCase{"zh_CN", "历史读取已结束，本机内容已保留", "刷新暂未完成，本机内容已保留，请稍后重试"},
        // Unknown texts and the empty text.
        TextCase{"en", "", ""}, TextCase{"zh_TW", "Internal server error", "Internal server error"},
        // Leading spaces and line breaks are part of the source.
        TextCase{"en", " · 待同步", " · awaiting sync"}, TextCase{"en", "· 待同步", "· 待同步"},
        TextCase{"zh_TW", " · 已归档", " · 已歸檔"}, TextCase{"en", "\n已参加 · 进行中", "\nEnrolled · in progress"},
        TextCase{"en", "已参加 · 进行中", "Enrolled · in progress"},
        // Older wordings come back in the current wording.
        TextCase{"zh_CN", "自定义练习", "ziz"}, TextCase{"zh_CN", "自定义践行", "ziz"},
        TextCase{"zh_TW", "自定义练习", "duz"}, TextCase{"en", "自定义练习", "Var-iruzu Rido"},
        TextCase{"zh_CN", "正向", "正面"}, TextCase{"zh_CN", "已兑现", "已履行"},
        TextCase{"zh_CN", "练习提醒", "践行提醒"}, TextCase{"zh_CN", "兑现", "履行"},
        // The English sources of the preferences editor.
        TextCase{"en", "User Preferences", "User preferences"}, TextCase{"en", "Key", "Name"},
        TextCase{"zh_CN", "Retry", "重试"}, TextCase{"zh_TW", "Update", "更新"}, TextCase{"zh_CN", "Update", "更新"},
        TextCase{"en", "请填写正文", "Enter a value"},
        // Messages without a key, and two distinct invitation rows.
        TextCase{"en", "分享", "Share"}, TextCase{"zh_TW", "刷新", "重新整理"}, TextCase{"en", "Delete", "Delete"},
        TextCase{"zh_TW", "删除", "刪除"}, TextCase{"zh_CN", "我在 Verdane App 等你！", "我在 Verdane App 等你！"},
        TextCase{"zh_CN", "我在Verdane App等你！", "我在Verdane App等你！"},
        TextCase{"en", "我在 Verdane App 等你！", "Join me on Verdane!"},
        // Digest families are matched whole, never by prefix.
        TextCase{"en", "智能体响应格式无效", "The assistant response could not be read."},
        TextCase{"en", "智能体响应格式无效，请查询原请求结果",
                 "The assistant response is invalid. Check the original request result."},
        TextCase{"en", "本机原请求不存在", "The local draft could not be found."},
        TextCase{"en", "本机原稿不存在", "The local draft could not be found."},
        TextCase{"zh_CN", "安装凭证缺失，不能接管已有绑定",
                 "这台设备的推送凭证缺失，已暂停消息推送。请联系支持人员撤销旧绑定后恢复；不要卸载或清除本地记录。"},
        TextCase{"zh_CN",
                 "这台设备的推送凭证缺失，已暂停消息推送。请联系支持人员撤销旧绑定后恢复；不要卸载或清除本地记录。",
                 "这台设备的推送凭证缺失，已暂停消息推送。请联系支持人员撤销旧绑定后恢复；不要卸载或清除本地记录。"},
        TextCase{"zh_TW", "配置文件不能为空", "設定檔為空，請選擇包含踐行項目的 JSON 檔案。"},
        TextCase{"en", "填写历史", "Submissions"}));

}  // namespace
}  // namespace verdane
