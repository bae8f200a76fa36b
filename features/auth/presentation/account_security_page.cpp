#include "features/auth/presentation/account_security_page.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_sessions_page.h"
#include "features/auth/presentation/reset_password_entry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace verdane {

AccountSecurityPage::AccountSecurityPage(ProviderContainer& container, QWidget* parent)
    : QStackedWidget(parent), container_(container) {
    setObjectName(QStringLiteral("account-security-page"));
    list_ = new QWidget;
    auto* layout = new QVBoxLayout(list_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "账号安全", "帳號安全", "Account Security");
    layout->addWidget(new AppRefreshAppBar(bar));

    auto* entries = new QWidget;
    auto* column = new QVBoxLayout(entries);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    column->addWidget(new ResetPasswordEntry);
    auto* devices = authSettingsRow(new QPushButton, auth_icons::devices,
                                    appInlineText(this, "登录设备", "登入裝置", "Signed-in devices"),
                                    QStringLiteral("account-security-devices"));
    connect(devices, &QPushButton::clicked, this, &AccountSecurityPage::openSessions);
    column->addWidget(devices);
    column->addStretch(1);
    layout->addWidget(new AdaptiveContentFrame(entries, 760), 1);
    addWidget(list_);
}

void AccountSecurityPage::openSessions() {
    if (sessions_) {
        setCurrentWidget(sessions_);
        return;
    }
    sessions_ = new AuthSessionsPage(container_, [this] { closeSessions(); });
    addWidget(sessions_);
    setCurrentWidget(sessions_);
}

void AccountSecurityPage::closeSessions() {
    setCurrentWidget(list_);
    if (sessions_) {
        sessions_->deleteLater();
    }
}

}  // namespace verdane
