#include "features/auth/presentation/auth_sessions_page.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/di/provider.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_page_support.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

QString textOf(const Json& session, const char* key) {
    const auto it = session.find(key);
    return it != session.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
}

bool flagOf(const Json& session, const char* key) {
    const auto it = session.find(key);
    return it != session.end() && it->is_boolean() && it->get<bool>();
}

char32_t glyphOf(AuthDeviceKind kind) {
    switch (kind) {
        case AuthDeviceKind::tablet:
            return auth_icons::tablet;
        case AuthDeviceKind::iphone:
            return auth_icons::phoneIphone;
        case AuthDeviceKind::android:
            return auth_icons::phoneAndroid;
        case AuthDeviceKind::computer:
            return auth_icons::computer;
        case AuthDeviceKind::unknown:
            return auth_icons::deviceUnknown;
    }
    return auth_icons::deviceUnknown;
}

QCoro::Task<> nothingToLoad() { co_return; }

}  // namespace

AuthDeviceKind authSessionDeviceKind(const Json& session, const QString& hostPlatform) {
    static const QList<std::pair<QRegularExpression, AuthDeviceKind>> rules{
        {QRegularExpression(QStringLiteral("ipad|tablet|\\bpad\\b|平板")), AuthDeviceKind::tablet},
        {QRegularExpression(QStringLiteral("iphone|\\bios\\b")), AuthDeviceKind::iphone},
        {QRegularExpression(QStringLiteral("android|ohos|harmony|鸿蒙|小米|xiaomi|huawei|vivo|oppo|honor")),
         AuthDeviceKind::android},
        {QRegularExpression(QStringLiteral("macos|macbook|windows|linux|desktop|电脑|電腦")), AuthDeviceKind::computer},
    };
    const QString text = (textOf(session, "platform") + QLatin1Char(' ') + textOf(session, "deviceName")).toLower();
    for (const auto& [pattern, kind] : rules) {
        if (pattern.match(text).hasMatch()) {
            return kind;
        }
    }
    if (!flagOf(session, "current")) {
        return AuthDeviceKind::unknown;
    }
    if (hostPlatform == QLatin1String("ios")) {
        return AuthDeviceKind::iphone;
    }
    if (hostPlatform == QLatin1String("android") || hostPlatform == QLatin1String("ohos")) {
        return AuthDeviceKind::android;
    }
    return AuthDeviceKind::computer;
}

QIcon authSessionDeviceIcon(const Json& session, const QColor& color) {
    return verdaneGlyphIcon(glyphOf(authSessionDeviceKind(session)), color, 28);
}

AuthSessionsPage::AuthSessionsPage(ProviderContainer& container, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent),
      container_(container),
      sessions_store_(container.read(authSessionServiceProvider)),
      controller_(container.read(authControllerProvider)),
      client_(container.read(httpClientProvider)) {
    setObjectName(QStringLiteral("auth-sessions-page"));
    const auto theme = AppTheme::of(this);
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "登录设备", "登入裝置", "Signed-in devices");
    bar.refreshTooltip = appInlineText(this, "刷新设备列表", "重新整理裝置清單", "Refresh device list");
    bar.refresh = [guard = QPointer<AuthSessionsPage>(this)] {
        return guard && !guard->loading_ ? guard->load(false) : nothingToLoad();
    };
    if (onBack) {
        bar.route = AppBarRoute{.offersDismissal = true, .maybeClose = std::move(onBack)};
    }
    auto* appBar = new AppRefreshAppBar(bar);

    auto* body = new QWidget;
    content_ = new QVBoxLayout(body);
    content_->setContentsMargins(16, 16, 16, 24);
    content_->setSpacing(12);
    auto* intro = new QLabel(appInlineText(this, "查看最近的登录。退出当前设备不会影响其他设备。",
                                           "查看最近的登入。登出目前裝置不會影響其他裝置。",
                                           "Review recent sign-ins. Signing out here leaves other devices signed in."));
    intro->setWordWrap(true);
    content_->addWidget(intro);

    notice_ = new QLabel;
    notice_->setObjectName(QStringLiteral("auth-session-notice"));
    notice_->setWordWrap(true);
    content_->addWidget(notice_);

    legacyActions_ = new QWidget;
    auto* legacy = new QVBoxLayout(legacyActions_);
    legacy->setContentsMargins(0, 0, 0, 0);
    auto* legacyText = new QLabel(appInlineText(
        this, "请重新登录以启用多设备登录，本地记录会保留。", "請重新登入以啟用多裝置登入，本機紀錄會保留。",
        "Sign in again to enable independent device sessions. Your local records are kept."));
    legacyText->setWordWrap(true);
    legacy->addWidget(legacyText);
    signInAgain_ = new QPushButton(appInlineText(this, "重新登录", "重新登入", "Sign in again"));
    signInAgain_->setObjectName(QStringLiteral("auth-session-sign-in-again"));
    connect(signInAgain_, &QPushButton::clicked, this, [this] {
        auto signingOut = controller_->logout(false);
        Q_UNUSED(signingOut);
    });
    legacy->addWidget(signInAgain_, 0, Qt::AlignLeft);
    content_->addWidget(legacyActions_);

    sessionActions_ = new QWidget;
    auto* actions = new QHBoxLayout(sessionActions_);
    actions->setContentsMargins(0, 0, 0, 0);
    renew_ = new QPushButton(verdaneGlyphIcon(auth_icons::verifiedUser, theme->scheme.primary, 18),
                             appInlineText(this, "更新登录状态", "更新登入狀態", "Renew sign-in"));
    renew_->setObjectName(QStringLiteral("auth-session-renew"));
    connect(renew_, &QPushButton::clicked, this, [this] {
        auto renewing = load(true);
        Q_UNUSED(renewing);
    });
    signOutAll_ = new QPushButton(appInlineText(this, "退出所有设备", "登出所有裝置", "Sign out of all devices"));
    signOutAll_->setObjectName(QStringLiteral("auth-session-sign-out-all"));
    signOutAll_->setFlat(true);
    connect(signOutAll_, &QPushButton::clicked, this, [this] {
        auto signingOut = signOutEverywhere();
        Q_UNUSED(signingOut);
    });
    actions->addWidget(renew_);
    actions->addWidget(signOutAll_);
    actions->addStretch(1);
    content_->addWidget(sessionActions_);

    failureLabel_ = new QLabel;
    failureLabel_->setObjectName(QStringLiteral("auth-session-failure"));
    failureLabel_->setWordWrap(true);
    failureLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(theme->scheme.error.name()));
    content_->addWidget(failureLabel_);

    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("auth-session-list"));
    new QVBoxLayout(list_);
    list_->layout()->setContentsMargins(0, 0, 0, 0);
    list_->layout()->setSpacing(8);
    content_->addWidget(list_);
    content_->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new AdaptiveContentFrame(body, 720));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(scroll, 1);
    render();
    auto first = load(false);
    Q_UNUSED(first);
}

std::optional<QString> AuthSessionsPage::contextKey() const {
    const std::optional<AuthCredentials> current = sessions_store_->current();
    return current ? std::optional(current->contextKey()) : std::nullopt;
}

std::optional<QString> AuthSessionsPage::failureText() const { return failure_; }

QCoro::Task<> AuthSessionsPage::load(bool renew) {
    QPointer<AuthSessionsPage> guard(this);
    loading_ = true;
    failure_.reset();
    render();
    const std::optional<QString> context = contextKey();
    const std::shared_ptr<AuthSessionService> store = sessions_store_;
    const std::shared_ptr<HttpClient> client = client_;
    const QString userId = *container_.read(currentUserIdProvider);
    std::vector<Json> loaded;
    std::exception_ptr error;
    try {
        if (renew) {
            auto renewing = store->refresh(context, true);
            co_await std::move(renewing);
        }
        const UserApi api(client, userId);
        auto reading = api.get(QStringLiteral("/auth/sessions"));
        const Json data = co_await std::move(reading);
        loaded = objectList(data);
    } catch (...) {
        error = std::current_exception();
    }
    if (!guard || guard->contextKey() != context) {
        co_return;
    }
    guard->loading_ = false;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const AuthSessionProblem& problem) {
            guard->failure_ = problem.message();
        } catch (...) {
            guard->failure_ = featureError(AppLocalizations::of(guard), error);
        }
    } else {
        guard->sessions_ = std::move(loaded);
        if (renew) {
            showAuthMessage(guard, appInlineText(guard, "登录状态已更新", "登入狀態已更新", "Sign-in renewed"), false);
        }
    }
    guard->render();
}

QCoro::Task<> AuthSessionsPage::signOutEverywhere() {
    QPointer<AuthSessionsPage> guard(this);
    const QString title = appInlineText(this, "退出所有设备", "登出所有裝置", "Sign out of all devices");
    auto asking = askAuthQuestion(
        this, title,
        appInlineText(
            this, "包括本机在内的所有设备都需要重新登录，相关远程通知将停止。是否继续？",
            "包括本機在內的所有裝置都需要重新登入，相關遠端通知將停止。是否繼續？",
            "All devices, including this one, will need to sign in again. Their remote notifications will stop. Continue?"),
        appInlineText(this, "取消", "取消", "Cancel"), title);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !guard) {
        co_return;
    }
    guard->loading_ = true;
    guard->render();
    const std::shared_ptr<AuthController> controller = controller_;
    std::optional<QString> failure;
    try {
        auto signingOut = controller->logout(true);
        co_await std::move(signingOut);
    } catch (const AuthSessionProblem& problem) {
        failure = problem.message();
    } catch (const std::exception& other) {
        failure = QString::fromUtf8(other.what());
    }
    if (guard && failure) {
        guard->failure_ = failure;
        guard->loading_ = false;
        guard->render();
    }
}

void AuthSessionsPage::render() {
    const std::optional<AuthCredentials> current = sessions_store_->current();
    const bool withSession = current && current->sessionId();
    legacyActions_->setVisible(current && !withSession);
    sessionActions_->setVisible(withSession);
    renew_->setEnabled(!loading_);
    signOutAll_->setEnabled(!loading_);
    signInAgain_->setEnabled(!loading_);
    const std::optional<QString> logoutAll = sessions_store_->logoutAllFailure();
    notice_->setVisible(logoutAll.has_value());
    notice_->setText(logoutAll.value_or(QString()));
    failureLabel_->setVisible(failure_.has_value());
    failureLabel_->setText(failure_.value_or(QString()));

    auto* rows = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto theme = AppTheme::of(this);
    const QLocale locale = AppLocalizations::of(this).locale().toQLocale();
    for (const Json& session : sessions_) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("auth-session-card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* icon = new QLabel;
        icon->setPixmap(authSessionDeviceIcon(session, theme->scheme.primary).pixmap(28, 28));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        const QString name = textOf(session, "deviceName");
        auto* title = new QLabel(
            name.trimmed().isEmpty() ? appInlineText(this, "未命名设备", "未命名裝置", "Unnamed device") : name);
        title->setObjectName(QStringLiteral("auth-session-title"));
        QStringList parts{flagOf(session, "active")
                              ? appInlineText(this, "有效", "有效", "Active")
                              : appInlineText(this, "已退出或到期", "已登出或到期", "Signed out or expired")};
        const auto refreshed = session.find("lastRefreshedAt");
        if (refreshed != session.end() && refreshed->is_number()) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(refreshed->get<qint64>()).toLocalTime();
            parts << locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         at.toString(QStringLiteral("HH:mm"));
        }
        auto* subtitle = new QLabel(parts.join(QStringLiteral(" · ")));
        subtitle->setObjectName(QStringLiteral("auth-session-subtitle"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        if (flagOf(session, "current")) {
            auto* tag = new QLabel(appInlineText(this, "此设备", "此裝置", "This device"));
            tag->setObjectName(QStringLiteral("auth-session-current"));
            row->addWidget(tag);
        }
        rows->addWidget(card);
    }
}

}  // namespace verdane
