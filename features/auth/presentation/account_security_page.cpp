#include "features/auth/presentation/account_security_page.h"

#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_sessions_page.h"
#include "features/auth/presentation/reset_password_entry.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace verdane {

AccountSecurityPage::AccountSecurityPage(ProviderContainer& container, QWidget* parent)
    : AuthLocalizedPage(parent), container_(container) {
    setObjectName(QStringLiteral("account-security-page"));
    buildNow();
}

QWidget* AccountSecurityPage::buildContent() {
    stack_ = new QStackedWidget(this);
    list_ = new QWidget(stack_);
    auto* layout = new QVBoxLayout(list_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(appInlineText(this, "账号安全", "帳號安全", "Account Security"));
    title->setObjectName(QStringLiteral("account-security-title"));
    QFont font = title->font();
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    title->setContentsMargins(20, 14, 20, 10);
    layout->addWidget(title);

    auto* entries = new QWidget;
    auto* column = new QVBoxLayout(entries);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    column->addWidget(new ResetPasswordEntry(this));
    auto* devices = authSettingsRow(new QPushButton, auth_icons::devices,
                                    appInlineText(this, "登录设备", "登入裝置", "Signed-in devices"),
                                    QStringLiteral("account-security-devices"));
    connect(devices, &QPushButton::clicked, this, &AccountSecurityPage::openSessions);
    column->addWidget(devices);
    column->addStretch(1);
    layout->addWidget(new AdaptiveContentFrame(entries, 760), 1);
    stack_->addWidget(list_);
    return stack_;
}

void AccountSecurityPage::openSessions() {
    if (sessions_) {
        stack_->setCurrentWidget(sessions_);
        return;
    }
    sessions_ = new AuthSessionsPage(
        container_, [this] { closeSessions(); }, stack_);
    stack_->addWidget(sessions_);
    stack_->setCurrentWidget(sessions_);
}

void AccountSecurityPage::closeSessions() {
    stack_->setCurrentWidget(list_);
    if (sessions_) {
        sessions_->deleteLater();
    }
}

}  // namespace verdane
