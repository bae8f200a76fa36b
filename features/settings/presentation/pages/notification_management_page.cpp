/*
 * Shows two entries, push messages and the business e-mail, whose tiles lead on to other settings
 * pages. The constructor runs the first build, and buildBody() gives each tile a handler that
 * reads its target page's builder from the container when tapped. Nothing here subscribes to a
 * provider or stores a setting, so the page holds no state beyond the container reference.
 */
#include "features/settings/presentation/pages/notification_management_page.h"

#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "features/settings/presentation/settings_navigation.h"

#include <QPointer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon bellIcon{0xE7F5};
constexpr VerdaneIcon atSignIcon{0xE0E6};

}  // namespace

NotificationManagementPage::NotificationManagementPage(ProviderContainer& container, QWidget* parent)
    : SettingsPageFrame(parent), container_(container) {
    setObjectName(QStringLiteral("notification-management-page"));
    // Building starts here and not in the base constructor, because a virtual call made from there
    // would not yet reach this class's overrides.
    buildNow();
}

QString NotificationManagementPage::title() const { return appFeatureText(this, QStringLiteral("通知管理")); }

void NotificationManagementPage::buildBody(QVBoxLayout* column) {
    ProviderContainer* container = &container_;
    const QPointer<QWidget> self(this);
    // The inner lambda keeps a reference to the provider passed in, not a copy, so that provider
    // must outlive the tile; a temporary would be left dangling by the time of a tap.
    auto open = [self, container](const Provider<SettingsPageBuilder>& page) {
        return [self, container, &page] {
            // The QPointer becomes null once the page is destroyed, and a tap handled after that
            // does nothing.
            if (self) {
                pushSettingsPage(self, *container, *container->read(page));
            }
        };
    };
    auto* push = new SettingsActionTile(bellIcon, appFeatureText(this, QStringLiteral("消息推送")),
                                        appFeatureText(this, QStringLiteral("在设备上接收新消息提醒")),
                                        open(pushSettingsPageProvider));
    push->setObjectName(QStringLiteral("notification-push-entry"));
    auto* email = new SettingsActionTile(atSignIcon, appFeatureText(this, QStringLiteral("业务邮箱")),
                                         appFeatureText(this, QStringLiteral("绑定邮箱与邮件接收开关")),
                                         open(businessEmailPageProvider));
    email->setObjectName(QStringLiteral("notification-business-email-entry"));
    column->addWidget(settingsPanel({push, email}, 24, QStringLiteral("notification-management-panel")));
    column->addSpacing(12);
    column->addWidget(settingsNote(appFeatureText(this, QStringLiteral("关闭推送或邮件后，仍可在消息列表中查看站内消息。"))));
}

}  // namespace verdane
