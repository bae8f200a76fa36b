#pragma once
// One outcome for several parallel refresh steps, shown as a short snack bar.
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <vector>

class QWidget;

namespace verdane {

enum class RefreshOutcome { updated, partial, failed };

// "RefreshOutcome." + the value's name.
QString refreshOutcomeText(RefreshOutcome outcome);

// `updated` when there is at least one step and all refreshed, `partial` when
// some did, `failed` otherwise (an empty list too). A step that fails counts
// as not refreshed; this never fails.
QCoro::Task<RefreshOutcome> collectRefreshOutcome(std::vector<QCoro::Task<bool>> steps);

// Replaces the snack bar shown in `context`'s window by one with the outcome's
// text, which dismisses itself after 3 seconds.
inline constexpr std::chrono::seconds kRefreshFeedbackDuration{3};
// `shownFor` is 3 s; tests pass a shorter one.
void showRefreshFeedback(QWidget* context, RefreshOutcome outcome,
                         std::chrono::milliseconds shownFor = kRefreshFeedbackDuration);

}  // namespace verdane
