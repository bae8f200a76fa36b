/*
 * Reduces the results of several refresh steps to one outcome and tells the user about it.
 * collectRefreshOutcome() awaits the steps and counts those that returned true;
 * showRefreshFeedback() turns an outcome into a localized sentence and hands it to
 * RefreshSnackBar. The two are not linked here: the caller passes the outcome from one to the
 * other.
 */
#include "core/widgets/refresh/refresh_feedback.h"

#include "core/localization/app_inline_text.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

namespace verdane {

QString refreshOutcomeText(RefreshOutcome outcome) {
    switch (outcome) {
        case RefreshOutcome::updated:
            return QStringLiteral("RefreshOutcome.updated");
        case RefreshOutcome::partial:
            return QStringLiteral("RefreshOutcome.partial");
        case RefreshOutcome::failed:
            return QStringLiteral("RefreshOutcome.failed");
    }
    return {};
}

QCoro::Task<RefreshOutcome> collectRefreshOutcome(std::vector<QCoro::Task<bool>> steps) {
    // The steps already run side by side; this only waits for each.
    int refreshed = 0;
    // The try block sits inside the loop, so one step that throws does not keep the later ones
    // from being awaited.
    for (auto& step : steps) {
        try {
            if (co_await std::move(step)) {
                ++refreshed;
            }
        } catch (...) {
            // A failed step counts as not refreshed.
        }
    }
    // With three steps, three successes give updated, two give partial and none gives failed. The
    // test for an empty list is needed because 0 == 0 would otherwise report updated.
    if (!steps.empty() && refreshed == int(steps.size())) {
        co_return RefreshOutcome::updated;
    }
    co_return refreshed > 0 ? RefreshOutcome::partial : RefreshOutcome::failed;
}

void showRefreshFeedback(QWidget* context, RefreshOutcome outcome, std::chrono::milliseconds shownFor) {
    QString text;
    switch (outcome) {
        case RefreshOutcome::updated:
            text = appInlineText(context, "刷新成功", "重新整理成功", "Refreshed");
            break;
        case RefreshOutcome::partial:
            text =
                appInlineText(context, "部分内容暂未更新，原有记录仍可查看。", "部分內容暫未更新，原有記錄仍可查看。",
                              "Some content could not be updated. Your existing records are still available.");
            break;
        case RefreshOutcome::failed:
            text = appInlineText(context, "暂时无法刷新，原有记录仍可查看。", "暫時無法重新整理，原有記錄仍可查看。",
                                 "Could not refresh. Your existing records are still available.");
            break;
    }
    RefreshSnackBar::show(context, text, shownFor);
}

}  // namespace verdane
