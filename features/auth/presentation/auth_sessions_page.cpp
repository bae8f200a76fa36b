/*
 * Shows the signed-in devices and lets the user renew this sign-in or end all of them. The page
 * holds no session data of its own: buttons call the controller, the controller changes its state,
 * and the listener answers each change by running render(). The constructor builds every block
 * once, and render() then shows, hides and fills them and makes the device cards anew. The
 * coroutines that wait on the controller hold their own reference to it, so closing the page does
 * not pull it away from a request under way.
 */
#include "features/auth/presentation/auth_sessions_page.h"

#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/messages/feature_error.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "core/platform/local_time.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_sessions_controller.h"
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

char32_t glyphOf(AuthDeviceKind kind) {
    // With no default case, a compiler can warn about a kind that is added but not handled here.
    // The return after the switch covers values outside the enumeration.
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

// An already finished task, so that the refresh callback has something to return when there is
// nothing to start.
QCoro::Task<> nothingToLoad() { co_return; }

// The failure line: a session store's problem says its own words, anything else goes through the error lookup.
QString sessionsFailureText(const QWidget* context, const std::exception_ptr& failure) {
    // An exception_ptr can be examined only by throwing it again. It must not be null here, which
    // failureText() checks before calling.
    try {
        std::rethrow_exception(failure);
    } catch (const AuthSessionProblem& problem) {
        return problem.message();
    } catch (...) {
        return featureError(AppLocalizations::of(context), failure);
    }
}

}  // namespace

// Judges by the session's own words first and falls back on the host platform only for the current
// session. A nameless session from elsewhere stays unknown, while the current one with the default
// "windows" becomes a computer.
AuthDeviceKind authSessionDeviceKind(const AuthDeviceSession& session, const QString& hostPlatform) {
    // The first match wins, so the order matters: "android galaxy tablet" fits both the tablet and
    // the android rule and must reach the tablet rule first. The word boundaries keep "ios" from
    // matching inside a longer word such as "studios". Being static, the patterns are created
    // once.
    static const QList<std::pair<QRegularExpression, AuthDeviceKind>> rules{
        {QRegularExpression(QStringLiteral("ipad|tablet|\\bpad\\b|平板")), AuthDeviceKind::tablet},
        {QRegularExpression(QStringLiteral("iphone|\\bios\\b")), AuthDeviceKind::iphone},
        {QRegularExpression(QStringLiteral("android|ohos|harmony|鸿蒙|小米|xiaomi|huawei|vivo|oppo|honor")),
         AuthDeviceKind::android},
        {QRegularExpression(QStringLiteral("macos|macbook|windows|linux|desktop|电脑|電腦")), AuthDeviceKind::computer},
    };
    // The patterns are in lower case, so the text must be too. The space keeps the word boundaries
    // working: "iOS" and "Anna" give "ios anna", which matches, where "iosanna" would not.
    const QString text = (session.platform + QLatin1Char(' ') + session.deviceName).toLower();
    for (const auto& [pattern, kind] : rules) {
        if (pattern.match(text).hasMatch()) {
            return kind;
        }
    }
    // The host platform says something about this device alone, so other sessions must not borrow
    // it.
    if (!session.current) {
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

QIcon authSessionDeviceIcon(const AuthDeviceSession& session, const QColor& color) {
    return verdaneGlyphIcon(glyphOf(authSessionDeviceKind(session)), color, 28);
}

AuthSessionsPage::AuthSessionsPage(ProviderContainer& container, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), controller_(std::make_shared<AuthSessionsController>(container)) {
    setObjectName(QStringLiteral("auth-sessions-page"));
    const auto theme = AppTheme::of(this);
    AppRefreshAppBar::Params bar;
    bar.title = appInlineText(this, "登录设备", "登入裝置", "Signed-in devices");
    bar.refreshTooltip = appInlineText(this, "刷新设备列表", "重新整理裝置清單", "Refresh device list");
    // The guard covers a refresh asked for after the page has gone. A load already in progress is
    // left alone rather than started a second time.
    bar.refresh = [self = guardOf(this)] { return self && !self->loading() ? self->load(false) : nothingToLoad(); };
    // Tested before it is moved from; without a callback the bar gets no route and so no way back.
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

    // The notice, both action blocks and the failure line all stay in the layout for good. They
    // start without content, and render() decides which of them are visible.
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
    signInAgain_->setProperty("buttonRole", QStringLiteral("filled"));
    // The task is dropped on purpose here and in the other button handlers: a QCoro task starts at
    // once and runs on without its handle, and the outcome arrives through the controller's state.
    connect(signInAgain_, &QPushButton::clicked, this, [this] {
        auto signingOut = controller_->signInAgain();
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
    renew_->setProperty("buttonRole", QStringLiteral("outlined"));
    connect(renew_, &QPushButton::clicked, this, [this] {
        // True asks for a renewal of this device's sign-in along with the list; the app bar's
        // refresh and the first load pass false.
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
    // The constructor argument installs the layout on list_. render() casts it back to
    // QVBoxLayout, so the type here and the cast there must change together.
    new QVBoxLayout(list_);
    list_->layout()->setContentsMargins(0, 0, 0, 0);
    list_->layout()->setSpacing(8);
    content_->addWidget(list_);
    content_->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The frame limits the column to 720 on wide windows and takes its height from the content,
    // which leaves the scrolling to the scroll area.
    scroll->setWidget(new AdaptiveContentFrame(body, 720, AdaptiveContentFrame::Height::FollowsContent));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    layout->addWidget(scroll, 1);
    // The order counts: the listener must be in place before load() starts, since the task begins
    // running inside this constructor and its first state change would otherwise be missed. The
    // render() in between shows the state the controller already has.
    controller_->listen(this, [this](const AuthSessionsState& state) { onState(state); });
    render();
    auto first = load(false);
    Q_UNUSED(first);
}

bool AuthSessionsPage::loading() const { return controller_->state().loading; }

const QList<AuthDeviceSession>& AuthSessionsPage::sessions() const { return controller_->state().sessions; }

// Worked out from the stored exception on each call, so the text follows the page's current
// language.
std::optional<QString> AuthSessionsPage::failureText() const {
    const std::exception_ptr& failure = controller_->state().failure;
    return failure ? std::optional(sessionsFailureText(this, failure)) : std::nullopt;
}

QCoro::Task<> AuthSessionsPage::load(bool renew) {
    // The local copy lives in the coroutine's frame and keeps the controller alive if the page is
    // closed during the load. Nothing after the wait touches the page.
    const auto controller = controller_;
    auto loading = controller->load(renew);
    co_await std::move(loading);
}

void AuthSessionsPage::onState(const AuthSessionsState& state) {
    render();
    // The message is cleared as soon as it is shown; otherwise the next state change, for instance
    // from a refresh, would show it again.
    if (state.successMessageCode == authSessionRenewedCode) {
        showAuthMessage(this, appInlineText(this, "登录状态已更新", "登入狀態已更新", "Sign-in renewed"), false);
        controller_->clearSuccessMessage();
    }
}

QCoro::Task<> AuthSessionsPage::signOutEverywhere() {
    const auto self = guardOf(this);
    const QString title = appInlineText(this, "退出所有设备", "登出所有裝置", "Sign out of all devices");
    // The title serves as the confirm button's label too, so the button names the action instead
    // of a bare "OK".
    auto asking = askAuthQuestion(
        this, title,
        appInlineText(
            this, "包括本机在内的所有设备都需要重新登录，相关远程通知将停止。是否继续？",
            "包括本機在內的所有裝置都需要重新登入，相關遠端通知將停止。是否繼續？",
            "All devices, including this one, will need to sign in again. Their remote notifications will stop. Continue?"),
        appInlineText(this, "取消", "取消", "Cancel"), title);
    const bool confirmed = co_await std::move(asking);
    // The page may have been closed while the question was open, so its members are reached
    // through the guard from here on.
    if (!confirmed || !self) {
        co_return;
    }
    const auto controller = self->controller_;
    auto signingOut = controller->signOutEverywhere();
    co_await std::move(signingOut);
}

// Safe to repeat at any time, because everything shown is derived again from the controller. The
// two action blocks follow separate questions to the controller, while one loading flag disables
// all three buttons so that requests do not overlap.
void AuthSessionsPage::render() {
    const AuthSessionsState& state = controller_->state();
    legacyActions_->setVisible(controller_->needsFreshSignIn());
    sessionActions_->setVisible(controller_->hasDeviceSession());
    renew_->setEnabled(!state.loading);
    signOutAll_->setEnabled(!state.loading);
    signInAgain_->setEnabled(!state.loading);
    const std::optional<QString> logoutAll = controller_->logoutAllFailure();
    notice_->setVisible(logoutAll.has_value());
    // The text is emptied as well as hidden, so no old notice stays behind in the label.
    notice_->setText(logoutAll.value_or(QString()));
    const std::optional<QString> failure = failureText();
    failureLabel_->setVisible(failure.has_value());
    failureLabel_->setText(failure.value_or(QString()));

    auto* rows = static_cast<QVBoxLayout*>(list_->layout());
    // takeAt() hands over the layout item but not its widget, so both need deleting; with the item
    // alone deleted, the old card would stay on list_ under the new ones. The loop ends when
    // takeAt() returns null on an empty layout.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto theme = AppTheme::of(this);
    const QLocale locale = AppLocalizations::of(this).locale().toQLocale();
    for (const AuthDeviceSession& session : state.sessions) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("auth-session-card"));
        card->setFrameShape(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        auto* icon = new QLabel;
        // The pixmap is asked for at 28, the size the icon is made with.
        icon->setPixmap(authSessionDeviceIcon(session, theme->scheme.primary).pixmap(28, 28));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        const QString& name = session.deviceName;
        // Trimming is only for the test: a name of nothing but spaces gets the substitute, any
        // other is shown exactly as stored.
        auto* title = new QLabel(
            name.trimmed().isEmpty() ? appInlineText(this, "未命名设备", "未命名裝置", "Unnamed device") : name);
        title->setObjectName(QStringLiteral("auth-session-title"));
        // The state always comes first and the time is optional. A live session refreshed at 14:05
        // reads "Active", the separator, the date and "14:05"; one never refreshed reads just
        // "Active", with no separator left hanging.
        QStringList parts{session.active
                              ? appInlineText(this, "有效", "有效", "Active")
                              : appInlineText(this, "已退出或到期", "已登出或到期", "Signed out or expired")};
        if (session.lastRefreshedAt) {
            const QDateTime at = localTime::fromMSecsSinceEpoch(*session.lastRefreshedAt);
            // The date follows the app's language rather than the system's, while the time has 24
            // hours in every language.
            parts << locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         at.toString(QStringLiteral("HH:mm"));
        }
        auto* subtitle = new QLabel(parts.join(QStringLiteral(" · ")));
        subtitle->setObjectName(QStringLiteral("auth-session-subtitle"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        // The stretch gives the texts all the spare width, which pushes the tag of the current
        // device to the right edge.
        row->addLayout(texts, 1);
        if (session.current) {
            auto* tag = new QLabel(appInlineText(this, "此设备", "此裝置", "This device"));
            tag->setObjectName(QStringLiteral("auth-session-current"));
            row->addWidget(tag);
        }
        rows->addWidget(card);
    }
}

}  // namespace verdane
