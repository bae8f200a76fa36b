/*
 * Builds the settings hub as one panel of rows and decides where each tap leads. A tap goes one of
 * three ways: a task started in tasks_ (diagnostics and the language dialog), a page constructed
 * on the spot and pushed over this one (notifications and text), or a location handed to the
 * router (the remaining rows). Titles and subtitles are looked up while the body is being built,
 * so they show the language of that moment. The handlers reach the page through a QPointer,
 * because it may be gone by the time one runs.
 */
#include "features/settings/presentation/pages/settings_page.h"

#include "core/diagnostics/diagnostic_text.h"
#include "core/widgets/diagnostics/open_diagnostics.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/locale_providers.h"
#include "core/localization/topic_texts.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "features/settings/presentation/pages/notification_management_page.h"
#include "features/settings/presentation/pages/text_settings_page.h"
#include "features/settings/presentation/settings_language_choices.h"
#include "features/settings/presentation/settings_navigation.h"

#include <QPointer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon wifiIcon{0xE63E};
constexpr VerdaneIcon notificationsIcon{0xE7F5};
constexpr VerdaneIcon tuneIcon{0xE429};
constexpr VerdaneIcon textFieldsIcon{0xE262};
constexpr VerdaneIcon languageIcon{0xE894};
constexpr VerdaneIcon securityIcon{0xE32A};
constexpr VerdaneIcon extensionIcon{0xE87B};
constexpr VerdaneIcon infoIcon{0xE88E};

// The tile comes back without a parent, so the caller has to place it in a widget tree. An empty
// key leaves the object name unset, and std::nullopt as subtitle makes a row with a title only.
SettingsActionTile* row(VerdaneIcon icon, const QString& title, std::optional<QString> subtitle, const QString& key,
                        std::function<void()> tap) {
    auto* tile = new SettingsActionTile(icon, title, std::move(subtitle), std::move(tap));
    if (!key.isEmpty()) {
        tile->setObjectName(key);
    }
    return tile;
}

}  // namespace

SettingsPage::SettingsPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), container_(container) {
    setObjectName(QStringLiteral("settings-page"));
    // Building starts here and not in the base constructor: until that one has finished, virtual
    // calls do not reach this class's title() and buildBody(), and container_ is not bound yet.
    buildNow();
}

QString SettingsPage::title() const { return appInlineText(this, "设置", "設定", "Settings"); }

void SettingsPage::buildBody(QVBoxLayout* column) {
    // As a pointer the container can be captured by value, so the handlers need not go through the
    // page for it. The page holds only a reference, so the container must outlive it.
    ProviderContainer* container = &container_;
    const QPointer<SettingsPage> self(this);
    const AppLocalizations texts = AppLocalizations::of(this);
    QList<QWidget*> rows;
    rows << row(wifiIcon, diagnosticTitle(locale()), std::nullopt, QStringLiteral("settings-diagnostics-entry"),
                [self] {
                    if (self) {
                        // The tap handler is a plain function and cannot await, so the task is
                        // handed to tasks_.
                        self->tasks_.start(openDiagnostics(self));
                    }
                });
    rows << row(notificationsIcon, appFeatureText(this, QStringLiteral("通知管理")),
                appFeatureText(this, QStringLiteral("消息推送与业务邮箱")),
                QStringLiteral("notification-management-entry"), [self, container] {
                    if (self) {
                        pushSettingsPage(self, new NotificationManagementPage(*container));
                    }
                });
    rows << row(tuneIcon, appInlineText(this, "个性化选项", "個人化選項", "Personalization"),
                appInlineText(this, "管理首页显示等个性化设置", "管理首頁顯示等個人化設定",
                              "Manage home display preferences"),
                QStringLiteral("settings-personalization-entry"), [self] {
                    pushSettingsRoute(self, QStringLiteral("/settings/personalization"));
                });
    rows << row(textFieldsIcon, textPreferencesText(texts, QStringLiteral("title")),
                textPreferencesText(texts, QStringLiteral("subtitle")), QStringLiteral("text-settings-entry"),
                [self, container] {
                    if (self) {
                        pushSettingsPage(self, new TextSettingsPage(*container));
                    }
                });
    // The row is the dialog's anchor: the dialog grows from it.
    auto anchor = std::make_shared<QPointer<QWidget>>();
    // The handler needs the tile as anchor, but the tile does not exist until row() returns.
    // Handler and builder therefore share a cell that is filled just after this statement. The
    // cell holds a QPointer, so it reads null once the tile is destroyed.
    auto* language = row(languageIcon, appInlineText(this, "语言设置", "語言設定", "Language"), std::nullopt,
                         QStringLiteral("settings-language-entry"), [self, anchor] {
                             if (self) {
                                 self->tasks_.start(self->showLanguageDialog(*anchor));
                             }
                         });
    *anchor = language;
    rows << language;
    rows << row(securityIcon, appInlineText(this, "账号安全", "帳號安全", "Account Security"),
                appInlineText(this, "管理登录与高风险账号操作", "管理登入與高風險帳號操作",
                              "Manage sign-in and high-risk account actions"),
                QStringLiteral("settings-account-security-entry"),
                [self] { pushSettingsRoute(self, QStringLiteral("/settings/account-security")); });
    rows << row(extensionIcon, appInlineText(this, "插件", "插件", "Plugins"), std::nullopt,
                QStringLiteral("settings-plugins-entry"), [self] { pushSettingsRoute(self, QStringLiteral("/plugins")); });
    rows << row(infoIcon, appInlineText(this, "关于", "關於", "About"), std::nullopt,
                QStringLiteral("settings-about-entry"), [self] { pushSettingsRoute(self, QStringLiteral("/about")); });
    column->addWidget(settingsPanel(rows, 20, QStringLiteral("liquid-settings-panel")));
}

QCoro::Task<> SettingsPage::showLanguageDialog(QWidget* anchor) {
    // The notifier is read on each opening, and the dialog marks the locale the notifier holds at
    // that time.
    auto showing = showSettingsLanguageDialog(this, container_.read(localeProvider), anchor);
    co_await std::move(showing);
}

}  // namespace verdane
