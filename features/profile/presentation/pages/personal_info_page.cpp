/*
 * Shows the profile as labelled rows under an app bar and lets the user edit it in a dialog
 * anchored to the edit button. The profile controller is the one source of data: the page listens
 * to it and rebuilds its body when notified, and the dialog saves through the same controller, so
 * an edit reaches the rows by way of that listener and not from the dialog itself. The save
 * reports success as a bool drawn from the controller's failure state.
 */
#include "features/profile/presentation/pages/personal_info_page.h"
#include "features/profile/presentation/widgets/profile_gender_selector.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/date_formatting.h"
#include "features/personal/domain/personal_texts.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/presentation/widgets/edit_profile_dialog.h"
#include "features/profile/presentation/widgets/profile_icons.h"
#include "features/profile/presentation/widgets/profile_info_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

// Both parameters are taken by value, so the coroutine frame keeps the controller and the edits
// alive across the wait.
QCoro::Task<bool> saveProfileEdits(std::shared_ptr<ProfileController> controller, ProfileEditValues values) {
    // Looking up a key that the dialog did not send inserts an empty optional, so a missing field
    // reaches updateProfile as nullopt.
    std::map<QString, std::optional<QString>> byKey(values.begin(), values.end());
    auto saving = controller->updateProfile({.email = byKey[QStringLiteral("email")],
                                             .birthDate = byKey[QStringLiteral("birthDate")],
                                             .gender = byKey[QStringLiteral("gender")],
                                             .location = byKey[QStringLiteral("location")],
                                             .occupation = byKey[QStringLiteral("occupation")],
                                             .selfIntroduction = byKey[QStringLiteral("selfIntroduction")],
                                             .education = byKey[QStringLiteral("education")],
                                             .interests = byKey[QStringLiteral("interests")],
                                             .currentFocus = byKey[QStringLiteral("currentFocus")]});
    // The flag remembers a failure seen during the save. The final state alone is not enough,
    // because ProfilePage::showOutcomes clears the failure once it has shown it. The flag is
    // shared because the listener and this coroutine both use it.
    const auto watching = std::make_shared<bool>(false);
    const QMetaObject::Connection failed = controller->listen(controller.get(), [watching](const ProfileState& state) {
        *watching = *watching || state.failure.has_value();
    });
    // A QCoro task starts running when it is created, so the update may already have failed before
    // the listener was attached. The check of the controller's state in the return covers a
    // failure that still stands.
    co_await std::move(saving);
    // The controller outlives a save, so without this each save would leave another listener
    // behind.
    QObject::disconnect(failed);
    co_return !*watching && !controller->state().failure;
}

}  // namespace

PersonalInfoPage::PersonalInfoPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("personal-info-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppRefreshAppBar({.title = appInlineText(this, "个人信息", "個人資訊", "Personal Info")}));
    // The app bar is already in the layout and stays there; render() replaces only the body below
    // it.
    profile_ = container_.listen(profileControllerProvider, [this] { render(); });
    render();
}

void PersonalInfoPage::render() {
    if (body_) {
        layout()->removeWidget(body_);
        // Deletion waits for the event loop, so a handler still running in a widget of the old
        // body does not lose that widget under it.
        body_->deleteLater();
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Set before the profile check, so that without a profile the page shows an empty scroll area
    // and the next render() still has a body to replace.
    body_ = scroll;
    layout()->addWidget(scroll);
    // The cast relies on the constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(scroll, 1);
    const std::optional<UserProfile> profile = container_.read(profileControllerProvider)->state().userProfile;
    if (!profile) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    const QString notSet = appInlineText(this, "未设置", "未設定", "Not set");
    const Json json = profile->toJson();
    QList<ProfileInfoItem> items;
    for (const char* key : {"selfIntroduction", "education", "interests", "currentFocus"}) {
        // A key that is absent, null or not a string gives an empty text and so the "Not set"
        // label: "education": null becomes "" and then notSet.
        const Json& value = json.value(key, Json());
        const QString text = value.is_string() ? json::toQt(value.get<std::string>()) : QString();
        items.push_back({QLatin1String(key), personalText(texts, QLatin1String(key)), text.isEmpty() ? notSet : text});
    }
    items.push_back({QStringLiteral("gender"), appInlineText(this, "性别", "性別", "Gender"),
                     profileGenderText(this, profile->gender)});
    // The row's key is "birthday", while the save above uses "birthDate"; row keys and edit keys
    // are separate sets.
    items.push_back({QStringLiteral("birthday"), appInlineText(this, "生日", "生日", "Birthday"),
                     profile->birthDate ? formatLocalizedDateString(texts, *profile->birthDate) : notSet});
    items.push_back({QStringLiteral("location"), appInlineText(this, "地区", "地區", "Location"),
                     profile->location.value_or(notSet)});
    items.push_back({QStringLiteral("occupation"), appInlineText(this, "职业", "職業", "Occupation"),
                     profile->occupation.value_or(notSet)});
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* heading = new QHBoxLayout;
    auto* title = new QLabel(appInlineText(this, "个人信息", "個人資訊", "Personal Info"));
    setAppTextStyle(title, AppTextStyle::titleMedium, AppTextStyleChange{.weight = 700});
    heading->addWidget(title, 1);
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("personal-info-edit"));
    edit->setAutoRaise(true);
    edit->setIcon(verdaneGlyphIcon(profile_icons::edit, AppTheme::of(this)->scheme.primary, 20));
    connect(edit, &QToolButton::clicked, this, [this, edit] { tasks_.start(openEditor(edit)); });
    heading->addWidget(edit);
    column->addLayout(heading);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    column->addWidget(new ProfileInfoRows(items));
    auto* panel = new AppAdaptiveContentPanel(content, {.radii = AppCornerRadii::all(24)});
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(16, 16, 16, 16);
    holderColumn->addWidget(panel);
    // The resizable scroll area stretches the holder to fill the viewport; this stretch takes the
    // spare height and keeps the panel at the top.
    holderColumn->addStretch();
    scroll->setWidget(holder);
}

QCoro::Task<> PersonalInfoPage::openEditor(QWidget* anchor) {
    const std::shared_ptr<ProfileController> controller = container_.read(profileControllerProvider);
    if (!controller->state().userProfile) {
        co_return;
    }
    // The dialog edits a copy taken when it opens, so later changes of the controller's state do
    // not alter what it was given.
    const UserProfile profile = *controller->state().userProfile;
    QWidget* context = this;
    auto showing = showAppAnchoredDialog(
        this,
        [context, profile, controller] {
            // The callback holds the controller by shared pointer, so a save can run without
            // reading anything from this page.
            return new EditProfileDialog(
                profile, [controller](ProfileEditValues values) { return saveProfileEdits(controller, std::move(values)); },
                context);
        },
        {.anchor = anchor});
    co_await std::move(showing);
}

}  // namespace verdane
