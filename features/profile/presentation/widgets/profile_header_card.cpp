/*
 * Builds the top of the profile page from one snapshot of the data: avatar, name, phone number,
 * bio, membership and invitation code. The constructor lays the parts out once and observes
 * nothing afterwards, so changed data needs a new card. Taps start coroutines held in the card's
 * task list; these show a dialog or sheet, wait for its result and pass it to the profile
 * controller. The edit dialog serves both name and bio, and a dialog closed without a value
 * changes nothing.
 */
#include "features/profile/presentation/widgets/profile_header_card.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "core/network/snapshots/cache_first.h"
#include "core/platform/practice_invitation_url.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "core/widgets/text/plain_text_label.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/invitation_code_dialog.h"
#include "features/profile/presentation/widgets/membership_level_chip.h"
#include "features/profile/presentation/widgets/profile_avatar.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The button shows an icon alone, so the tooltip doubles as its accessible name. It is returned
// without a parent; the caller adds it to a layout or parents it by hand.
QToolButton* headerIconButton(char32_t icon, const QString& tooltip, const QString& key, const QColor& color,
                              int size = 18) {
    auto* button = new QToolButton;
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(verdaneGlyphIcon(icon, color, size));
    button->setIconSize(QSize(size, size));
    return button;
}

// An empty key leaves the label unnamed. The small text style is a default that a caller can
// replace afterwards, as the phone number does.
QLabel* secondaryLabel(const QWidget* context, const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(appThemeSecondaryTextColor(context, QColor(0x75, 0x75, 0x75)).name()));
    setAppTextStyle(label, AppTextStyle::bodySmall);
    return label;
}

// A translucent dark disc with a spinner glyph over the avatar while it uploads.
class UploadOverlay : public QWidget {
public:
    explicit UploadOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("profile-avatar-uploading"));
        // The overlay covers the whole avatar and would otherwise swallow the taps meant for it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An alpha of 138 out of 255 darkens the picture by about 54 percent.
        painter.setBrush(QColor(0, 0, 0, 138));
        painter.drawEllipse(rect());
        painter.setPen(QPen(Qt::white, 3));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc therefore starts at the top and runs 270 degrees, leaving the upper right
        // quarter open. In the 100-pixel box the inset of 34 leaves a circle of 32.
        painter.drawArc(rect().adjusted(34, 34, -34, -34), 90 * 16, 270 * 16);
    }
};

}  // namespace

QString profileExpiryPrefix(const QWidget* context, const QDateTime& expiry) {
    return appInlineText(context, "到期: ", "到期: ", "Expires: ") +
           formatLocalizedDate(AppLocalizations::of(context), expiry);
}

QString profileDaysLeftText(const QWidget* context, qint64 daysLeft) {
    // The English text has a singular for exactly 1; 0 gives "expires in 0 days". The three texts
    // are built first, and the language then picks one.
    return AppLocalizations::of(context).pick(
        QStringLiteral("还有%1天过期").arg(daysLeft), QStringLiteral("還有%1天過期").arg(daysLeft),
        daysLeft == 1 ? QStringLiteral("expires in 1 day") : QStringLiteral("expires in %1 days").arg(daysLeft));
}

ProfileHeaderCard::ProfileHeaderCard(ProviderContainer& container, const ProfileState& state,
                                     const MembershipStatus& membership, const AsyncValue<QString>& invitationCode,
                                     std::function<void(QWidget* from)> openPoster, QWidget* parent)
    : QWidget(parent), container_(container), openPoster_(std::move(openPoster)) {
    setObjectName(QStringLiteral("profile-header-card"));
    // The state must hold a profile: it is dereferenced without a test. This is a reference into
    // the caller's data, so handlers that run later copy what they need from it.
    const UserProfile& profile = *state.userProfile;
    const auto theme = AppTheme::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // A fixed box without a layout, so that avatar, overlay and camera button can lie on top of
    // one another; their positions are set by hand.
    auto* avatarBox = new QWidget;
    avatarBox->setFixedSize(100, 100);
    // A radius of 50 fills the box exactly. A tap on the picture starts the same flow as the
    // camera button.
    auto* avatar = new ProfileAvatar(container,
                                     {.imageUrl = state.avatarUrl,
                                      .radius = 50,
                                      .backgroundColor = appThemeSubtleFillColor(parent, QColor(0xE0, 0xE0, 0xE0)),
                                      .iconColor = appThemeSecondaryTextColor(parent, QColor(0x75, 0x75, 0x75)),
                                      .onTap = [this] { tasks_.start(openAvatarOptions()); }},
                                     avatarBox);
    avatar->setObjectName(QStringLiteral("profile-avatar"));
    if (state.isUploading) {
        auto* overlay = new UploadOverlay(avatarBox);
        overlay->setGeometry(0, 0, 100, 100);
    }
    auto* camera = headerIconButton(0xE412, appInlineText(parent, "从相册选择", "從相簿選擇", "Choose from Gallery"),
                                    QStringLiteral("profile-avatar-camera"),
                                    isClassicLightTheme(parent) ? QColor(Qt::white) : theme->scheme.onPrimary);
    // Parented after the avatar and the overlay, which puts the button above both in the stacking
    // order.
    camera->setParent(avatarBox);
    // Smaller than the theme's touch target, so that it sits on the avatar's edge whole.
    camera->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 15px; padding: 0; "
                                         "min-width: 30px; min-height: 30px; max-width: 30px; max-height: 30px; }")
                              .arg(theme->scheme.primary.name()));
    camera->setFixedSize(30, 30);
    // 70 + 30 reaches the edge of the box, so the button sits in its lower right corner.
    camera->setGeometry(70, 70, 30, 30);
    connect(camera, &QToolButton::clicked, this, [this] { tasks_.start(openAvatarOptions()); });
    column->addWidget(avatarBox, 0, Qt::AlignHCenter);

    auto* nameRow = new QHBoxLayout;
    nameRow->addStretch();
    // A missing name and an empty one both show the placeholder text.
    auto* name = new PlainTextLabel(profile.username && !profile.username->isEmpty()
                                ? *profile.username
                                : appInlineText(parent, "未设置用户名", "未設定用戶名", "Username not set"));
    name->setObjectName(QStringLiteral("profile-username"));
    setAppTextStyle(name, AppTextStyle::headlineSmall, AppTextStyleChange{.weight = 700});
    nameRow->addWidget(name);
    auto* editName = headerIconButton(profile_icons::edit, appInlineText(parent, "修改用户名", "修改用戶名", "Edit Username"),
                                      QStringLiteral("profile-edit-username"), theme->scheme.onSurfaceVariant);
    // The editor starts with the stored name, or with an empty field if there is none, not with
    // the placeholder. The name is copied, as the profile may be gone by the time of the click.
    connect(editName, &QToolButton::clicked, this, [this, editName, current = profile.username.value_or(QString())] {
        tasks_.start(editText(editName, false, current));
    });
    nameRow->addWidget(editName);
    nameRow->addStretch();
    column->addLayout(nameRow);

    auto* phone = secondaryLabel(parent, profile.phoneNumber, QStringLiteral("profile-phone-number"));
    // Replaces the smaller style that secondaryLabel has set.
    setAppTextStyle(phone, AppTextStyle::bodyMedium);
    phone->setAlignment(Qt::AlignCenter);
    column->addWidget(phone);

    // A missing bio and an empty one are treated alike: instead of the text with its edit button,
    // a single button offers to add one.
    if (profile.bio && !profile.bio->isEmpty()) {
        auto* bioRow = new QHBoxLayout;
        auto* bio = new PlainTextLabel(*profile.bio);
        bio->setObjectName(QStringLiteral("profile-bio"));
        bio->setWordWrap(true);
        bio->setAlignment(Qt::AlignCenter);
        setAppTextStyle(bio, AppTextStyle::bodyMedium);
        bioRow->addWidget(bio, 1);
        auto* editBio = headerIconButton(profile_icons::edit, appInlineText(parent, "修改个人简介", "修改個人簡介", "Edit Bio"),
                                         QStringLiteral("profile-edit-bio"), theme->scheme.onSurfaceVariant, 16);
        connect(editBio, &QToolButton::clicked, this,
                [this, editBio, current = *profile.bio] { tasks_.start(editText(editBio, true, current)); });
        bioRow->addWidget(editBio, 0, Qt::AlignTop);
        column->addLayout(bioRow);
    } else {
        auto* addBio = new QPushButton(appInlineText(parent, "添加简介", "新增簡介", "Add Bio"));
        addBio->setObjectName(QStringLiteral("profile-add-bio"));
        addBio->setFlat(true);
        addBio->setIcon(verdaneGlyphIcon(0xE145, theme->scheme.primary, 16));
        // Passes an empty text as the current one, so a dialog in which nothing was typed counts
        // as unchanged.
        connect(addBio, &QPushButton::clicked, this,
                [this, addBio] { tasks_.start(editText(addBio, true, QString())); });
        column->addWidget(addBio, 0, Qt::AlignHCenter);
    }
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    // Both cards look up theme and texts through this widget, which has had its parent since the
    // base constructor ran.
    column->addWidget(membershipCard(membership));
    column->addWidget(invitationCard(invitationCode));
}

QWidget* ProfileHeaderCard::membershipCard(const MembershipStatus& membership) {
    const QColor level = membershipLevelColor(membership.vipLevel);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("profile-membership-card"));
    // Makes the plain widget paint the background that its style sheet describes.
    card->setAttribute(Qt::WA_StyledBackground);
    QColor fill = level;
    fill.setAlphaF(0.10);
    QColor border = level;
    border.setAlphaF(0.30);
    // The selector names the card itself, so the labels inside do not get a border too. HexArgb is
    // needed to carry the alpha of 0.10 and 0.30 into the style sheet; the default colour name
    // drops it.
    card->setStyleSheet(QStringLiteral("#profile-membership-card { background: %1; border: 1px solid %2; "
                                       "border-radius: 12px; }")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(profile_icons::workspacePremium, level, 28).pixmap(28, 28));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(secondaryLabel(this, appInlineText(this, "会员权益", "會員權益", "Membership benefits"),
                                  QStringLiteral("profile-subscription-label")));
    top->addWidget(new MembershipLevelChip(membership.vipLevel, card));
    top->addStretch();
    texts->addLayout(top);
    // The remaining days are part of this line: without an expiry time they are not shown, even
    // when they are known.
    if (membership.vipExpireTime) {
        // The label is set to rich text, so the localized parts are escaped and the sole markup is
        // the bold tag added here.
        QString text = profileExpiryPrefix(this, *membership.vipExpireTime).toHtmlEscaped();
        if (membership.daysLeft) {
            text += QStringLiteral(" <b style=\"color:%1\">%2</b>")
                        .arg(AppTheme::of(this)->scheme.error.name(),
                             profileDaysLeftText(this, *membership.daysLeft).toHtmlEscaped());
        }
        auto* expiry = secondaryLabel(this, text, QStringLiteral("profile-membership-expiry"));
        // Set explicitly, so that the escapes are decoded even when no bold part follows.
        expiry->setTextFormat(Qt::RichText);
        texts->addWidget(expiry);
    }
    texts->addWidget(secondaryLabel(this,
                                    appInlineText(this, "会员权益由每日签到免费领取，无需付费，也不会自动续费。",
                                                  "會員權益由每日簽到免費領取，無需付費，也不會自動續期。",
                                                  "Membership benefits are free daily check-in rewards. No payment "
                                                  "or automatic renewal."),
                                    QStringLiteral("profile-membership-info")));
    row->addLayout(texts, 1);
    return card;
}

QWidget* ProfileHeaderCard::invitationCard(const AsyncValue<QString>& value) {
    const auto theme = AppTheme::of(this);
    // The whole card is a push button with a layout on top. The two icon buttons inside take their
    // own clicks; a click elsewhere opens the code dialog.
    auto* card = new QPushButton;
    card->setObjectName(QStringLiteral("profile-invitation-card"));
    QColor fill = theme->scheme.primary;
    fill.setAlphaF(theme->liquid() ? 0.10 : 0.08);
    QColor border = theme->scheme.primary;
    border.setAlphaF(0.25);
    card->setStyleSheet(QStringLiteral("#profile-invitation-card { background: %1; border: 1px solid %2; "
                                       "border-radius: 12px; text-align: left; }")
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    // A push button takes its size from its own text and icon, which are empty here, and not from
    // the layout placed on it. The minimum makes room for the two lines of text.
    card->setMinimumHeight(72);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 8, 8);
    auto* icon = new QLabel;
    icon->setPixmap(verdaneGlyphIcon(profile_icons::cardGiftcard, theme->scheme.primary, 28).pixmap(28, 28));
    // Without this a click on the icon would stop at the label instead of pressing the card. The
    // caption and the code label need it for the same reason.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* caption = new QLabel(appInlineText(this, "我的邀请码", "我的邀請碼", "My Invitation Code"));
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAppTextStyle(caption, AppTextStyle::bodySmall);
    texts->addWidget(caption);
    // One of three labels is built: the code, an error text, or an ellipsis as a placeholder. They
    // share the type QLabel, so the mouse attribute and the layout below need no cases.
    auto* state = whenCached(
        value,
        [&](const QString& code) {
            auto* label = new QLabel(code);
            label->setObjectName(QStringLiteral("profile-invitation-code"));
            setAppTextStyle(label, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 800});
            label->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 2px;").arg(theme->scheme.primary.name()));
            return label;
        },
        [&](const std::exception_ptr&) {
            auto* label = new QLabel(appInlineText(this, "邀请码加载失败", "邀請碼載入失敗", "Failed to load invitation code"));
            label->setObjectName(QStringLiteral("profile-invitation-failed"));
            label->setStyleSheet(QStringLiteral("color: %1;").arg(theme->scheme.error.name()));
            setAppTextStyle(label, AppTextStyle::bodySmall);
            return label;
        },
        [&] { return new QLabel(QStringLiteral("…")); });
    state->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(state);
    row->addLayout(texts, 1);
    // Null as long as there is no code to use; both icon buttons are then disabled, while the card
    // itself stays clickable.
    const QString* code = cachedValueOrNull(value);
    auto* copyLink = headerIconButton(profile_icons::link, appFeatureText(this, QStringLiteral("复制邀请链接")),
                                      QStringLiteral("profile-invitation-copy-link"), theme->scheme.primary, 22);
    auto* poster = headerIconButton(profile_icons::qrCode, appFeatureText(this, QStringLiteral("邀请海报")),
                                    QStringLiteral("profile-invitation-poster"), theme->scheme.primary, 22);
    copyLink->setEnabled(code != nullptr);
    poster->setEnabled(code != nullptr);
    // The pointer is dereferenced for the handler's copy, so the connection is made only when
    // there is a code. The copy is needed because the pointer is borrowed and the click comes
    // later.
    if (code) {
        connect(copyLink, &QToolButton::clicked, this, [this, code = *code] {
            QGuiApplication::clipboard()->setText(practiceInvitationUrl(code));
            RefreshSnackBar::show(this, appFeatureText(this, QStringLiteral("邀请链接已复制")), std::chrono::seconds(4));
        });
    }
    ProviderContainer* container = &container_;
    connect(poster, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a card made without this callback ignores
        // the click.
        if (openPoster_) {
            openPoster_(this);
        }
    });
    // The builder gets a pointer to the container and a copy of the callback, so creating the
    // dialog does not go through the card. The dialog is anchored to the button that was pressed.
    connect(card, &QPushButton::clicked, this, [this, card, container] {
        tasks_.start(showAppAnchoredDialog(
            this, [container, openPoster = openPoster_] { return new InvitationCodeDialog(*container, openPoster); },
            {.anchor = card}));
    });
    row->addWidget(copyLink);
    row->addWidget(poster);
    return card;
}

QCoro::Task<> ProfileHeaderCard::editText(QWidget* anchor, bool bio, QString current) {
    // Read before the wait and held as a shared pointer, so the controller stays alive while the
    // dialog is open.
    const std::shared_ptr<ProfileController> controller = container_.read(profileControllerProvider);
    QWidget* context = this;
    auto showing = showAppAnchoredDialog(
        this,
        [context, bio, current] {
            // The handle for closing or dismissing the dialog, and the context of its button
            // connections, which end with it.
            auto* holder = new QWidget;
            QWidget* field;
            // Hides which of the two editors is in use: the close guard and the save button read
            // the text through it.
            std::function<QString()> text;
            AppInputDecoration decoration;
            if (bio) {
                auto* edit = new QPlainTextEdit(current);
                edit->setObjectName(QStringLiteral("profile-bio-field"));
                // Tab moves on to the next control; by default a text edit inserts a tab
                // character.
                edit->setTabChangesFocus(true);
                // Room for three lines plus 24 pixels: a line spacing of 17 gives 75.
                edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * 3 + 24);
                decoration.labelText = appInlineText(context, "个人简介", "個人簡介", "Bio");
                decoration.hintText = appInlineText(context, "请输入个人简介（50字以内）", "請輸入個人簡介（50字以內）",
                                                    "Enter bio (max 50 characters)");
                auto* counter = new QLabel;
                counter->setObjectName(QStringLiteral("profile-bio-counter"));
                counter->setAlignment(Qt::AlignRight);
                setAppTextStyle(counter, AppTextStyle::bodySmall);
                setAppSecondaryText(counter);
                // Limits the text and shows its length, counted in UTF-16 units, so an emoji
                // usually counts as 2 or more. Pasting 53 units cuts the text to 50; setPlainText
                // emits textChanged again, and that nested call writes "50/50" before the outer
                // one returns.
                const auto count = [edit, counter] {
                    QString value = edit->toPlainText();
                    if (value.size() > 50) {
                        edit->setPlainText(value.left(50));
                        // setPlainText puts the cursor at the start, so it is moved back to where
                        // the typing goes on.
                        edit->moveCursor(QTextCursor::End);
                        return;  // the change above counts again
                    }
                    counter->setText(QStringLiteral("%1/50").arg(value.size()));
                };
                QObject::connect(edit, &QPlainTextEdit::textChanged, counter, count);
                // Fills the counter before the first key press, and cuts a stored bio that is
                // longer than the limit.
                count();
                // Editor and counter are boxed together so that the field label can wrap them as
                // one widget.
                auto* box = new QWidget;
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(4);
                column->addWidget(new AppInputDecorator(edit, appAdaptiveInputDecoration(context, decoration)));
                column->addWidget(counter);
                field = new AppAdaptiveFieldLabel(*decoration.labelText, box);
                text = [edit] { return edit->toPlainText(); };
            } else {
                auto* edit = new QLineEdit(current);
                edit->setObjectName(QStringLiteral("profile-username-field"));
                decoration.labelText = appInlineText(context, "用户名", "用戶名", "Username");
                decoration.hintText = appInlineText(context, "请输入用户名", "請輸入用戶名", "Enter username");
                field = new AppAdaptiveFieldLabel(
                    *decoration.labelText, new AppInputDecorator(edit, appAdaptiveInputDecoration(context, decoration)),
                    true);
                text = [edit] { return edit->text(); };
            }
            auto* cancel = new QPushButton(appInlineText(context, "取消", "取消", "Cancel"));
            QObject::connect(cancel, &QPushButton::clicked, holder, [holder] { dismissAppDialog(holder); });
            // Escape or a click outside keeps an edited text.
            new AppDialogCloseGuard(holder, [text, current] { return text() == current; });
            auto* save = new QPushButton(appInlineText(context, "保存", "儲存", "Save"));
            save->setObjectName(QStringLiteral("profile-text-save"));
            QObject::connect(save, &QPushButton::clicked, holder, [holder, text] {
                // Spaces at the ends are dropped: " Ann " is saved as "Ann". With nothing left the
                // click has no effect and the dialog stays open, so this dialog can replace a text
                // but not clear it.
                const QString trimmed = text().trimmed();
                if (!trimmed.isEmpty()) {
                    closeAppDialog(holder, trimmed);
                }
            });
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new AppAdaptiveAlertDialog(
                {.title = AppDialogTitle(bio ? appInlineText(context, "修改个人简介", "修改個人簡介", "Edit Bio")
                                             : appInlineText(context, "修改用户名", "修改用戶名", "Edit Username")),
                 .content = field,
                 .actions = {cancel, save}}));
            return holder;
        },
        {.anchor = anchor});
    const std::optional<QVariant> saved = co_await std::move(showing);
    // No value means that the dialog was closed without saving.
    if (!saved) {
        co_return;
    }
    // The flag that chose the editor also chooses the target. For a name, the update names the
    // username alone. The save is started as a task of its own, so this coroutine ends without
    // waiting for it.
    if (bio) {
        tasks_.start(controller->updateBio(saved->toString()));
    } else {
        tasks_.start(controller->updateProfile({.username = saved->toString()}));
    }
}

// Shows a bottom sheet with one entry and starts the picture upload after that entry has closed
// it. The controller is fetched before the wait, as in editText.
QCoro::Task<> ProfileHeaderCard::openAvatarOptions() {
    const std::shared_ptr<ProfileController> controller = container_.read(profileControllerProvider);
    QWidget* context = this;
    auto showing = showAppAdaptiveModalBottomSheet(this, [context] {
        auto* holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        auto* gallery = new QPushButton(appInlineText(context, "从相册选择", "從相簿選擇", "Choose from Gallery"));
        gallery->setObjectName(QStringLiteral("profile-avatar-gallery"));
        gallery->setFlat(true);
        gallery->setIcon(verdaneGlyphIcon(0xE413, AppTheme::of(context)->scheme.primary, 24));
        // The value true just marks that the entry was chosen; the code after the wait tests
        // whether there is a value, not what it is.
        QObject::connect(gallery, &QPushButton::clicked, holder, [holder] { closeAppDialog(holder, true); });
        layout->addWidget(gallery);
        return holder;
    });
    const std::optional<QVariant> chosen = co_await std::move(showing);
    // A dismissed sheet gives no value, and the avatar stays as it is.
    if (chosen) {
        tasks_.start(controller->pickAndUploadAvatar());
    }
}

}  // namespace verdane
