/*
 * Shows the account security entries and runs what they start: password reset, the signed-in
 * devices page, sign-out and account cancellation. A stack holds the list of entries and, while it
 * is open, the devices page, which is made on demand and deleted on closing. Sign-out and
 * cancellation both end in leaveSignedOutAccount, which renews the per-user entries and goes to
 * the sign-in page. Either may outlive this page, so they take the container, window and router
 * into locals before their first wait.
 */
#include "features/auth/presentation/account_security_page.h"

#include "core/error/platform_errors.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/platform/container_tasks.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/auth/presentation/auth_icons.h"
#include "features/auth/presentation/auth_page_support.h"
#include "features/auth/presentation/auth_sessions_page.h"
#include "features/auth/presentation/cancel_account_dialog.h"
#include "features/auth/presentation/reset_password_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t personRemoveGlyph = 0xEF66;
constexpr char32_t logoutGlyph = 0xE9BA;

// The cancellation row: icon and title in dark red, the title semi-bold, a subtitle under it.
QPushButton* cancellationRow(const QWidget* context) {
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("account-security-cancel-account"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The row has no parent yet, so theme and language are looked up through the context widget.
    const auto theme = AppTheme::of(context);
    auto* layout = new QHBoxLayout(row);
    // At least 64 high, and as high as title and subtitle need: a button's own size knows nothing of them.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addStrut(64);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    auto* leading = new QLabel;
    leading->setPixmap(verdaneGlyphIcon(personRemoveGlyph, kAccountCancellationRed, 24).pixmap(24, 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(appInlineText(context, "注销账号", "註銷帳號", "Cancel Account"));
    setAppTextStyle(title, AppTextStyle::bodyLarge, {.weight = 600});
    setAppLabelColor(title, kAccountCancellationRed);
    auto* subtitle = new QLabel(appInlineText(context, "永久注销当前账号", "永久註銷當前帳號",
                                              "Permanently cancel the current account"));
    setAppTextStyle(subtitle, AppTextStyle::bodyMedium);
    setAppSecondaryText(subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    auto* chevron = new QLabel;
    chevron->setPixmap(verdaneGlyphIcon(auth_icons::chevronRight, theme->scheme.onSurfaceVariant, 24).pixmap(24, 24));
    // The labels lie on top of the button; letting the mouse through makes the whole row react as
    // one button.
    for (QLabel* label : {leading, title, subtitle, chevron}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    layout->addWidget(leading);
    // The texts take all spare width, which keeps the chevron at the right edge.
    layout->addLayout(texts, 1);
    layout->addWidget(chevron);
    return row;
}

// After the account is gone: its state is dropped, then the sign-in page.
// The steps hold on to the container and the window, not to the page, which
// the sign-out itself may already have taken away.
QCoro::Task<> leaveSignedOutAccount(ProviderContainer* container, QPointer<QWidget> window,
                                    QPointer<AppRouter> router, QString notice) {
    // The container may be gone after a wait, so it is watched and tested before its next use.
    const auto alive = guardOf(container);
    // Comes before the change of route, so that the next page does not read entries of the account
    // just left. performLogoutCleanup swallows failures, so a failing entry does not keep the user
    // from the sign-in page.
    auto cleaning = performLogoutCleanup(*container);
    co_await std::move(cleaning);
    if (!alive) {
        co_return;
    }
    // The provider may hold no function, and calling an empty one would throw; hence the test
    // before the call.
    if (const auto discard = container->read(discardChatHistoryProvider); *discard) {
        (*discard)(*container);
    }
    // Null when the page was not inside a RouterView or the router is gone; the clean-up above has
    // been done all the same.
    if (router) {
        router->go(QStringLiteral("/login"));
    }
    // Sign-out passes no notice and so ends silently; cancellation passes its success text.
    if (!notice.isEmpty()) {
        // After the app's own reaction to the sign-out, which clears the snack bars.
        QTimer::singleShot(0, window, [window, notice] {
            if (window) {
                showAuthMessage(window, notice, false);
            }
        });
    }
}

}  // namespace

// Without timers given, the system's are used; the page hands them on to the cancellation dialog.
AccountSecurityPage::AccountSecurityPage(ProviderContainer& container, std::shared_ptr<OneShotTimers> timers,
                                         QWidget* parent)
    : AuthLocalizedPage(parent), container_(container), timers_(timers ? std::move(timers) : systemOneShotTimers()) {
    setObjectName(QStringLiteral("account-security-page"));
    buildNow();
}

// Makes a new stack with the list as its first page and records the theme it was built for. The
// devices page is not made here but in openSessions.
QWidget* AccountSecurityPage::buildContent() {
    stack_ = new QStackedWidget(this);
    list_ = new QWidget(stack_);
    auto* layout = new QVBoxLayout(list_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppRefreshAppBar({.title = appInlineText(this, "账号安全", "帳號安全", "Account Security")});
    bar->setObjectName(QStringLiteral("account-security-app-bar"));
    layout->addWidget(bar);

    auto* entries = new QWidget;
    auto* column = new QVBoxLayout(entries);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    column->addWidget(new ResetPasswordEntry(this));
    auto* devices = authSettingsRow(new QPushButton(this), auth_icons::devices,
                                    appInlineText(this, "登录设备", "登入裝置", "Signed-in devices"),
                                    QStringLiteral("account-security-devices"));
    connect(devices, &QPushButton::clicked, this, &AccountSecurityPage::openSessions);
    column->addWidget(devices);
    auto* logout = authSettingsRow(new QPushButton(this), logoutGlyph, appInlineText(this, "退出登录", "登出", "Logout"),
                                   QStringLiteral("account-security-sign-out"));
    connect(logout, &QPushButton::clicked, this, [this] { tasks_.start(signOut()); });
    column->addWidget(logout);
    QPushButton* cancel = cancellationRow(this);
    connect(cancel, &QPushButton::clicked, this, [this] { tasks_.start(showCancelAccountDialog()); });
    // Icons and panel are fixed to this theme at build time. event compares against it to see when
    // the content has to be built anew.
    builtTheme_ = AppTheme::of(this);
    if (builtTheme_->liquid()) {
        column->addSpacing(8);
        // The panel adds no padding because the row brings its own margins, 16 at the sides and 10
        // above and below.
        column->addWidget(new AppAdaptiveContentPanel(cancel, {.padding = QMargins(0, 0, 0, 0),
                                                               .radii = AppCornerRadii::all(24)}));
    } else {
        column->addWidget(cancel);
    }
    column->addStretch(1);
    layout->addWidget(new AdaptiveContentFrame(entries, 760), 1);
    stack_->addWidget(list_);
    return stack_;
}

// Rebuilds the list when a new parent or a changed scope brings another theme. While the devices
// page exists nothing is rebuilt, since that page lives in the stack a rebuild would replace.
bool AccountSecurityPage::event(QEvent* event) {
    const bool handled = AuthLocalizedPage::event(event);
    if ((event->type() == QEvent::ParentChange || event->type() == AppScopeChangedEvent::eventType()) && stack_ &&
        AppTheme::of(this) != builtTheme_ && !sessions_) {
        // After the change has reached every child.
        QTimer::singleShot(0, this, [this] {
            // Both conditions are tested again, because the theme may have changed back or the
            // devices page been opened since the timer was set. If several events queued a
            // rebuild, the later ones find the theme already recorded by buildContent and do
            // nothing.
            if (AppTheme::of(this) != builtTheme_ && !sessions_) {
                rebuildContent();
            }
        });
    }
    return handled;
}

// A devices page that still exists is shown again instead of adding a second one to the stack. A
// new one gets closeSessions as its way back to the list.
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
        // The call comes from the devices page through the callback it was given, so deleting it
        // at once would destroy an object whose code is still running. The list is already in
        // front by then.
        sessions_->deleteLater();
    }
}

// Takes all that the follow-up needs before the dialog opens, including the notice in the current
// language, because the page may be gone when the cancellation succeeds. Nothing after the wait
// touches the page.
QCoro::Task<> AccountSecurityPage::showCancelAccountDialog() {
    const auto controller = container_.read(authControllerProvider);
    const auto timers = timers_;
    const AppLocalizations texts = AppLocalizations::of(this);
    ProviderContainer* container = &container_;
    const QPointer<QWidget> host(this->window());
    RouterView* view = RouterView::of(this);
    // Without a RouterView around the page the pointer stays null, and leaveSignedOutAccount then
    // skips the change of route.
    const QPointer<AppRouter> router(view ? &view->router() : nullptr);
    const QString notice =
        texts.pick(QStringLiteral("账号注销成功"), QStringLiteral("帳號註銷成功"), QStringLiteral("Account cancelled"));
    // The account is gone and this device signed out: nothing of it may stay
    // loaded, whether or not this page (or the dialog) is still shown by then.
    auto leave = [container, host, router, notice] {
        // Started among the container's tasks, not this page's, so the follow-up does not hang on
        // the page or the dialog.
        container->read(containerTasksProvider)->start(leaveSignedOutAccount(container, host, router, notice));
    };
    // The builder captures values and a guarded pointer to the opener, never the bare page, so it
    // can run or be kept after the page is gone.
    AppDialogBuilder builder = [controller, timers, texts, opener = QPointer<QWidget>(this), leave]() {
        return (new CancelAccountDialog(controller, timers, texts, opener, leave))->dialog();
    };
    auto showing = showAppAnchoredDialog(this, std::move(builder), {.barrierDismissible = false});
    co_await std::move(showing);
}

// Asks first, then signs out, and only after a sign-out without an exception clears the account's
// entries and leaves. Controller, container, window and router are held in locals, since the
// sign-out can take the page away while this still runs.
QCoro::Task<> AccountSecurityPage::signOut() {
    const auto self = guardOf(this);
    const auto controller = container_.read(authControllerProvider);
    ProviderContainer* container = &container_;
    const QPointer<QWidget> host(this->window());
    RouterView* view = RouterView::of(this);
    const QPointer<AppRouter> router(view ? &view->router() : nullptr);
    const QString title = appInlineText(this, "退出登录", "登出", "Logout");
    auto asking = askAuthQuestion(this, title,
                                  appInlineText(this, "确定要退出当前账号吗？", "確定要登出當前帳號嗎？",
                                                "Are you sure you want to logout?"),
                                  appInlineText(this, "取消", "取消", "Cancel"),
                                  appInlineText(this, "确定", "確定", "Confirm"));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed) {
        co_return;
    }
    try {
        auto signingOut = controller->logout(false);
        co_await std::move(signingOut);
    } catch (const std::exception& error) {
        // The guard serves only this message: with the page gone there is nowhere to show it. The
        // co_return leaves the entries and the route as they were after a failed sign-out.
        if (self) {
            showAuthMessage(self.get(), errorText(error), true);
        }
        co_return;
    }
    // The empty text means that no message follows.
    auto leaving = leaveSignedOutAccount(container, host, router, QString());
    co_await std::move(leaving);
}

}  // namespace verdane
