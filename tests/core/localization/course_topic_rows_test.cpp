/*
 * Compares a fixed table of quoted wordings with what the two topic lookups, courseServiceText and
 * v149Text, return for the same keys. The single test walks the table and calls rowText, which
 * gets a catalogue for the language and picks the lookup from the row's flag. Simplified Chinese
 * and English must match exactly; Traditional Chinese is matched exactly where it is quoted and is
 * otherwise only told apart from the text for a missing key. The lookups get no arguments, so
 * placeholders such as {0} are expected to come back unfilled.
 */
#include "core/localization/topic_texts.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::catalogueFor;

// The rows the course and course-service pages quote, in Simplified Chinese,
// Traditional Chinese where it is given, and English.
struct QuotedRow {
    // Chooses the topic: true reads the row through courseServiceText, false through v149Text. The
    // flag is part of a row's identity, because the two topics share key names with different
    // texts. The keys pending, recover and reviewLatest appear under both values in the table, so
    // a row moved to the other block without changing its flag is still looked up in its old
    // topic.
    bool courseService;
    // Looked up exactly as written, including its case. PENDING and pending are both v149 rows
    // with unrelated texts, "Queued" for the first and a notice about an unconfirmed result for
    // the second, so a lookup that ignored case would fail the test.
    const char* key;
    // Compared as a whole string, so full-width punctuation counts: a half-width comma or colon in
    // the resource would fail the row. Chinese also separates rows that English does not, as OPEN
    // and SUBMITTED both read "Awaiting review" but are 待处理 and 待批改.
    const char* zh;
    const char* zhTw;  // null when only the other two are quoted
    // Not plain ASCII either: several rows hold a curly apostrophe, a long dash, or an en dash as
    // in "Price: {0}–{1} points". Typing the keyboard forms of these characters here or in the
    // resource makes the comparison fail.
    const char* en;
};

// Course-service rows come first and v149 rows follow, each block in byte order of its keys,
// capitals before lower case, which makes a repeated key easy to spot. The test does not depend on
// that order. The table is a selection and not the whole of either topic: it quotes 46
// course-service rows, while the catalogue data test expects 59 in that topic. A new resource row
// therefore needs no entry here, but changing a wording quoted here means changing both places.
const QuotedRow quotedRows[] = {
    {true, "APPROVED", "已处理", nullptr, "Resolved"},
    {true, "COURSE_FEEDBACK", "课程错误报告奖励", nullptr, "Course error report award"},
    {true, "DRAFT", "草稿", nullptr, "Draft"},
    {true, "MANUAL", "课程服务奖励", nullptr, "Course service award"},
    {true, "OPEN", "待处理", nullptr, "Awaiting review"},
    {true, "PLATFORM_FEEDBACK", "平台贡献奖励", nullptr, "Platform contribution award"},
    {true, "PROPOSED", "待平台审核", nullptr, "Awaiting platform approval"},
    {true, "REJECTED", "方案已退回", nullptr, "Proposal returned"},
    {true, "RETURNED", "已退回，可修改", nullptr, "Returned for revision"},
    {true, "REVIEWED", "已批改", nullptr, "Reviewed"},
    {true, "SUBMITTED", "待批改", nullptr, "Awaiting review"},
    {true, "TEAM_SUMMARY", "服务总结评分", nullptr, "Service summary review"},
    {true, "alreadySubmitted", "本期已提交；需要修改时请联系课程方退回。", nullptr, "Submitted for this term. Ask your course team to return it if you need to revise it."},
    {true, "compensation", "永久点数补偿", nullptr, "Permanent point compensation"},
    {true, "conflict", "原稿与最新表单版本不同，原稿已保留。请核对题目后再提交。", nullptr, "Your draft uses a different form version. It has been preserved. Review the questions before submitting."},
    {true, "consent", "我同意本课程管理方查看这次错误报告关联的会话快照，以便核查问题。", nullptr, "I allow this course’s administrators to read the conversation snapshot linked to this report for investigation."},
    {true, "courseHandled", "由所属课程处理，平台审核奖励方案。", nullptr, "Handled by the owning course; the platform approves any award."},
    {true, "describe", "请描述回复中的问题", nullptr, "Describe the problem with this response"},
    {true, "empty", "暂无记录", nullptr, "No records yet"},
    {true, "feedback", "智能体错误报告", nullptr, "Report an AI response"},
    {true, "feedbackHistory", "我的智能体错误报告", nullptr, "My AI reports"},
    {true, "freeze", "提交时会保存关联会话及截至当时的实际消费，后续聊天不计入本次错误报告。奖励与补偿需人工核实，不保证发放。", nullptr, "The linked conversation and spending up to submission are frozen. Later messages are excluded. Awards and compensation require review and are not guaranteed."},
    {true, "history", "我的提交", nullptr, "My submissions"},
    {true, "ledger", "服务分明细", nullptr, "Service point history"},
    {true, "local", "填写内容会保存在本机；联网后才可提交。", nullptr, "Your draft is saved on this device. Submission requires a connection."},
    {true, "notOpen", "尚未到开放时间，请在开放后填写。", nullptr, "This questionnaire is not open yet. Return when it opens."},
    {true, "pending", "上次操作尚待确认，完整原稿已保留。请先查询原请求，不要重新提交。", nullptr, "The previous request is not yet confirmed. Your full draft is preserved. Recover that request before submitting again."},
    {true, "platformHandled", "由平台处理，不向课程方开放内容。", nullptr, "Handled by the platform. Course administrators cannot access this report."},
    {true, "points", "服务分", nullptr, "Service points"},
    {true, "pointsNote", "服务分与学分独立，按实际服务累计。课程奖励使用所属期次额度；平台贡献单独记录。", nullptr, "Separate from academic credits. Course awards use that term’s allowance; platform contributions are recorded separately."},
    {true, "previousDraft", "查看保留的旧稿", nullptr, "View preserved draft"},
    {true, "reconcile", "读取最新状态，保留原稿继续修改", nullptr, "Reload status and keep my draft"},
    {true, "recover", "查询原请求结果", nullptr, "Recover original request"},
    {true, "retry", "重新读取", nullptr, "Reload"},
    {true, "reviewLatest", "保留旧稿，对照最新题目继续填写", nullptr, "Keep the old draft and review the current form"},
    {true, "save", "保存草稿", nullptr, "Save draft"},
    {true, "submit", "确认提交", nullptr, "Submit"},
    {true, "summaryDraftNote", "填写内容自动保存在本机；确认提交后才会交给课程方批改。", nullptr, "Your draft is saved on this device. Select Submit to send it to your course team for review."},
    {true, "summaryReviewed", "已提交，课程方已批改", nullptr, "Submitted — reviewed by your course team"},
    {true, "summaryReviewedNote", "这份服务总结已完成批改，无需再次提交。你可以在此页查看已提交的内容和批改结果。", nullptr, "This summary has been reviewed. No further submission is needed. Your submitted answers and review are available on this page."},
    {true, "summarySubmitted", "已提交，等待课程方批改", nullptr, "Submitted — awaiting course review"},
    {true, "summarySubmittedNote", "课程方已收到这份服务总结，无需再次提交。你可以离开此页，稍后在“我的提交”中查看批改结果；如需修改，请联系课程方退回。", nullptr, "Your course team has received this summary. No further submission is needed. You can leave this page and check My submissions for the review later. To revise it, ask your course team to return it."},
    {true, "team", "服务总结", nullptr, "Service summaries"},
    {true, "teamHistory", "服务总结提交记录", nullptr, "Service summary submissions"},
    {true, "teamNote", "记录本期服务内容与心得，由课程方评阅。", nullptr, "Reflect on your work for this term, with feedback from your course team."},
    {true, "windowEnded", "填写期间已结束，原提交仍可查看。", nullptr, "The submission window has closed. You can still view your submission."},
    {false, "AWAITING_CONFIRMATION", "等待你确认", nullptr, "Awaiting your confirmation"},
    {false, "CANCELED", "任务已取消", nullptr, "Canceled"},
    {false, "DECLINED", "已暂不接受", nullptr, "Declined"},
    {false, "FAILED", "未完成，请联系课程管理员", nullptr, "Not completed. Contact the course administrator."},
    {false, "PENDING", "已排队", nullptr, "Queued"},
    {false, "RUNNING", "生成中", nullptr, "Generating"},
    {false, "SUCCEEDED", "已生成", nullptr, "Generated"},
    {false, "UNKNOWN", "状态待确认", nullptr, "Status not yet confirmed"},
    {false, "acceptPrice", "同意本次费用并生成", nullptr, "Accept price and generate"},
    {false, "assignmentService", "作业 AI 批改", nullptr, "AI assignment review"},
    {false, "backToCourses", "返回课程", nullptr, "Back to courses"},
    {false, "balance", "可用点数：{0}", nullptr, "Available points: {0}"},
    {false, "cancel", "取消", nullptr, "Cancel"},
    {false, "closesAt", "可提交至：{0}", nullptr, "Available until: {0}"},
    {false, "confirm", "确认", nullptr, "Confirm"},
    {false, "courseCredits", "本课程学分", nullptr, "Course credits"},
    {false, "courseReports", "练习总结", nullptr, "Practice summary"},
    {false, "courseServicePoints", "本课程服务分", nullptr, "Course service points"},
    {false, "courseServices", "课程 AI 服务", "課程 AI 服務", "Course AI services"},
    {false, "decline", "暂不接受", nullptr, "Decline for now"},
    {false, "entireTerm", "整个学期／开放期间", nullptr, "Entire term / access period"},
    {false, "expires", "报价有效至：{0}", nullptr, "Quote valid until: {0}"},
    {false, "favorites", "本机收藏", nullptr, "Saved on this device"},
    {false, "generatedBoundary", "生成完成不等于结果已公开。请在已发布的作业成绩或学习总结中查看。", nullptr, "Generation is complete, but the result may not be published yet. Check your published assignment results or learning summaries."},
    {false, "insufficientPoints", "点数不足，请先补充点数再查看报价。", nullptr, "Not enough points. Add points before requesting another quote."},
    {false, "legacySummary", "历史课程总结", nullptr, "Earlier course summary"},
    {false, "loadMore", "查看更多", nullptr, "Load more"},
    {false, "noInvitations", "目前没有课程服务邀请", nullptr, "No course service invitations"},
    {false, "opensAt", "下次开放：{0}", nullptr, "Next opening: {0}"},
    {false, "pending", "上次操作结果待确认，原请求与正文已保留。", nullptr, "The last result is not yet confirmed. Your text and original request are preserved."},
    {false, "pointsDetails", "查看点数", nullptr, "View points"},
    {false, "posterPages", "完整总结将分为 {0} 张海报，不截断正文。", nullptr, "The full summary uses {0} poster pages. No text is truncated."},
    {false, "price", "费用范围：{0}–{1} 点", nullptr, "Price: {0}–{1} points"},
    {false, "publicCheckinsHint", "无需课程资格即可参与的打卡", nullptr, "Check-ins open to everyone"},
    {false, "published", "已发送", nullptr, "Published"},
    {false, "quoteExpired", "报价已过期，请重新查看费用。", nullptr, "The quote expired. Request a new quote."},
    {false, "recordCount", "{0} 条记录", nullptr, "{0} records"},
    {false, "recover", "恢复上次操作", nullptr, "Recover last operation"},
    {false, "rejected", "此次操作未被接受，原稿已保留。请核对最新状态后修改。", nullptr, "This operation was rejected. Your draft is safe. Review the latest state before editing."},
    {false, "reportImage", "报告图片 {0}", nullptr, "Report image {0}"},
    {false, "reportImageGesture", "双指或滚轮缩放，可拖动查看", nullptr, "Pinch or scroll to zoom; drag to pan"},
    {false, "reportNoFavorites", "还没有收藏的练习总结", nullptr, "No saved summaries yet"},
    {false, "reportPosterImages", "统计和正文在前，配图与证书各占一页。", nullptr, "Statistics and text come first, followed by a page for each image and certificate."},
    {false, "reportSaveImage", "保存或分享图片", nullptr, "Save or share image"},
    {false, "reportViewImage", "放大查看", nullptr, "View full size"},
    {false, "reviewLatest", "核对最新状态", nullptr, "Review latest state"},
    {false, "savePosterPage", "保存本页海报", nullptr, "Save this poster page"},
    {false, "saved", "已保存", nullptr, "Saved"},
    {false, "scoreRetry", "点击重试", nullptr, "Tap to retry"},
    {false, "serviceBoundary", "不购买 AI 不会撤回作业，也不影响人工批改。生成完成后仍须按课程规则审核／发送，才能查看结果。", nullptr, "Declining AI does not withdraw your assignment or prevent manual review. Generated results must still be reviewed or published under the course rules."},
    {false, "serviceInvitation", "服务确认", nullptr, "Service confirmation"},
    {false, "sharePosterPage", "分享本页海报", nullptr, "Share this poster page"},
    {false, "summaryAwaiting", "等待课程方下发练习总结", nullptr, "Waiting for your course team to send a summary"},
    {false, "summaryDelivered", "课程方已下发 {0} 份总结", nullptr, "{0} summaries from your course team"},
    {false, "summaryLoadFailed", "暂时无法读取，点击重试", nullptr, "Could not load. Tap to retry."},
    {false, "summaryLoading", "正在读取总结", nullptr, "Loading summaries"},
    {false, "summaryPoster", "分享练习总结", nullptr, "Share practice summary"},
    {false, "summaryService", "练习周期总结", nullptr, "Practice period summary"},
    {false, "summaryServiceBoundary", "是否生成总结由你决定，不影响已有练习记录。生成后需由课程管理员审核并发送，才能查看结果。", nullptr, "The summary is optional. Your existing practice records are unchanged. Your course administrator reviews and sends the generated result before you can read it."},
    {false, "termCheckin", "本期专属打卡", nullptr, "Term check-in"},
    {false, "termMetric_assignmentSubmissions", "作业提交次数", nullptr, "Assignment submissions"},
    {false, "termMetric_checkinDays", "打卡天数", nullptr, "Days with check-ins"},
    {false, "termMetric_checkinItems", "参与打卡项目", nullptr, "Check-in activities"},
    {false, "termMetric_checkinRecords", "有效打卡记录", nullptr, "Valid check-ins"},
    {false, "termMetric_publishedGrades", "已有公开批改的提交", nullptr, "Submissions with published grades"},
    {false, "termMetric_servicePoints", "本期服务分", nullptr, "Term service points"},
    {false, "termMetric_serviceSummaries", "已提交服务问卷", nullptr, "Service questionnaires submitted"},
    {false, "termMetric_submittedAssignments", "已提交作业项目", nullptr, "Assignments submitted"},
    {false, "termReportCertificate", "结业证书", nullptr, "Completion certificate"},
    {false, "termReportStatistics", "本期记录统计", nullptr, "Term statistics"},
    {false, "termReportStatisticsHint", "统计由系统根据本报告的资料快照计算；重复提交次数与已提交项目数分别统计。", nullptr, "Calculated by the server from this report’s snapshot. Submission attempts and distinct activities are counted separately."},
    {false, "termServicePoints", "本期服务分", nullptr, "Term service points"},
    {false, "unknownScope", "请更新客户端以查看这项打卡", nullptr, "Update the app to view this check-in"},
    {false, "updateHint", "请更新客户端，原稿与原请求会保留。", nullptr, "Update the app. Your draft and original request are preserved."},
    {false, "viewPrice", "查看本次费用", nullptr, "View price"},
    {false, "vip", "最低会员等级：{0}", nullptr, "Required membership level: {0}"},
};

// Reads just the flag and the key of the row, never its quoted texts, so a row made up on the spot
// with empty texts can be passed to look up any key. The language is a locale name with an
// underscore, such as zh_CN, and is plain ASCII.
QString rowText(const QuotedRow& row, const char* language) {
    const auto context = catalogueFor(QString::fromLatin1(language));
    const QString key = QString::fromUtf8(row.key);
    // The flag decides the result for shared keys: pending in English starts "The previous request
    // is not yet confirmed" with the flag true and "The last result is not yet confirmed" with it
    // false.
    return row.courseService ? courseServiceText(context, key) : v149Text(context, key);
}

// The checks are non-fatal, so one run lists all the rows that differ and not just the first. The
// key printed with a failure can belong to both topics; the expected text in the same message
// tells which row is meant.
TEST(CourseTopicRows, EveryQuotedRowReadsAsQuoted) {
    for (const QuotedRow& row : quotedRows) {
        // The table is stored as UTF-8 bytes, so both sides are compared as QString after
        // decoding.
        EXPECT_EQ(rowText(row, "zh_CN"), QString::fromUtf8(row.zh)) << row.key;
        EXPECT_EQ(rowText(row, "en"), QString::fromUtf8(row.en)) << row.key;
        // A null pointer means no Traditional wording is quoted; an empty string would count as
        // quoted and be compared. At present courseServices is the one row that takes this branch,
        // expecting 課程 AI 服務. The other rows are compared with the result for noSuchKey, asked of
        // the same topic through the same flag, so the comparison uses that topic's own answer for
        // a missing key. This relies on neither topic ever gaining a key named noSuchKey, and it
        // shows that some text was found, not that its wording is right.
        if (row.zhTw) {
            EXPECT_EQ(rowText(row, "zh_TW"), QString::fromUtf8(row.zhTw)) << row.key;
        } else {
            // A Traditional row exists and is not the unavailable text.
            EXPECT_NE(rowText(row, "zh_TW"), rowText({row.courseService, "noSuchKey", "", nullptr, ""}, "zh_TW")) << row.key;
        }
    }
}

}  // namespace
}  // namespace verdane
