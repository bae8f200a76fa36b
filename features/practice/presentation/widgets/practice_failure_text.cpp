/*
 * Recovers the type of a stored exception by rethrowing it, uses its calendar wording if there is
 * one, and falls back to a fixed sentence otherwise.
 */
#include "features/practice/presentation/widgets/practice_failure_text.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"

namespace verdane {

QString practiceCalendarFailureText(const QWidget* context, const std::exception_ptr& error) {
    try {
        // `error` must hold an exception: rethrowing a null exception_ptr is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        if (std::optional<QString> text = practiceCalendarErrorText(AppLocalizations::of(context), failure)) {
            return *text;
        }
    } catch (...) {
    }
    return appInlineText(context, "操作暂未完成，现有计划和填写内容已保留。请检查连接后重试。",
                         "操作暫未完成，現有計劃和填寫內容已保留。請檢查連線後重試。",
                         "The operation could not be completed. Your plans and entered content are retained. Check "
                         "your connection and retry.");
}

}  // namespace verdane
