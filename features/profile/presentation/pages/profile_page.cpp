/*
 * Draws the profile as a set of cards built from provider state, in one or two columns, and runs
 * the actions started from them. Provider changes and resizes that alter the layout do not redraw
 * at once: they ask for one deferred render, which reads the state again and chooses between a
 * loading placeholder, a retry box and the cards. Failures and success messages are taken from the
 * controller as they are shown. Sign-out goes in a fixed order: confirmation, logout, cleanup,
 * navigation. A small wrapper page puts the app bar above all this.
 */
#include "features/profile/presentation/pages/profile_page.h"

#include "core/widgets/diagnostics/diagnostic_error_snack_bar.h"
#include "core/di/guard.h"
#include "core/layout/adaptive_layout.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/messages/feature_error.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/auth/presentation/reset_password_entry.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/application/membership_display_controller.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/application/service_points_provider.h"
#include "features/profile/presentation/pages/invitation_poster_page.h"
#include "features/profile/presentation/pages/personal_info_page.h"
#include "features/profile/presentation/personal_page.h"
#include "features/profile/presentation/profile_page_hooks.h"
#include "features/profile/presentation/widgets/daily_reward_button.h"
#include "features/profile/presentation/widgets/profile_header_card.h"
#include "features/profile/presentation/widgets/profile_icons.h"
#include "features/profile/presentation/widgets/profile_points_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

const QColor kFailureRed(0xF4, 0x43, 0x36);
const QColor kSuccessGreen(0x4C, 0xAF, 0x50);
const QColor kSignOutRed(0xEF, 0x53, 0x50);

}  // namespace

ProfilePage::ProfilePage(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("profile-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<ProfileController> controller = container_.read(profileControllerProvider);
    // Outcomes are shown straight away, while the redraw is deferred. The other listeners below
    // carry no messages, so they need at most a redraw.
    following_.push_back(container_.listen(profileControllerProvider, [this] {
        showOutcomes(container_.read(profileControllerProvider)->state());
        scheduleRender();
    }));
    following_.push_back(container_.listen(membershipDisplayProvider, [this] { scheduleRender(); }));
    following_.push_back(container_.listen(myInvitationCodeProvider, [this] { scheduleRender(); }));
    following_.push_back(container_.listen(cachedInvitationCodeProvider, [this] { scheduleRender(); }));
    // The empty callback means that a change of the service points does not rebuild this page;
    // only the subscription is wanted here.
    following_.push_back(container_.listen(servicePointsProvider, [] {}));
    render();
}

// Several changes within one turn of the event loop lead to a single render. The delay also
// matters for lifetime: the retry button's click can change the state, and render() deletes the
// retry box directly, so rendering inside that click would destroy the button while its signal is
// still being sent.
void ProfilePage::scheduleRender() {
    if (renderScheduled_) {
        return;
    }
    renderScheduled_ = true;
    // With the page as context, the timer is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before render(), so a change caused by the rendering itself can schedule another
        // one.
        renderScheduled_ = false;
        render();
    });
}

void ProfilePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Must stay the same test as the one in render(), which sets twoColumns_. In the expanded
    // landscape layout, going from 899 to 900 wide asks for a rebuild, while going from 900 to
    // 1000 does not.
    const bool wanted = AppAdaptiveLayout::isExpandedLandscape(this) && event->size().width() >= 900;
    if (wanted != twoColumns_) {
        scheduleRender();
    }
}

QString ProfilePage::successText(const QString& key) const {
    if (key == profileOutcome::profileUpdated) {
        return appInlineText(this, "个人信息已更新", "個人資訊已更新", "Personal information updated");
    }
    if (key == profileOutcome::bioUpdated) {
        return appInlineText(this, "个人简介已更新", "個人簡介已更新", "Bio updated");
    }
    // The avatar outcome is accepted either as its key or as the Chinese sentence itself, and both
    // give the text in the current language.
    if (key == profileOutcome::avatarUploaded || key == u"头像上传成功") {
        return appInlineText(this, "头像上传成功", "頭像上傳成功", "Avatar uploaded");
    }
    // Keys not handled above are looked up among the feature error texts.
    return featureError(AppLocalizations::of(this), key);
}

// Shows a pending failure and a pending success message, then clears each in the controller.
// Without the clearing, the next unrelated profile change would show the same message again. When
// nobody is logged in, nothing is shown or cleared.
void ProfilePage::showOutcomes(const ProfileState& state) {
    if (!*container_.read(isLoggedInProvider)) {
        return;
    }
    const std::shared_ptr<ProfileController> controller = container_.read(profileControllerProvider);
    if (state.failure) {
        diagnosticErrorSnackBar(this, ErrorObject(*state.failure), {.backgroundColor = kFailureRed});
        controller->clearError();
    }
    // Read afresh from the controller and not from the parameter: if clearError() notifies
    // listeners at once, a nested call of this method may already have shown and cleared the
    // message, and an older copy would show it twice.
    if (controller->state().successMessage) {
        const QString text = successText(*controller->state().successMessage);
        RefreshSnackBar::show(this, text, RefreshSnackBarOptions{.duration = std::chrono::milliseconds(4000), .persistent = false, .action = std::nullopt, .showCloseIcon = false, .backgroundColor = kSuccessGreen});
        controller->clearSuccessMessage();
    }
}

QWidget* ProfilePage::panel(QWidget* child, const QString& key) {
    auto* card = new AppAdaptiveContentPanel(child, {.radii = AppCornerRadii::all(24)});
    if (!key.isEmpty()) {
        card->setObjectName(key);
    }
    return card;
}

// Rebuilds the whole page from the current state; no card is kept from one render to the next, so
// anything that must survive has to live in a member, as reportsExpanded_ does.
void ProfilePage::render() {
    const ProfileState state = container_.read(profileControllerProvider)->state();
    // The scroll area leaves the layout before the loop below, which deletes at once whatever is
    // still there. Its own deletion is deferred, since a handler in one of its cards may still be
    // running. The pointer is reset because the early returns below create no new scroll area.
    if (scroll_) {
        layout()->removeWidget(scroll_);
        scroll_->deleteLater();
        scroll_ = nullptr;
    }
    // What remains here is the placeholder or the retry box of an earlier render. takeAt() hands
    // over the layout item but does not delete its widget, so both are deleted.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A profile already loaded stays on screen during a reload; the placeholder and the retry box
    // appear only when there is none.
    if (!state.userProfile) {
        if (state.isLoading) {
            static_cast<QVBoxLayout*>(layout())->addWidget(new QuietReadPlaceholder, 1, Qt::AlignCenter);
            return;
        }
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("profile-load-failed"));
        auto* column = new QVBoxLayout(box);
        column->addWidget(new QLabel(appInlineText(this, "加载用户信息失败", "載入用戶資訊失敗", "Failed to load user info")),
                          0, Qt::AlignHCenter);
        auto* retry = new QPushButton(appInlineText(this, "重试", "重試", "Retry"));
        retry->setObjectName(QStringLiteral("profile-retry"));
        retry->setProperty("buttonRole", QStringLiteral("elevated"));
        connect(retry, &QPushButton::clicked, this,
                [this] { tasks_.start(container_.read(profileControllerProvider)->loadUserProfile()); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        static_cast<QVBoxLayout*>(layout())->addWidget(box, 1, Qt::AlignCenter);
        return;
    }
    // Set only when cards are drawn, so during loading or after a failed load twoColumns() still
    // reports the last card layout.
    twoColumns_ = AppAdaptiveLayout::isExpandedLandscape(this) && width() >= 900;
    const QList<QWidget*> all = cards(state);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(twoColumns_ ? QStringLiteral("profile-expanded-landscape") : QStringLiteral("profile-list"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    if (twoColumns_) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        // The split follows the order of the list from cards(): indexes 0 and 1, the header and
        // the points, go left, and 2 to 6 go right. Adding or moving a card there changes the
        // columns here.
        for (int index = 0; index < all.size(); ++index) {
            (index < 2 ? left : right)->addWidget(all[index]);
        }
        left->addStretch();
        right->addStretch();
        auto* holder = new QWidget;
        // With the spacing of 16 and equal stretch, each column gets at most about (1180 - 16) / 2
        // = 582.
        holder->setMaximumWidth(1180);
        auto* columns = new QHBoxLayout(holder);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(16);
        columns->addLayout(left, 1);
        columns->addLayout(right, 1);
        row->addStretch(0);
        row->addWidget(holder, 1, Qt::AlignTop);
        row->addStretch(0);
    } else {
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        for (QWidget* card : all) {
            column->addWidget(card);
        }
        // Leaves extra room below the last card so that it can be scrolled further up. The layout
        // is tested again because a single column is also used in expanded landscape when the page
        // is narrower than 900.
        if (AppTheme::of(this)->liquid() && !AppAdaptiveLayout::isExpandedLandscape(this)) {
            column->addSpacing(80);
        }
        column->addStretch();
    }
    scroll_->setWidget(content);
    layout()->addWidget(scroll_);
    // The callback must return a task in either case, so when the page is gone it hands back an
    // empty one that finishes immediately.
    new AppPullToRefresh(scroll_, [self = guardOf(this)]() -> QCoro::Task<> {
        return self ? self->refresh() : []() -> QCoro::Task<> { co_return; }();
    }, 2.5);
}

// Reloads the profile first and then renews the invitation code. It does not wait for the code:
// the task ends once the new read has been made, and the listeners set up in the constructor
// redraw the page when the code changes.
QCoro::Task<> ProfilePage::refresh() {
    // The page may be destroyed during the wait, so the guard is taken beforehand and checked
    // before the container is used again.
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    auto loading = container->read(profileControllerProvider)->loadUserProfile();
    co_await std::move(loading);
    if (self) {
        // The order matters: the read has to come after the invalidation to ask for a new value
        // instead of the old one.
        container->invalidate(myInvitationCodeProvider);
        container->read(myInvitationCodeProvider);
    }
}

// Creates new widgets on every call, in the order that render() uses to fill its columns. The
// caller must have checked that state.userProfile is set, since it is dereferenced here.
QList<QWidget*> ProfilePage::cards(const ProfileState& state) {
    const MembershipStatus membership = container_.read(membershipDisplayProvider)->state();
    // The displayed code is worked out from both the current request and the cached code, which is
    // why the constructor listens to both providers.
    const AsyncValue<QString> code = shownInvitationCode(container_.read(myInvitationCodeProvider)->state(),
                                                         *container_.read(cachedInvitationCodeProvider));
    return {
        panel(new ProfileHeaderCard(
            container_, state, membership, code,
            [container = &container_](QWidget* from) { openInvitationPosterPage(from, *container); }, this)),
        panel(new ProfilePointsCard(container_, *state.userProfile, this)),
        panel(personalCard(), QStringLiteral("profile-personal-memory-card")),
        panel(new SeedPartnersEntry(container_, this), QStringLiteral("profile-partners-card")),
        panel(reportsCard()),
        panel(new ResetPasswordEntry(this)),
        panel(signOutCard(), QStringLiteral("profile-logout-card")),
    };
}

QWidget* ProfilePage::personalCard() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* info = new PersonalListEntry(0xE7FF, appInlineText(this, "个人信息", "個人資訊", "Personal Info"),
                                       QStringLiteral("profile-personal-info-entry"), this);
    // tasks_ holds the started coroutine, since the click handler itself returns straight away.
    connect(info, &QPushButton::clicked, this, [this] { tasks_.start(openPersonalInfo()); });
    column->addWidget(info);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addWidget(new UserMemoryEntry(container_, this));
    return box;
}

QWidget* ProfilePage::reportsCard() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const AppLocalizations& texts = AppLocalizations::of(this);
    auto* tile = new PersonalListEntry(profile_icons::supportAgent, courseServiceText(texts, QStringLiteral("reports")),
                                       QStringLiteral("profile-feedback-history"), this);
    column->addWidget(tile);
    auto* entries = new QWidget;
    auto* list = new QVBoxLayout(entries);
    list->setContentsMargins(16, 0, 0, 0);
    const std::pair<QString, QString> links[] = {
        {courseServiceText(texts, QStringLiteral("feedbackHistory")), QStringLiteral("/profile/ai-feedback")},
        {courseServiceText(texts, QStringLiteral("gradeReports")), QStringLiteral("/practice/feedback")},
    };
    for (const auto& [text, route] : links) {
        // The object name contains the route with its slashes, for example
        // "profile-report-/practice/feedback".
        auto* entry = new PersonalListEntry(chevronRightCodePoint, text, QStringLiteral("profile-report-") + route, this);
        // The route is captured by value because the links array is gone by the time of the click.
        // The router view is also looked up at the click, and without one the click does nothing.
        connect(entry, &QPushButton::clicked, this, [this, route] {
            if (RouterView* view = RouterView::of(this)) {
                view->router().push(route);
            }
        });
        list->addWidget(entry);
    }
    entries->setVisible(reportsExpanded_);
    column->addWidget(entries);
    // Opening and closing changes only the visibility and needs no render. The member keeps the
    // choice, so a later rebuild shows the list as the user left it.
    connect(tile, &QPushButton::clicked, this, [this, entries] {
        reportsExpanded_ = !reportsExpanded_;
        entries->setVisible(reportsExpanded_);
    });
    return box;
}

QWidget* ProfilePage::signOutCard() {
    auto* button = new QPushButton(verdaneGlyphIcon(profile_icons::logout, kSignOutRed, 22),
                                   appInlineText(this, "退出登录", "登出", "Logout"));
    button->setObjectName(QStringLiteral("profile-logout"));
    button->setFlat(true);
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;").arg(kSignOutRed.name()));
    setAppTextStyle(button, AppTextStyle::bodyLarge, AppTextStyleChange{.weight = 500});
    // The button is passed on as the anchor of the confirmation dialog.
    connect(button, &QPushButton::clicked, this, [this, button] { tasks_.start(signOut(button)); });
    return button;
}

// Asks for confirmation, logs out, cleans up and then goes to the login page. Each step waits for
// the one before it, and a refusal or a failed logout ends the sequence with the later steps not
// run.
QCoro::Task<> ProfilePage::signOut(QWidget* anchor) {
    // Everything needed later is fetched before the first wait, because the page may be gone
    // afterwards. The router is held in a QPointer, which turns null if the router is destroyed
    // and is null from the start without a router view.
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    RouterView* view = RouterView::of(this);
    const QPointer<AppRouter> router(view ? &view->router() : nullptr);
    QWidget* context = this;
    auto asking = showAppAnchoredDialog(
        this,
        [context] {
            auto* holder = new QWidget;
            auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
            // Cancelling dismisses the dialog without passing a value, whereas confirming closes
            // it with true.
            QObject::connect(cancel, &QPushButton::clicked, holder, [holder] { dismissAppDialog(holder); });
            auto* confirm = new QPushButton(appInlineText(context, "确定", "確定", "Confirm"));
            confirm->setObjectName(QStringLiteral("profile-logout-confirm"));
            confirm->setStyleSheet(QStringLiteral("color: %1;").arg(kSignOutRed.name()));
            QObject::connect(confirm, &QPushButton::clicked, holder, [holder] { closeAppDialog(holder, true); });
            auto* message = new QLabel(appInlineText(context, "确定要退出当前账号吗？", "確定要登出當前帳號嗎？",
                                                     "Are you sure you want to logout?"));
            message->setWordWrap(true);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new AppAdaptiveAlertDialog(
                {.title = AppDialogTitle(appInlineText(context, "退出登录", "登出", "Logout")),
                 .content = message,
                 .actions = {cancel, confirm}}));
            return holder;
        },
        {.anchor = anchor});
    const std::optional<QVariant> confirmed = co_await std::move(asking);
    // Only the presence of a result is tested, not its content, so a dialog closed with false
    // would also count as confirmed. A button that means "no" therefore has to dismiss.
    if (!confirmed || !self) {
        co_return;
    }
    // Logout comes before the cleanup so that a failure leaves the user's local state untouched by
    // the steps below.
    try {
        auto signingOut = container->read(authControllerProvider)->logout(false);
        co_await std::move(signingOut);
    } catch (...) {
        // A failed sign-out leaves the user signed in and says why.
        if (self) {
            diagnosticErrorSnackBar(self.get(), ErrorObject(std::current_exception()), {.backgroundColor = kFailureRed});
        }
        co_return;
    }
    // From here on the work depends on the container and not on the page, so the container gets
    // its own guard, checked after the cleanup before it is read again.
    const auto containerAlive = guardOf(container);
    auto cleaning = performLogoutCleanup(*container);
    co_await std::move(cleaning);
    if (!containerAlive) {
        co_return;
    }
    // The provider may hold no discard routine, so the value is tested before it is called.
    if (const auto discard = container->read(discardChatHistoryProvider); *discard) {
        (*discard)(*container);
    }
    // Navigation comes last, once the cleanup is done, and is skipped if either the page or the
    // router no longer exists.
    if (self && router) {
        router->go(QStringLiteral("/login"));
    }
}

QCoro::Task<> ProfilePage::openPersonalInfo() {
    ProviderContainer* container = &container_;
    // The factory captures the container's address and not the page, so building the new page does
    // not depend on this one.
    auto opening = pushPersonalRoute(this, [container] { return new PersonalInfoPage(*container); });
    co_await std::move(opening);
}

ProfileRoutePage::ProfileRoutePage(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profile-route-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QWidget*> actions{new DailyRewardButton(container, false, this)};
    // The inbox button can be null, in which case the app bar shows only the daily reward button.
    if (QWidget* inbox = notificationInboxButton(container, false)) {
        actions.push_back(inbox);
    }
    auto* bar = new AppRefreshAppBar({.title = appInlineText(this, "我的", "我的", "Profile"), .actions = actions});
    bar->setObjectName(QStringLiteral("profile-app-bar"));
    layout->addWidget(bar);
    page_ = new ProfilePage(container, this);
    layout->addWidget(page_, 1);
    // The reads run on the next turn of the event loop, after construction has finished. The
    // captured reference names the container itself and not the constructor's parameter, so it
    // stays valid as long as the container outlives this page; the timer is dropped if the page
    // goes first.
    QTimer::singleShot(0, this, [&container] {
        container.read(profileControllerProvider);
        container.read(myInvitationCodeProvider);
    });
}

}  // namespace verdane
