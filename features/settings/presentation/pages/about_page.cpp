/*
 * Builds the about page from the current container state and rebuilds it when the version name or
 * the website update permission changes. The constructor subscribes to both and then makes the
 * first build; buildBody() creates a fresh set of widgets from what it reads at that moment.
 * Button handlers look up their services on click, and failures to open the website end in a snack
 * bar.
 */
#include "features/settings/presentation/pages/about_page.h"

#include "core/di/provider.h"
#include "core/error/platform_errors.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/app_wrap_layout.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/presentation/legal_documents.h"
#include "features/settings/application/settings_hooks.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr VerdaneIcon scatterPlotIcon{0xE268};
constexpr VerdaneIcon systemUpdateIcon{0xF2CD};

// Without a key the label gets no object name. It has no parent yet; the layout it is added to
// provides one.
QLabel* centred(const QString& text, const QString& key = {}) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (!key.isEmpty()) {
        label->setObjectName(key);
    }
    return label;
}

QPushButton* textButton(const QString& text, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

AboutPage::AboutPage(ProviderContainer& container, Today today, QWidget* parent)
    : SettingsPageFrame(parent), container_(container), today_(std::move(today)) {
    setObjectName(QStringLiteral("about-page"));
    // The callback captures this page, so both subscriptions are kept in watched_, a member that
    // is destroyed together with the page.
    auto follow = [this] { scheduleRebuild(); };
    watched_.push_back(std::make_unique<ProviderSubscription>(container_.listen(appVersionNameProvider, follow)));
    watched_.push_back(
        std::make_unique<ProviderSubscription>(container_.listen(websiteUpdatesAllowedHookProvider, follow)));
    // buildBody() uses container_ and today_, so the first build has to wait until both are set.
    // It cannot start in the base constructor either, where a virtual call would not reach this
    // class's overrides.
    buildNow();
}

// Defined here because the header merely forward-declares ProviderSubscription, and destroying the
// unique_ptr elements needs the complete type.
AboutPage::~AboutPage() = default;

QString AboutPage::title() const { return appInlineText(this, "关于", "關於", "About"); }

void AboutPage::buildBody(QVBoxLayout* column) {
    const auto theme = AppTheme::of(this);
    const QColor accent = appThemeAccentColor(this, theme->scheme.primary);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("about-centered-content"));
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    items->addStretch(1);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("about-logo"));
    logo->setFixedSize(100, 100);
    logo->setAlignment(Qt::AlignCenter);
    // A 60 pixel glyph centred in the 100 pixel box leaves 20 pixels on each side.
    logo->setPixmap(verdaneGlyphIcon(scatterPlotIcon.codePoint, accent, 60).pixmap(60));
    // The selector matches the object name set above, so renaming the logo would lose its
    // background. HexArgb is needed to carry the 10 percent opacity, as the default colour name
    // leaves out alpha.
    logo->setStyleSheet(QStringLiteral("#about-logo { background: %1; border-radius: %2px; }")
                            .arg(withAlpha(accent, 0.10).name(QColor::HexArgb))
                            .arg(theme->liquid() ? 28 : 20));
    items->addWidget(logo, 0, Qt::AlignHCenter);
    items->addSpacing(24);
    auto* name = centred(QStringLiteral("Verdane App"), QStringLiteral("about-app-name"));
    setAppTextStyle(name, AppTextStyle::headlineMedium, {.weight = 700});
    items->addWidget(name);
    items->addSpacing(8);
    const std::optional<QString> version = container_.read(appVersionNameProvider)->state();
    // A version of 1.4.0 shows as v1.4.0; without one the localized word stands alone, with no "v"
    // in front.
    auto* versionLine = centred(version ? QStringLiteral("v") + *version : appInlineText(this, "未知", "未知", "Unknown"),
                                QStringLiteral("about-version"));
    setAppTextStyle(versionLine, AppTextStyle::bodyLarge);
    setAppSecondaryText(versionLine);
    items->addWidget(versionLine);
    items->addSpacing(32);
    auto* slogan = centred(appInlineText(this, "Verdane行动，收获成长", "Verdane行動，收穫成長", "Sow actions, reap growth"),
                           QStringLiteral("about-slogan"));
    setAppTextStyle(slogan, AppTextStyle::bodyLarge);
    items->addWidget(slogan);
    items->addSpacing(48);

    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("about-action-wrap"));
    auto* wrap = new AppWrapLayout(16, 8, actions);
    // Opening a page or dialog can outlast this one, so the handlers hold a guarded pointer and
    // test it before use.
    const QPointer<AboutPage> self(this);
    ProviderContainer* container = &container_;
    // Needs a definite true: both none, while the answer is unknown, and false leave the button
    // out. When the value changes, the subscription in the constructor schedules a rebuild that
    // can add or remove it.
    if (container_.read(websiteUpdatesAllowedHookProvider)->state() == std::optional<bool>(true)) {
        auto* check = textButton(updateText(AppLocalizations::of(this), QStringLiteral("check")),
                                 QStringLiteral("about-check-updates"));
        check->setIcon(verdaneGlyphIcon(systemUpdateIcon.codePoint, accent, 18));
        connect(check, &QPushButton::clicked, this, [self, container] {
            if (self) {
                // The opener is read on click, so the build does not depend on it. Its task goes
                // to tasks_ because a click handler cannot await it, and nullopt says that no
                // minimum build is demanded.
                self->tasks_.start((*container->read(openAppUpdatesProvider))(self, std::nullopt));
            }
        });
        wrap->addWidget(check);
    }
    auto* agreement = textButton(appInlineText(this, "用户协议", "用戶協議", "User Agreement"),
                                 QStringLiteral("about-user-agreement"));
    connect(agreement, &QPushButton::clicked, this, [self] {
        if (self) {
            showUserAgreementDialog(self);
        }
    });
    wrap->addWidget(agreement);
    auto* privacy = textButton(appInlineText(this, "隐私政策", "隱私政策", "Privacy Policy"),
                               QStringLiteral("about-privacy-policy"));
    connect(privacy, &QPushButton::clicked, this, [self] {
        if (self) {
            showPrivacyPolicyDialog(self);
        }
    });
    wrap->addWidget(privacy);
    auto* website = textButton(appFeatureText(this, QStringLiteral("前往官网")), QStringLiteral("about-website"));
    connect(website, &QPushButton::clicked, this, &AboutPage::openWebsite);
    wrap->addWidget(website);
    items->addWidget(actions);

    items->addStretch(1);
    // The year is taken at build time, so a page left open over New Year keeps the old one until
    // it is rebuilt. The injected clock lets a caller fix the date.
    auto* copyright = centred(QStringLiteral("© ") + QString::number(today_().year()) + QStringLiteral(" Verdane"),
                              QStringLiteral("about-copyright"));
    setAppTextStyle(copyright, AppTextStyle::bodySmall);
    setAppSecondaryText(copyright);
    items->addWidget(copyright);
    items->addSpacing(6);
    auto* notice = centred(appInlineText(this, "服务信息以 Verdane 官网公布为准", "服務資訊以 Verdane 官網公布為準",
                                         "Service information is published on the Verdane website"),
                           QStringLiteral("about-registration-notice"));
    setAppTextStyle(notice, AppTextStyle::bodySmall);
    setAppSecondaryText(notice);
    items->addWidget(notice);
    // The stretch factor lets the content take the column's spare height, without which the two
    // stretches inside it would have nothing to divide.
    column->addWidget(content, 1);
}

void AboutPage::openWebsite() {
    // Holding the shared pointer in a local keeps the launcher alive for the whole call.
    const auto launch = container_.read(urlLauncherProvider);
    try {
        // A launcher can fail in two ways: returning false gives a fixed message, while an
        // exception adds its error text to the message. Both show for 4 seconds.
        if (!(*launch)(productWebsiteUrl())) {
            RefreshSnackBar::show(this, appInlineText(this, "无法打开浏览器", "無法開啟瀏覽器", "Cannot open browser"),
                                  std::chrono::milliseconds(4000));
        }
    } catch (const std::exception& error) {
        RefreshSnackBar::show(this, appInlineText(this, "打开失败: ", "開啟失敗: ", "Open failed: ") + errorText(error),
                              std::chrono::milliseconds(4000));
    }
}

}  // namespace verdane
