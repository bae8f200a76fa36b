/*
 * Shows the signed-in user's invitation poster with buttons to save it as a JPG or copy its link.
 * A change of the code or of the current user rebuilds the whole body below the app bar, while the
 * progress of a save touches the save button alone. Saving is a coroutine that can outlast both
 * the body and the page, so it works from its own copies and checks after waiting that the page
 * still exists. The page belongs to the user who opened it and shows nothing for another one.
 */
#include "features/profile/presentation/pages/invitation_poster_page.h"

#include "core/platform/container_tasks.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/di/guard.h"
#include "core/file/dialogs/file_service_providers.h"
#include "core/file/feature_file_service.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/network/snapshots/cache_first.h"
#include "core/platform/blocking_work.h"
#include "core/platform/practice_invitation_url.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/presentation/widgets/invitation_jpeg_encoder.h"
#include "features/profile/presentation/widgets/invitation_poster.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

// The owner is fixed here and needs a current user to be present, as the read is dereferenced
// unchecked. The explicit render at the end draws the first state; later ones come through the two
// subscriptions.
InvitationPosterPage::InvitationPosterPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), owner_(*container.read(currentUserIdProvider)) {
    setObjectName(QStringLiteral("invitation-poster-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppRefreshAppBar({.title = appFeatureText(this, QStringLiteral("邀请好友"))}));
    code_ = container_.listen(myInvitationCodeProvider, [this] { render(); });
    user_ = container_.listen(currentUserIdProvider, [this] { render(); });
    render();
}

// Builds a new body each time instead of updating the old one, so widgets from an earlier call
// must not be kept elsewhere.
void InvitationPosterPage::render() {
    if (body_) {
        // Deletion is deferred because a render may be set off by a click on one of the old body's
        // own buttons, which must survive until its signal has returned.
        body_->deleteLater();
        layout()->removeWidget(body_);
    }
    // Both lived in the old body. Cleared, they tell save() that there is nothing to capture and
    // setSaving() that there is no button to update, as in the error and waiting states.
    poster_ = nullptr;
    saveButton_ = nullptr;
    // The poster keeps its size; a window lower than poster and buttons scrolls
    // instead of laying the buttons over the poster.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    body_ = scroll;
    layout()->addWidget(body_);
    // The app bar has no stretch, so the body takes all the remaining height. The cast relies on
    // the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(body_, 1);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    // After a switch of account the body stays empty, so one user's code is not shown to the next.
    // Should the owner become current again, the user subscription renders the poster anew.
    if (*container_.read(currentUserIdProvider) != owner_) {
        return;
    }
    const AsyncValue<QString> value = container_.read(myInvitationCodeProvider)->state();
    whenCached(
        value,
        [&](const QString& code) {
            poster_ = new InvitationPoster(code);
            column->addWidget(poster_, 0, Qt::AlignHCenter);
            saveButton_ = new QPushButton;
            saveButton_->setObjectName(QStringLiteral("invitation-poster-save"));
            saveButton_->setDefault(true);
            saveButton_->setProperty("buttonRole", QStringLiteral("filled"));
            // A rebuild during a save makes a fresh button, which must pick up the running state
            // from saving_ instead of starting out enabled.
            showSaving();
            connect(saveButton_, &QPushButton::clicked, this, [this] { tasks_.start(save()); });
            auto* copy = new QPushButton(verdaneGlyphIcon(profile_icons::link, AppTheme::of(this)->scheme.primary, 18),
                                         appFeatureText(this, QStringLiteral("复制邀请链接")));
            copy->setObjectName(QStringLiteral("invitation-poster-copy-link"));
            copy->setProperty("buttonRole", QStringLiteral("outlined"));
            // The code is captured by value because the click comes long after this callback's
            // reference has ended.
            connect(copy, &QPushButton::clicked, this, [this, code] {
                QGuiApplication::clipboard()->setText(practiceInvitationUrl(code));
                RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("邀请链接已复制")), std::chrono::seconds(4));
            });
            auto* actions = new QHBoxLayout;
            actions->addStretch();
            actions->addWidget(saveButton_);
            actions->addWidget(copy);
            actions->addStretch();
            column->addLayout(actions);
            return 0;
        },
        [&](const std::exception_ptr&) {
            auto* reload = new QPushButton(appFeatureText(this, QStringLiteral("重新获取邀请码")));
            reload->setObjectName(QStringLiteral("invitation-poster-reload"));
            reload->setFlat(true);
            // Invalidating makes the provider fetch again; the code subscription then renders the
            // outcome, so nothing is updated here.
            connect(reload, &QPushButton::clicked, this, [this] { container_.invalidate(myInvitationCodeProvider); });
            column->addWidget(reload, 0, Qt::AlignCenter);
            return 0;
        },
        [&] {
            column->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
    column->addStretch();
}

// Needs a live saveButton_; callers either have just made it or have checked it.
void InvitationPosterPage::showSaving() {
    saveButton_->setText(saving_ ? appFeatureText(this, QStringLiteral("正在保存…"))
                                 : appFeatureText(this, QStringLiteral("保存 JPG 海报")));
    saveButton_->setEnabled(!saving_);
}

void InvitationPosterPage::setSaving(bool saving) {
    saving_ = saving;
    // Only the button changes: the poster stays, and with it its drawn backdrop.
    if (saveButton_) {
        showSaving();
    }
}

// Runs in order: capture the poster, encode it, recheck page and user, then hand the bytes to the
// file service. Whatever is needed after a wait is held in locals or reached only once `self` is
// known to be alive.
QCoro::Task<> InvitationPosterPage::save() {
    // Guards against a second start while one is running, and against a body without a poster.
    if (saving_ || !poster_) {
        co_return;
    }
    const auto self = guardOf(this);
    const QString owner = owner_;
    ProviderContainer* container = &container_;
    // The UI thread only reads what the poster shows; drawing and encoding run on a pool thread.
    const InvitationPosterCapture capture = poster_->capture();
    // Set before the first wait, so a second click already finds the button disabled.
    setSaving(true);
    try {
        auto encoding = runBlocking([capture] { return encodeInvitationJpeg(capture.draw()); });
        const QByteArray jpeg = co_await std::move(encoding);
        // Encoding takes time, in which the page may close or the account change; the picture is
        // then dropped before the file service is asked to save it. Testing `self` first matters,
        // as nothing of the page may be used once it is gone.
        if (!self || *container->read(currentUserIdProvider) != owner) {
            co_return;
        }
        const std::shared_ptr<FeatureFileService> files = container->read(featureFileServiceProvider);
        auto saving = files->saveJpeg(jpeg, appInlineText(this, "Verdane-邀请好友.jpg", "Verdane-邀請好友.jpg",
                                                          "Verdane-Invitation.jpg"));
        const bool saved = co_await std::move(saving);
        // A false result is not an error and shows no message. The page is checked again because
        // saving was another wait.
        if (saved && self) {
            RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("邀请海报已保存")), std::chrono::seconds(4));
        }
    } catch (const std::exception& error) {
        // Failures of encoding and of saving both end here, and go unreported if there is no page
        // left to show them on.
        if (self) {
            RefreshSnackBar::show(this,
                              featureMessage(AppLocalizations::of(this), QStringLiteral("保存失败：{p0}"),
                                             {errorText(error)}),
                              std::chrono::seconds(4));
        }
    }
    if (self) {
        self->setSaving(false);
    }
}

// The push runs as a task of the container, not of the widget that asked for it. The factory keeps
// only a pointer, so the container must still exist when the page is built.
void openInvitationPosterPage(QWidget* context, ProviderContainer& container) {
    ProviderContainer* owner = &container;
    container.read(containerTasksProvider)->start(pushAppPage(context, [owner] {
        return new InvitationPosterPage(*owner);
    }));
}

}  // namespace verdane
