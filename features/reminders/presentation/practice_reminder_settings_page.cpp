/*
 * Builds the reminder settings from the controller's state and sends taps back to the controller.
 * A state change schedules a rebuild, and buildBody() then makes its widgets anew from one copy of
 * that state. The switch and the permission tile work through run(), which turns a failure into a
 * snack bar, while the opening and refresh calls go straight to synchronize(). Coroutines that use
 * the page after a wait test a guard first, since the page may be gone by then.
 */
#include "features/reminders/presentation/practice_reminder_settings_page.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/practice/domain/practice_schedule_rules.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon reminderNotificationsIcon{0xE7F4};
constexpr VerdaneIcon reminderScheduleIcon{0xE8B5};
constexpr VerdaneIcon reminderSyncIcon{0xE627};

QFrame* reminderDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

}  // namespace

PracticeReminderSettingsPage::PracticeReminderSettingsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), controller_(container.read(reminderControllerProvider)) {
    setObjectName(QStringLiteral("practice-reminder-settings-page"));
    // The state handed over is ignored: buildBody() reads the controller's current one when it
    // runs.
    controller_->listen(this, [this](const ReminderState&) { scheduleRebuild(); });
    // Belongs in this constructor, after controller_ is set: during the base class's constructor a
    // virtual call would not yet reach this class's buildBody() or title().
    buildNow();
    // The zero timer lets the constructor finish and starts the synchronization from the event
    // loop. With `this` as its context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        auto synchronizing = controller_->synchronize();
        // A QCoro task runs on after its handle is dropped, so nothing waits here; what it changes
        // in the state arrives through the listener.
        Q_UNUSED(synchronizing);
    });
}

QString PracticeReminderSettingsPage::title() const { return appFeatureText(this, QStringLiteral("练习提醒")); }

std::function<QCoro::Task<>()> PracticeReminderSettingsPage::refreshAction() {
    const std::shared_ptr<ReminderController> controller = controller_;
    // Captures the controller and not the page, so the action stays valid even if it outlives the
    // page.
    return [controller] { return controller->synchronize(); };
}

QString PracticeReminderSettingsPage::refreshTooltip() const {
    return appInlineText(this, "更新提醒", "更新提醒", "Refresh reminders");
}

QCoro::Task<> PracticeReminderSettingsPage::run(QCoro::Task<> action) {
    // The guard is taken before the wait and tested after it; when the page is gone, the failure
    // is dropped without a message. The error comes back as a value in `ran`, so a caller that
    // awaits run() carries on after a failed action too.
    const auto self = guardOf(this);
    auto running = settled(std::move(action));
    const Settled<void> ran = co_await std::move(running);
    if (ran.error && self) {
        diagnosticErrorSnackBar(self.get(), ran.error);
    }
}

// Nothing on this system asks for the permission: while the desktop's
// notification service does not answer, the tap says where it is allowed.
QCoro::Task<> PracticeReminderSettingsPage::allowNotifications() {
    const auto self = guardOf(this);
    const std::shared_ptr<ReminderController> controller = controller_;
    // A tap on the permission tile also switches the reminders on, as it makes the same call as
    // the switch.
    auto running = run(controller->setEnabled(true));
    co_await std::move(running);
    if (!self) {
        co_return;
    }
    // run() does not tell its caller whether the action failed, so the state read after the wait
    // decides. A missing key, or anything but true, counts as not allowed and brings up the note
    // for four seconds.
    const Json& permission = controller->state().permission;
    if (!(permission.contains("notifications") && permission["notifications"] == true)) {
        RefreshSnackBar::show(this, desktopPermissionNote(), std::chrono::seconds(4));
    }
}

// Shared by the snack bar after a tap without permission and the note at the foot of the page, so
// both say the same.
QString PracticeReminderSettingsPage::desktopPermissionNote() const {
    return appFeatureText(this, QStringLiteral("桌面系统通知需允许 Verdane 通知。Windows 会在打开 APP 时补充后续日程。"));
}

void PracticeReminderSettingsPage::buildBody(QVBoxLayout* column) {
    // A copy, so the whole body shows one consistent state even if the controller's changes later.
    const ReminderState state = controller_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    const std::shared_ptr<ReminderController> controller = controller_;

    // While the controller is busy the switch gets an empty callback, so it cannot start a second
    // change on top of the running one. The permission tile is disabled for the same time.
    auto* toggle = new SettingsSwitchTile(
        {.title = appInlineText(this, "践行提醒", "踐行提醒", "Practice reminders"),
         .subtitle = appInlineText(
             this, "按计划时间提醒你记录。Android 仅在有有效提醒时启用后台恢复；关闭提醒即停止。首页插件开关不影响提醒。",
             "依計畫時間提醒你記錄。Android 僅在有有效提醒時啟用背景恢復；關閉提醒即停止。首頁插件開關不影響提醒。",
             "Remind you at scheduled times. Android enables background restoration only for active reminders and "
             "stops it when reminders are off. The home plugin switch does not cancel reminders."),
         .on = state.enabled,
         .onChanged = state.busy ? std::function<void(bool)>()
                                 : std::function<void(bool)>([this, controller](bool on) {
                                       // Not awaited: the handler returns at once, and run()
                                       // guards the page and reports a failure itself.
                                       auto running = run(controller->setEnabled(on));
                                       Q_UNUSED(running);
                                   }),
         .key = QStringLiteral("practice-reminders-switch")});
    // The same test as in allowNotifications(), so the subtitle and the note after a tap agree. A
    // state without the key reads as not allowed.
    const bool allowed = state.permission.contains("notifications") && state.permission["notifications"] == true;
    auto* permission = new SettingsActionTile(
        reminderNotificationsIcon, appFeatureText(this, QStringLiteral("通知权限")),
        allowed ? appFeatureText(this, QStringLiteral("已允许"))
                : appInlineText(this, "尚未允许。点击前往授权，以便收到提醒。", "尚未允許。點擊前往授權，以便收到提醒。",
                                "Not allowed yet. Tap to allow reminder notifications."),
        [this] {
            auto allowing = allowNotifications();
            Q_UNUSED(allowing);
        });
    permission->setObjectName(QStringLiteral("practice-reminders-permission"));
    // Stays enabled when notifications are already allowed; a tap then only calls setEnabled(true)
    // and shows no note.
    permission->setEnabled(!state.busy);
    column->addWidget(settingsPanel({toggle, reminderDivider(), permission}, 20, QStringLiteral("practice-reminders-card")));

    // Unlike the snack bar from run(), this label is there on each rebuild for as long as the
    // state carries an error.
    if (state.error) {
        auto* error = new QLabel(featureMessage(texts, QStringLiteral("提醒更新未完成：{p0}"),
                                                {featureError(texts, *state.error)}));
        error->setObjectName(QStringLiteral("practice-reminders-error"));
        error->setWordWrap(true);
        setAppTextStyle(error, AppTextStyle::bodyMedium);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(this)->scheme.error.name()));
        error->setContentsMargins(4, 12, 4, 0);
        column->addWidget(error);
    }
    column->addWidget(settingsHeading(appInlineText(this, "安排状态", "安排狀態", "Your schedule")));
    QList<QWidget*> schedule;
    // The keys are those of the map PracticeReminderService::replace() returns. Without a number
    // under "scheduled" the tile is left out, while 0 still shows it.
    if (state.result.contains("scheduled") && state.result["scheduled"].is_number()) {
        const qint64 scheduled = state.result["scheduled"].get<qint64>();
        const bool needsRefresh = state.result.contains("needsRefresh") && state.result["needsRefresh"] == true;
        // "through" is null when nothing was scheduled, and reading null as a number would throw,
        // so the type is tested first. With 60 of 84 reminders scheduled, this is the date of the
        // 60th.
        const QString through = state.result.contains("through") && state.result["through"].is_number()
                                    ? PracticeScheduleRules::dateKey(state.result["through"].get<qint64>())
                                    : QString();
        // No tap handler is passed: the tile only informs, and its subtitle names the last covered
        // date when a refresh is needed.
        auto* tile = new SettingsActionTile(
            reminderScheduleIcon, featureMessage(texts, QStringLiteral("已安排 {p0} 项提醒"), {scheduled}),
            needsRefresh ? featureMessage(texts,
                                          QStringLiteral("系统待发数量有限，已安排到 {p0}。打开 APP "
                                                         "会补充后续；也可选择下方系统日历。"),
                                          {through})
                         : appInlineText(this, "已保存的安排由系统提醒，修改计划后会同步更新。",
                                         "已儲存的安排由系統提醒，修改計畫後會同步更新。",
                                         "The system delivers saved reminders. Changes to your plan update them."));
        tile->setObjectName(QStringLiteral("practice-reminders-scheduled"));
        schedule.push_back(tile);
    }
    auto* updates = new SettingsActionTile(
        reminderSyncIcon, appInlineText(this, "计划更新", "計畫更新", "Plan updates"),
        appInlineText(this, "打开应用时同步其他设备的修改。长期不打开时，提醒按本机最后保存的计划执行。",
                      "開啟應用程式時同步其他裝置的修改。長期未開啟時，提醒依本機最後儲存的計畫執行。",
                      "Changes from other devices sync when you open Verdane. Until then, reminders follow the last "
                      "plan saved here."));
    // Added whatever the result holds, so the panel has at least this tile before anything was
    // scheduled.
    schedule.push_back(updates);
    column->addWidget(settingsPanel(schedule, 20, QStringLiteral("practice-reminders-schedule")));
    column->addSpacing(12);
    column->addWidget(settingsNote(desktopPermissionNote()));
}

}  // namespace verdane
