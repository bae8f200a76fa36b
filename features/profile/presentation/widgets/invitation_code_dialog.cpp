/*
 * Shows the user's invitation code and lets a user without an inviter enter someone else's. The
 * first dialog listens to the code and profile providers and rebuilds its whole content in
 * render() after each notification, so no widget is updated in place. Its add button awaits the
 * second dialog, which closes with true only after a successful binding. The profile is then
 * reloaded, and with an inviter set the next render() leaves the add button out. Coroutines in
 * both dialogs recheck a guard after waiting, before they touch the widget again.
 */
#include "features/profile/presentation/widgets/invitation_code_dialog.h"

#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/di/guard.h"
#include "core/error/app_exceptions.h"
#include "core/localization/app_inline_text.h"
#include "core/network/snapshots/cache_first.h"
#include "core/platform/practice_invitation_url.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/widgets/diagnostics/error_details_snapshot.h"
#include "features/profile/application/invitation_code_actions.h"
#include "features/profile/application/invitation_providers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Makes a wrapping label; an empty key leaves it without an object name.
QLabel* invitationText(const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

void showGreenSnackBar(QWidget* context, const QString& text) {
    RefreshSnackBar::show(context, text, RefreshSnackBarOptions{.duration = std::chrono::milliseconds(4000), .persistent = false, .action = std::nullopt, .showCloseIcon = false, .backgroundColor = QColor(0x4C, 0xAF, 0x50)});
}

}  // namespace

InvitationCodeDialog::InvitationCodeDialog(ProviderContainer& container, std::function<void(QWidget* from)> openPoster,
                                           QWidget* parent)
    : QWidget(parent), container_(container), openPoster_(std::move(openPoster)) {
    setObjectName(QStringLiteral("invitation-code-dialog"));
    // render() puts its frame into this layout, so the layout has to exist before the first call.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // The rebuild waits for the event loop instead of running inside the provider's notification.
    // With this as the timer's context, a pending rebuild is dropped if the dialog is destroyed
    // first.
    code_ = container_.listen(myInvitationCodeProvider, [this] { QTimer::singleShot(0, this, [this] { render(); }); });
    profile_ = container_.listen(profileControllerProvider, [this] { QTimer::singleShot(0, this, [this] { render(); }); });
    // The first build runs directly, so the dialog has content as soon as it is constructed.
    render();
}

// Builds a complete new frame from the current provider states and swaps it for the old one at the
// end. Anything that must survive a rebuild has to be kept outside these widgets.
void InvitationCodeDialog::render() {
    const auto theme = AppTheme::of(this);
    // Combines the provider's state with the cached code, so the choice between code, error and
    // placeholder below depends on both.
    const AsyncValue<QString> value = shownInvitationCode(container_.read(myInvitationCodeProvider)->state(),
                                                          *container_.read(cachedInvitationCodeProvider));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(invitationText(appInlineText(
        this, "分享邀请码给好友，对方可在注册时填写，或在尚未绑定邀请人时补录。",
        "分享邀請碼給好友，對方可在註冊時填寫，或在尚未綁定邀請人時補錄。",
        "Share this code with friends. They can enter it during registration or add it later if they have not "
        "linked an inviter.")));
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("invitation-code-panel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // Themes without a valid container colour fall back to the primary one. The alpha set here is
    // why the style sheet needs HexArgb names: the default name() form would drop it.
    QColor fill = theme->scheme.primaryContainer.isValid() ? theme->scheme.primaryContainer : theme->scheme.primary;
    fill.setAlphaF(0.45);
    QColor border = theme->scheme.primary;
    border.setAlphaF(0.30);
    // The selector names the panel, so its border and background don't spread to the labels and
    // buttons inside.
    panel->setStyleSheet(QStringLiteral("#invitation-code-panel { background: %1; border: %2; border-radius: 12px; }")
                             .arg(fill.name(QColor::HexArgb),
                                  theme->liquid() ? QStringLiteral("none")
                                                  : QStringLiteral("1px solid ") + border.name(QColor::HexArgb)));
    panel->setMinimumHeight(92);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 14, 16, 14);
    // Exactly one of the three builders is meant to fill the panel: the code with its actions, the
    // error with a retry button, or a placeholder. They capture locals by reference and so must
    // run before render() returns.
    whenCached(
        value,
        [&](const QString& code) {
            auto* label = new QLabel(code);
            label->setObjectName(QStringLiteral("invitation-code-value"));
            label->setAlignment(Qt::AlignCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            setAppTextStyle(label, AppTextStyle::headlineMedium, AppTextStyleChange{.weight = 800});
            label->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 5px;").arg(theme->scheme.primary.name()));
            panelColumn->addWidget(label);
            auto* copy = new QPushButton(verdaneGlyphIcon(0xE14D, theme->scheme.primary, 18),
                                         appInlineText(this, "复制邀请码", "複製邀請碼", "Copy Code"));
            copy->setObjectName(QStringLiteral("invitation-copy-code"));
            copy->setFlat(true);
            // The code is captured by value because the click comes long after the builder's
            // reference has ended. The link button below does the same.
            connect(copy, &QPushButton::clicked, this, [this, code] {
                QGuiApplication::clipboard()->setText(code);
                showGreenSnackBar(this, appInlineText(this, "邀请码已复制", "邀請碼已複製", "Invitation code copied"));
            });
            auto* link = new QPushButton(verdaneGlyphIcon(profile_icons::link, theme->scheme.primary, 18),
                                         appFeatureText(this, QStringLiteral("复制邀请链接")));
            link->setObjectName(QStringLiteral("invitation-copy-link"));
            link->setFlat(true);
            connect(link, &QPushButton::clicked, this, [this, code] {
                QGuiApplication::clipboard()->setText(practiceInvitationUrl(code));
                RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("邀请链接已复制")), std::chrono::seconds(4));
            });
            auto* poster = new QPushButton(verdaneGlyphIcon(profile_icons::qrCode, theme->scheme.primary, 18),
                                           appFeatureText(this, QStringLiteral("导出邀请海报")));
            poster->setObjectName(QStringLiteral("invitation-export-poster"));
            poster->setProperty("buttonRole", QStringLiteral("outlined"));
            connect(poster, &QPushButton::clicked, this, [this] {
                // Calling an empty std::function would throw, so without a callback the button
                // does nothing.
                if (openPoster_) {
                    openPoster_(this);
                }
            });
            panelColumn->addWidget(appDialogActionsRow({copy, link, poster}));
            return 0;
        },
        [&](const std::exception_ptr&) {
            auto* failed = invitationText(appInlineText(this, "邀请码加载失败", "邀請碼載入失敗",
                                                        "Failed to load invitation code"),
                                          QStringLiteral("invitation-code-failed"));
            failed->setAlignment(Qt::AlignCenter);
            failed->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
            panelColumn->addWidget(failed);
            auto* retry = new QPushButton(appInlineText(this, "重试", "重試", "Retry"));
            retry->setObjectName(QStringLiteral("invitation-code-retry"));
            retry->setFlat(true);
            // Nothing is redrawn here. Invalidating the provider makes the code_ subscription
            // report the change, and that schedules the next render().
            connect(retry, &QPushButton::clicked, this,
                    [this] { container_.invalidate(myInvitationCodeProvider); });
            panelColumn->addWidget(retry, 0, Qt::AlignHCenter);
            return 0;
        },
        [&] {
            panelColumn->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
            return 0;
        });
    column->addWidget(panel);
    auto* note = invitationText(appInlineText(this, "邀请码永久有效且使用次数不限；已建立的邀请关系无法更改。",
                                              "邀請碼永久有效且使用次數不限；已建立的邀請關係無法更改。",
                                              "The code never expires and has no usage limit. Existing invitation "
                                              "relationships cannot be changed."));
    setAppTextStyle(note, AppTextStyle::bodySmall);
    column->addWidget(note);
    const std::optional<UserProfile>& profile = container_.read(profileControllerProvider)->state().userProfile;
    // The entry also shows while no profile is loaded. An inviter id of blanks counts as none, so
    // "  " still offers the button, while "u1" hides it.
    if (!profile || !profile->inviterId || profile->inviterId->trimmed().isEmpty()) {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        auto* add = new QPushButton(verdaneGlyphIcon(profile_icons::personAdd, theme->scheme.primary, 18),
                                    appInlineText(this, "补录邀请码", "補錄邀請碼", "Add Invitation Code"));
        add->setObjectName(QStringLiteral("invitation-add-inviter"));
        add->setProperty("buttonRole", QStringLiteral("outlined"));
        connect(add, &QPushButton::clicked, this, [this] { tasks_.start(openBindDialog()); });
        column->addWidget(add);
    }
    auto* close = new QPushButton(appInlineText(this, "关闭", "關閉", "Close"));
    close->setObjectName(QStringLiteral("invitation-code-close"));
    connect(close, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    auto* title = invitationText(appInlineText(this, "我的邀请码", "我的邀請碼", "My Invitation Code"),
                                 QStringLiteral("invitation-code-dialog-title"));
    auto* dialog = new AppAdaptiveAlertDialog({.title = AppDialogTitle(title),
                                               .content = content,
                                               .actions = {close},
                                               .scrollable = true});
    // The first call has no frame and adds one; later calls put the new dialog in the same place.
    // deleteLater keeps the old widgets alive until control is back in the event loop, so a
    // handler of theirs that is still running can finish.
    if (frame_) {
        layout()->replaceWidget(frame_, dialog);
        frame_->deleteLater();
    } else {
        layout()->addWidget(dialog);
    }
    frame_ = dialog;
}

// Runs the binding dialog and follows up on success: reload the profile first, then show the
// message.
QCoro::Task<> InvitationCodeDialog::openBindDialog() {
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    // A click outside doesn't dismiss the dialog, so typed input isn't lost by accident. The
    // builder captures only the container pointer and doesn't depend on this dialog.
    auto showing = showAppAnchoredDialog(
        this, [container] { return new BindInvitationCodeDialog(*container); }, {.barrierDismissible = false});
    const std::optional<QVariant> bound = co_await std::move(showing);
    // No result and false, which the cancel button sends, both end here without a reload.
    if (!self || !bound || !bound->toBool()) {
        co_return;
    }
    auto reloading = container->read(profileControllerProvider)->loadUserProfile();
    co_await std::move(reloading);
    // Checked again because the reload is a second wait during which the dialog can be closed.
    if (self) {
        showGreenSnackBar(self.get(), appInlineText(self.get(), "邀请码补录成功", "邀請碼補錄成功", "Invitation code added"));
    }
}

BindInvitationCodeDialog::BindInvitationCodeDialog(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("bind-invitation-code-dialog"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(invitationText(appInlineText(this, "每个账号只能补录一次，绑定成功后无法更改，请确认邀请码无误。",
                                                   "每個帳號只能補錄一次，綁定成功後無法更改，請確認邀請碼無誤。",
                                                   "You can add a code only once. The inviter cannot be changed "
                                                   "after it is linked, so please check the code carefully.")));
    column->addWidget(invitationText(appInlineText(this, "我的邀请码", "我的邀請碼", "My Invitation Code")));
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("bind-invitation-code-field"));
    field_->setPlaceholderText(appInlineText(this, "例如 A1B2C3", "例如 A1B2C3", "For example, A1B2C3"));
    // The limit matches the length submit() demands, so a longer paste is cut to six characters.
    field_->setMaxLength(6);
    // textEdited is emitted for the user's edits but not for setText, so writing the formatted
    // text back doesn't call this again. It is written only when it differs, because setText moves
    // the cursor to the end. Each edit also clears the last error.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString formatted = formatInvitationCode(text);
        if (formatted != text) {
            field_->setText(formatted);
        }
        setError({});
    });
    // Return and the confirm button both start submit(). If both fire for one key press, the
    // second call stops at the submitting_ check while the first is waiting.
    connect(field_, &QLineEdit::returnPressed, this, [this] { tasks_.start(submit()); });
    column->addWidget(field_);
    error_ = invitationText(QString(), QStringLiteral("bind-invitation-code-error"));
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(parent)->scheme.error.name()));
    error_->hide();
    column->addWidget(error_);
    cancel_ = new QPushButton(appInlineText(this, "取消", "取消", "Cancel"));
    // Closing with false tells openBindDialog() that nothing was bound.
    connect(cancel_, &QPushButton::clicked, this, [this] { closeAppDialog(this, false); });
    confirm_ = new QPushButton(appInlineText(this, "确认绑定", "確認綁定", "Link Code"));
    confirm_->setObjectName(QStringLiteral("bind-invitation-code-submit"));
    confirm_->setDefault(true);
    confirm_->setProperty("buttonRole", QStringLiteral("filled"));
    connect(confirm_, &QPushButton::clicked, this, [this] { tasks_.start(submit()); });
    auto* title = invitationText(appInlineText(this, "补录邀请人邀请码", "補錄邀請人邀請碼", "Add Inviter's Code"),
                                 QStringLiteral("bind-invitation-code-dialog-title"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppAdaptiveAlertDialog(
        {.title = AppDialogTitle(title), .content = content, .actions = {cancel_, confirm_}, .scrollable = true}));
    // Focus is requested from the event loop, after construction has finished, because the dialog
    // is not yet on screen here.
    QTimer::singleShot(0, field_, [this] { field_->setFocus(); });
}

// An empty text hides the label, so a dialog without an error keeps no gap for it.
void BindInvitationCodeDialog::setError(const QString& error) {
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
}

// Validates, locks the controls, awaits the binding and either closes with true or unlocks with a
// message. On success it returns before the unlocking, so submitting_ stays set and no second
// binding can start while the dialog closes.
QCoro::Task<> BindInvitationCodeDialog::submit() {
    // Only the length is checked here: five characters show the hint at once and no request is
    // made.
    if (field_->text().size() != 6) {
        setError(appInlineText(this, "请输入6位字母或数字", "請輸入6位英文字母或數字", "Enter 6 letters or numbers"));
        co_return;
    }
    if (submitting_) {
        co_return;
    }
    const auto self = guardOf(this);
    submitting_ = true;
    setError({});
    // Cancel is locked as well, so the user can't leave through it while the outcome of a binding
    // that can't be undone is still open.
    for (QWidget* control : std::initializer_list<QWidget*>{field_, cancel_, confirm_}) {
        control->setEnabled(false);
    }
    const QString code = field_->text();
    // The shared pointer sits in the coroutine's frame and keeps the actions alive across the
    // wait, even if the dialog is destroyed.
    const std::shared_ptr<InvitationCodeActions> actions = std::make_shared<InvitationCodeActions>(container_);
    std::optional<QString> failure;
    try {
        auto binding = actions->bind(code);
        const bool bound = co_await std::move(binding);
        if (!self) {
            co_return;
        }
        if (bound) {
            closeAppDialog(this, true);
            co_return;
        }
        // A false result means the code was turned down, which gets its own text; exceptions below
        // mean the attempt itself failed.
        failure = appInlineText(this, "邀请码无效，请检查后重试", "邀請碼無效，請檢查後重試",
                                "This invitation code is invalid. Please check it and try again.");
    } catch (const AppException& error) {
        if (!self) {
            co_return;
        }
        // The error's own message is preferred, and the general text stands in when it is empty.
        failure = error.message().isEmpty() ? appInlineText(this, "邀请码补录失败，请稍后重试", "邀請碼補錄失敗，請稍後重試",
                                                            "Failed to add the invitation code. Please try again later.")
                                            : error.message();
    } catch (...) {
        if (!self) {
            co_return;
        }
        failure = appInlineText(this, "邀请码补录失败，请稍后重试", "邀請碼補錄失敗，請稍後重試",
                                "Failed to add the invitation code. Please try again later.");
    }
    // Reached only after a failure. Each path to this point has set the failure text, so reading
    // it below is valid, and the typed code stays in the field for another try.
    submitting_ = false;
    for (QWidget* control : std::initializer_list<QWidget*>{field_, cancel_, confirm_}) {
        control->setEnabled(true);
    }
    setError(*failure);
}

}  // namespace verdane
