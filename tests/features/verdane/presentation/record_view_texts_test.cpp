// The catalogue texts the action and commitment views look up by their
// Simplified Chinese source, in each of the three languages.
#include "core/localization/feature_text.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

struct RecordText {
    QString source;
    QString simplified;
    QString traditional;
    QString english;
};

TEST(RecordViewTexts, EachSourceReadsAsItsLanguageWords) {
    const RecordText rows[] = {
        {"记录行为", "记录行为", "記錄行為", "Record action"},
        {"记录承诺", "记录承诺", "記錄承諾", "Record commitment"},
        {"移除本地图片", "移除本地图片", "移除本機圖片", "Remove local image"},
        {"记录的图片已在后台同步，请保留当前输入并刷新记录后编辑",
         "记录的图片已在后台同步，请保留当前输入并刷新记录后编辑",
         "紀錄的圖片已在背景同步，請保留目前輸入並重新整理後編輯",
         "Images were synced in the background. Keep your input and refresh the record before editing."},
        {"查看详情获取实际时间", "查看详情获取实际时间", "查看詳情取得實際時間", "Open details for the actual time"},
    };
    for (const RecordText& row : rows) {
        EXPECT_EQ(featureText(simplified(), row.source), row.simplified);
        EXPECT_EQ(featureText(traditional(), row.source), row.traditional);
        EXPECT_EQ(featureText(english(), row.source), row.english);
    }
}

}  // namespace
}  // namespace verdane::test
