/*
 * Shows the push manager's state and sends the user's choices back to it. The page keeps no push
 * state of its own: each change the manager reports schedules a rebuild, and buildBody draws from
 * the state held at that moment. The switch and the reload button start a synchronize and let go
 * of its task, so its effects come back through the listener. Review and openSystemSettings wait
 * for their results instead and show errors on the page if it still exists.
 */
#include "features/push/presentation/push_settings_page.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/settled.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/push/application/push_manager.h"
#include "features/push/application/push_providers.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon pushDevicesIcon{0xE1B1};

// The label has no parent yet; adding it to a widget's layout gives it one, and with that an
// owner.
QLabel* pushBodyText(const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setObjectName(key);
    setAppTextStyle(label, AppTextStyle::bodyMedium);
    return label;
}

}  // namespace

PushSettingsPage::PushSettingsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent),
      manager_(container.read(pushManagerProvider)) {
    setObjectName(QStringLiteral("push-settings-page"));
    // Registered before the synchronize below is queued, so the states that run publishes lead to
    // a rebuild.
    manager_->listen(this, [this](const PushState&) { scheduleRebuild(); });
    buildNow();
    // Deferred to the event loop so that the constructor finishes first. With the page as context
    // object, a page deleted before then starts nothing.
    QTimer::singleShot(0, this, [this] { synchronize(); });
}

QString PushSettingsPage::title() const { return appFeatureText(this, QStringLiteral("消息推送")); }

void PushSettingsPage::synchronize(std::optional<bool> desired) {
    // Permission is requested only when switching on: synchronize(true) passes (true, true),
    // synchronize(false) passes (false, false) and synchronize() passes (nullopt, false).
    auto running = manager_->synchronize(desired, desired.value_or(false));
    // Dropping a QCoro task does not cancel it; the coroutine runs on to its end.
    Q_UNUSED(running);
}

QCoro::Task<> PushSettingsPage::review() {
    // The page can be deleted during the wait, so self is tested after it. The local manager
    // pointer keeps the manager alive without going through the page.
    const auto self = guardOf(this);
    const std::shared_ptr<PushManager> manager = manager_;
    auto reviewing = settled(manager->reviewRejectedOperation());
    const Settled<void> reviewed = co_await std::move(reviewing);
    if (reviewed.error && self) {
        diagnosticErrorSnackBar(self.get(), reviewed.error);
    }
}

QCoro::Task<> PushSettingsPage::openSystemSettings() {
    const auto self = guardOf(this);
    const std::shared_ptr<PushManager> manager = manager_;
    // Holds an exception from either awaited call, so both end in the same snack bar below.
    std::exception_ptr failure;
    try {
        auto opening = manager->openSystemSettings();
        const std::optional<QString> refusal = co_await std::move(opening);
        // Without a push channel there are no system settings to open: say why.
        if (self && refusal) {
            RefreshSnackBar::show(self.get(), featureError(AppLocalizations::of(self.get()), *refusal),
                                  std::chrono::seconds(4));
        }
        // Runs after a refusal too, but not for a page that is gone.
        if (self) {
            auto synchronizing = manager->synchronize();
            co_await std::move(synchronizing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        diagnosticErrorSnackBar(self.get(), failure);
    }
}

void PushSettingsPage::buildBody(QVBoxLayout* column) {
    // A copy, so the whole body is drawn from one state.
    const PushState state = manager_->state();
    const AppLocalizations texts = AppLocalizations::of(this);
    column->setSpacing(8);
    column->addWidget(pushBodyText(
        appFeatureText(this, QStringLiteral("接收站内新消息和每日分析完成提示。本地练习时间提醒单独设置。"))));
    // While the manager is busy the tile gets an empty callback, so it cannot start a second
    // synchronize. Its position comes from state.enabled, so a rebuild shows what the manager
    // reports and not what was tapped.
    auto* toggle = new SettingsSwitchTile(
        {.title = appFeatureText(this, QStringLiteral("这台设备接收消息推送")),
         .on = state.enabled,
         .onChanged = state.busy ? std::function<void(bool)>()
                                 : std::function<void(bool)>([this](bool on) { synchronize(on); }),
         .key = QStringLiteral("push-enabled-switch")});
    column->addWidget(toggle);
    if (state.message) {
        auto* message = pushBodyText(featureError(texts, *state.message), QStringLiteral("push-message"));
        column->addWidget(message);
    }
    if (state.rejectedOperation) {
        auto* review = new QPushButton(appFeatureText(this, QStringLiteral("读取当前设备状态，重新确认操作")));
        review->setObjectName(QStringLiteral("push-review-button"));
        review->setFlat(true);
        review->setEnabled(!state.busy);
        // The method needs this-> because the local button is also called review and hides it.
        connect(review, &QPushButton::clicked, this, [this] {
            auto reviewing = this->review();
            Q_UNUSED(reviewing);
        });
        column->addWidget(review, 0, Qt::AlignLeft);
    }
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* reload = new QPushButton(appFeatureText(this, QStringLiteral("重新读取")));
    reload->setObjectName(QStringLiteral("push-reload-button"));
    reload->setProperty("buttonRole", QStringLiteral("outlined"));
    reload->setEnabled(!state.busy);
    connect(reload, &QPushButton::clicked, this, [this] { synchronize(); });
    auto* system = new QPushButton(appFeatureText(this, QStringLiteral("打开系统通知设置")));
    system->setObjectName(QStringLiteral("push-system-settings-button"));
    system->setFlat(true);
    // Not tied to busy, unlike reload and review, so the system settings can be opened during a
    // synchronize.
    connect(system, &QPushButton::clicked, this, [this] {
        auto opening = openSystemSettings();
        Q_UNUSED(opening);
    });
    row->addWidget(reload);
    row->addWidget(system);
    row->addStretch(1);
    column->addWidget(actions);
    auto* heading = new QLabel(appFeatureText(this, QStringLiteral("账号的设备通知")));
    heading->setWordWrap(true);
    setAppTextStyle(heading, AppTextStyle::titleLarge);
    heading->setContentsMargins(0, 12, 0, 4);
    column->addWidget(heading);
    // Names the tiles in list order: push-device-0, push-device-1 and so on.
    int index = 0;
    for (const Json& device : state.devices) {
        // contains is tested first because operator[] on a const object needs an existing key.
        // Only JSON true counts as registered; a missing value, 1 or the text "true" gives the
        // other label.
        const bool on = device.contains("enabled") && device["enabled"] == true;
        const QString platform = device.contains("platform") && device["platform"].is_string()
                                     ? json::toQt(device["platform"].get<std::string>())
                                     : QString();
        auto* tile = new SettingsActionTile(
            pushDevicesIcon, platform,
            appFeatureText(this, on ? QStringLiteral("设备已登记") : QStringLiteral("设备已解绑或停用")));
        tile->setObjectName(QStringLiteral("push-device-%1").arg(index++));
        column->addWidget(tile);
    }
    column->addWidget(pushBodyText(appFeatureText(
        this, QStringLiteral("登记状态不代表每条通知都已送达。打开 APP 或回到前台时，仍会读取站内通知。"))));
}

}  // namespace verdane
