/*
 * Builds a page of switches from the state of several providers and rebuilds it from that state
 * instead of patching single widgets. The constructor subscribes to five providers, and a
 * notification from one of them schedules a rebuild in which buildBody() reads the values afresh.
 * A flipped switch starts a coroutine in tasks_; saveSwitch() awaits the outcome, reports a
 * failure and schedules a rebuild as well. The feature menu section also depends on the window's
 * shape, so resizeEvent() compares what should be shown with builtWithFeatureMenu_, which
 * buildBody() records.
 */
#include "features/settings/presentation/pages/personalization_options_page.h"

#include "core/di/provider.h"
#include "core/layout/adaptive_layout.h"
#include "core/layout/app_display_mode.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_motion_controller.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/settings/presentation/pages/integrated_intelligence_page.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/widgets/appearance_settings_tile.h"
#include "features/settings/presentation/widgets/settings_switch_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon assistantIcon{0xE65F};
constexpr VerdaneIcon practiceIcon{0xE616};
constexpr VerdaneIcon agentIcon{0xF06C};
constexpr VerdaneIcon settingsIcon{0xE8B8};

// Gives a tile its change handler, or an empty std::function while the setting may not be changed.
// With enabled false the handler passed in is dropped, and the result tests false.
template <typename Handler>
std::function<void(bool)> handlerIf(bool enabled, Handler handler) {
    return enabled ? std::function<void(bool)>(std::move(handler)) : std::function<void(bool)>();
}

}  // namespace

PersonalizationOptionsPage::PersonalizationOptionsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), container_(container) {
    setObjectName(QStringLiteral("personalization-options-page"));
    // The lambda holds a bare this, so it must not run after the page is gone. For that reason the
    // subscriptions made with it are kept in watched_, which belongs to the page.
    auto follow = [this] { scheduleRebuild(); };
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(appDisplayModeProvider, follow)));
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(appElegantMotionProvider, follow)));
    watched_.push_back(std::make_unique<ProviderSubscription>(
        container_.listen(verdaneHomeImagePreviewPreferenceProvider, follow)));
    watched_.push_back(
        std::make_unique<ProviderSubscription>(container_.listen(personalizationOptionSavingProvider, follow)));
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(featureMenuVisibilityProvider, follow)));
    // The subscriptions come first, so a change that arrives during the first build still leads to
    // a rebuild.
    buildNow();
}

// Defaulted here because the header only forward-declares ProviderSubscription, and the
// unique_ptrs in watched_ need the complete type to delete it. Members are destroyed in reverse
// order of declaration, so tasks_ goes before watched_.
PersonalizationOptionsPage::~PersonalizationOptionsPage() = default;

QString PersonalizationOptionsPage::title() const {
    return appInlineText(this, "个性化选项", "個人化選項", "Personalization");
}

// Tells whether the feature menu section belongs on the page. The window must be in expanded
// landscape; beyond that, a device with mobile display modes must have tablet mode on. With modes
// supported and tablet mode off the answer is false even in a wide window, while without such
// modes the tablet setting is not consulted.
bool PersonalizationOptionsPage::showsFeatureMenu() const {
    if (!AppAdaptiveLayout::isExpandedLandscape(this)) {
        return false;
    }
    return !*container_.read(mobileDisplayModeSupportedProvider) ||
           container_.read(appDisplayModeProvider)->state().settings.tabletMode;
}

void PersonalizationOptionsPage::resizeEvent(QResizeEvent* event) {
    SettingsPageFrame::resizeEvent(event);
    // Rebuilds when the answer differs from the last build, so that ordinary resizing leaves the
    // widgets alone. Until the scheduled rebuild has run the two stay different, and further
    // resize events call scheduleRebuild() again.
    if (showsFeatureMenu() != builtWithFeatureMenu_) {
        scheduleRebuild();
    }
}

void PersonalizationOptionsPage::buildBody(QVBoxLayout* column) {
    ProviderContainer* container = &container_;
    // Tap handlers go through this guarded pointer, since a page that has been destroyed must not
    // be used as the starting point of a push.
    const QPointer<QWidget> self(this);
    auto* appearance = new AppearanceSettingsTile(container_, AppLocalizations::of(this));
    auto* intelligence = new SettingsActionTile(
        assistantIcon, appFeatureText(this, QStringLiteral("集成智能")),
        appFeatureText(this, QStringLiteral("选择日常记录中使用的智能助手")), [self, container] {
            if (self) {
                pushSettingsPage(self, new IntegratedIntelligencePage(*container));
            }
        });
    intelligence->setObjectName(QStringLiteral("integrated-intelligence-entry"));
    column->addWidget(settingsPanel({appearance, intelligence}, 20, QStringLiteral("personalization-appearance-panel")));

    // The same flag decides in showsFeatureMenu() whether tablet mode counts, so where this panel
    // is absent its switch has no influence on the feature menu either.
    if (*container_.read(mobileDisplayModeSupportedProvider)) {
        column->addSpacing(12);
        column->addWidget(buildDisplayModePanel());
    }

    column->addWidget(settingsHeading(appInlineText(this, "性能选项区", "效能選項區", "Performance options")));
    column->addWidget(settingsNote(appInlineText(this, "按设备性能调整全局动效与首页图片预览",
                                                 "依裝置效能調整全域動效與首頁圖片預覽",
                                                 "Balance global motion and home image previews for this device")));
    column->addWidget(buildPerformancePanel());
    // While the stored preview preference is loading, buildPerformancePanel() leaves its switch
    // without a handler, and this bar shows the reason. The provider is among those watched, so
    // the end of loading brings a rebuild without the bar.
    if (container_.read(verdaneHomeImagePreviewPreferenceProvider)->state().isLoading()) {
        auto* loading = new QProgressBar;
        loading->setObjectName(QStringLiteral("performance-image-preview-loading"));
        // An equal minimum and maximum of 0 puts QProgressBar into its busy state, which moves
        // without showing a share of work done.
        loading->setRange(0, 0);
        loading->setTextVisible(false);
        loading->setFixedSize(20, 4);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(16, 8, 16, 8);
        row->addWidget(loading);
        row->addStretch(1);
        column->addLayout(row);
    }

    // The answer is stored and then used for this build, so resizeEvent() compares against what
    // the page really contains. Calling showsFeatureMenu() a second time below could let the two
    // drift apart.
    builtWithFeatureMenu_ = showsFeatureMenu();
    if (builtWithFeatureMenu_) {
        column->addWidget(settingsHeading(appInlineText(this, "功能菜单区", "功能選單區", "Feature menu")));
        column->addWidget(settingsNote(appInlineText(
            this, "选择横屏左栏直接显示的功能；隐藏项会收进底部的“…”菜单",
            "選擇橫向畫面左欄直接顯示的功能；隱藏項目會收進底部的「…」選單",
            "Choose which features appear directly in the landscape sidebar. Hidden items remain available under "
            "the bottom more menu.")));
        column->addWidget(buildFeatureMenuPanel());
    }
}

QWidget* PersonalizationOptionsPage::buildDisplayModePanel() {
    const auto display = container_.read(appDisplayModeProvider);
    // A copy of the state, so both rows and the enabled flag describe the same moment.
    const AppDisplayState state = display->state();
    // One saving flag covers both switches: while either change is being stored, neither tile has
    // a handler, and a second change cannot start from here.
    const bool enabled = !state.saving;
    QList<QWidget*> rows;
    rows << new SettingsSwitchTile(
        {.title = appInlineText(this, "平板模式", "平板模式", "Tablet mode"),
         .subtitle = appInlineText(this, "开启后支持横屏布局；关闭后固定为手机竖屏。",
                                   "開啟後支援橫向版面；關閉後固定為手機直向。",
                                   "Enable landscape layouts, or turn off to keep the phone layout in portrait."),
         .on = state.settings.tabletMode,
         .onChanged =
             handlerIf(enabled, [this, display](bool on) { tasks_.start(saveSwitch(display->setTabletMode(on))); }),
         .key = QStringLiteral("tablet-mode-switch")});
    // Locking to landscape is offered only with tablet mode on. Turning that mode on or off
    // notifies appDisplayModeProvider's listeners or ends in saveSwitch(), and the rebuild adds or
    // removes this row.
    if (state.settings.tabletMode) {
        rows << new SettingsSwitchTile(
            {.title = appInlineText(this, "锁定横屏", "鎖定橫向", "Lock landscape"),
             .subtitle = appInlineText(this, "关闭后可随设备旋转，在横屏和竖屏之间切换。",
                                       "關閉後可隨裝置旋轉，在橫向與直向之間切換。",
                                       "Turn off to rotate freely between landscape and portrait."),
             .on = state.settings.lockLandscape,
             .onChanged = handlerIf(
                 enabled, [this, display](bool on) { tasks_.start(saveSwitch(display->setLockLandscape(on))); }),
             .key = QStringLiteral("lock-landscape-switch")});
    }
    return settingsPanel(rows, 20, QStringLiteral("personalization-display-panel"));
}

QWidget* PersonalizationOptionsPage::buildPerformancePanel() {
    const auto motion = container_.read(appElegantMotionProvider);
    const auto preview = container_.read(verdaneHomeImagePreviewPreferenceProvider);
    const bool previewSaving = container_.read(personalizationOptionSavingProvider)->state();
    // The preview switch waits for two things: the stored value must have loaded and no save may
    // be under way. Loaded but still saving gives false, and so does loading on its own. The
    // motion switch has its own isSaving flag, so a save of one does not block the other.
    const bool previewEnabled = !preview->state().isLoading() && !previewSaving;
    QList<QWidget*> rows;
    rows << new SettingsSwitchTile(
        {.title = appInlineText(this, "在全部场景中启用优雅动效", "在所有場景中啟用優雅動效",
                                "Enable elegant motion in all scenes"),
         .subtitle = appInlineText(this, "关闭后，磨砂玻璃弹窗与导航等装饰动效将立即完成，以降低设备负担",
                                   "關閉後，磨砂玻璃彈窗與導覽等裝飾動效將立即完成，以降低裝置負擔",
                                   "Turn off to make Frosted Glass dialogs, navigation, and other decorative motion "
                                   "complete immediately on slower devices."),
         .on = motion->state().enabled,
         .onChanged = handlerIf(!motion->state().isSaving,
                                [this, motion](bool on) { tasks_.start(saveSwitch(motion->setEnabled(on))); }),
         .key = QStringLiteral("performance-elegant-motion-switch")});
    rows << new SettingsSwitchTile(
        {.title = appInlineText(this, "在Verdane首页显示图片预览", "在Verdane首頁顯示圖片預覽",
                                "Show image preview on Verdane home"),
         .subtitle = appInlineText(this, "关闭后，Verdane首页行为卡片右下角不再显示图片预览",
                                   "關閉後，Verdane首頁行為卡片右下角將不再顯示圖片預覽",
                                   "When off, image previews are hidden in the bottom-right of action cards."),
         .on = preview->showsImagePreview(),
         .onChanged = handlerIf(
             previewEnabled,
             [this, preview](bool on) { tasks_.start(saveSwitch(preview->setShowVerdaneHomeImagePreview(on))); }),
         .key = QStringLiteral("performance-image-preview-switch")});
    return settingsPanel(rows, 20, QStringLiteral("personalization-performance-panel"));
}

QWidget* PersonalizationOptionsPage::buildFeatureMenuPanel() {
    const auto menu = container_.read(featureMenuVisibilityProvider);
    const QSet<QString> visible = menu->visible();
    // Until the stored visibility has loaded the rows are shown without handlers, so a tap cannot
    // write over a choice that is not known yet.
    const bool enabled = !menu->state().isLoading();
    struct Item {
        QString id;
        VerdaneIcon icon;
        QString label;
    };
    // The order here is the order of the rows. Each id serves three purposes: looking up the
    // current visibility, naming the feature to store and forming the switch's key.
    const QList<Item> items{
        {feature_menu_ids::tavix, practiceIcon, appInlineText(this, "练习", "練習", "Practice")},
        {feature_menu_ids::agentCenter, agentIcon, appInlineText(this, "智能体中心", "智能體中心", "Agent Center")},
        {feature_menu_ids::settings, settingsIcon, appInlineText(this, "设置", "設定", "Settings")},
    };
    QList<QWidget*> rows;
    // The handler copies item.id, because items is local to this method and is gone long before
    // the switch is used.
    for (const Item& item : items) {
        rows << new SettingsSwitchTile(
            {.title = item.label,
             .icon = item.icon,
             .on = visible.contains(item.id),
             .onChanged =
                 handlerIf(enabled, [this, id = item.id](bool on) { tasks_.start(setFeatureMenuVisibility(id, on)); }),
             .key = QStringLiteral("feature-menu-") + item.id + QStringLiteral("-switch")});
    }
    return settingsPanel(rows, 20, QStringLiteral("personalization-feature-menu-panel"));
}

// Takes the id by value so that it lives in the coroutine's own frame. The result is passed to
// saveSwitch(), which gives feature menu switches the same failure message and rebuild as the
// others.
QCoro::Task<> PersonalizationOptionsPage::setFeatureMenuVisibility(QString featureId, bool visible) {
    auto saving = saveSwitch(container_.read(featureMenuVisibilityProvider)->setVisible(std::move(featureId), visible));
    co_await std::move(saving);
}

// Common end of the switches on this page. The caller has already created the save task and hands
// over its ownership; this coroutine awaits it and brings the page back in line with the stored
// state.
QCoro::Task<> PersonalizationOptionsPage::saveSwitch(QCoro::Task<bool> saving) {
    // Taken before the wait, since the page can be closed while the save runs. After co_await the
    // code goes through self and does not touch this.
    const auto self = guardOf(this);
    const bool saved = co_await std::move(saving);
    if (self && !saved) {
        showSettingSaveFailed(self.get());
    }
    // The switches show what is kept, also after a refused change.
    if (self) {
        // Runs after a success too: the rebuild reads the providers again, which also refreshes
        // rows that depend on the changed value.
        self->scheduleRebuild();
    }
}

}  // namespace verdane
