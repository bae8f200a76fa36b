/*
 * Builds the update prompt from its options and runs its update button. The widgets are made
 * first, in makeParts(), because the base dialog's constructor needs them; paramsOf() then
 * arranges them for it, and the private constructor keeps the same pointers for later changes. A
 * press runs openUpdate(), which records its progress in opening_ and error_ and has sync() carry
 * both to the widgets. A forced prompt also filters key presses on its route and is shown again
 * after the update page closes.
 */
#include "features/bootstrap/presentation/app_update_dialog.h"

#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/updates/presentation/open_app_updates.h"
#include "features/updates/presentation/update_dialog_width.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kSystemUpdateCodePoint = 0xE62A;
constexpr char32_t kOpenInNewCodePoint = 0xE89E;
constexpr char32_t kProgressCodePoint = 0xE863;

// The platforms whose "Update now" opens the update page, whatever the address.
bool opensUpdatePage(const QString& platform) {
    return platform == QLatin1String("ANDROID") || platform == QLatin1String("WINDOWS") ||
           platform == QLatin1String("MACOS");
}

// Decides whether a target may go to launchUrl: it must be present, valid and http or https. QUrl
// turns schemes into lower case, so an address written with HTTPS passes too, while a file or mail
// address does not.
bool isWebAddress(const std::optional<QUrl>& target) {
    return target && target->isValid() &&
           (target->scheme() == QLatin1String("https") || target->scheme() == QLatin1String("http"));
}

QString versionLines(const AppUpdateDialogOptions& options, QWidget* context) {
    const ClientVersionPolicy& policy = options.policy;
    // The latest version is named as the target, and the minimum stands in when the policy gives
    // no latest. Version and build fall back separately: with no latest build and a minimum build
    // of 120, the target reads build 120.
    const QString targetVersion = policy.latestVersion.value_or(policy.minimumVersion);
    const QString targetBuild = QString::number(policy.latestBuildNumber.value_or(policy.minimumBuildNumber));
    const QString currentVersion = options.runtime.version;
    const QString currentBuild = QString::number(options.runtime.buildNumber);
    const AppLocalizations texts = AppLocalizations::of(context);
    // The four values go into one arg() call, which fills the places in a single pass, so a
    // version text that itself holds something like %3 is not replaced again.
    return texts.pick(
        QStringLiteral("当前版本 %1（构建 %2）\n目标版本 %3（构建 %4）"),
        QStringLiteral("目前版本 %1（構建 %2）\n目標版本 %3（構建 %4）"),
        QStringLiteral("Current %1 (build %2)\nTarget %3 (build %4)"))
        .arg(currentVersion, currentBuild, targetVersion, targetBuild);
}

}  // namespace

AppUpdateDialog::Parts AppUpdateDialog::makeParts(const AppUpdateDialogOptions& options, QWidget* context) {
    Parts parts;
    // A message of nothing but spaces counts as missing, and the built-in text for the forced or
    // optional case takes its place.
    const QString given = options.policy.updateMessage.value_or(QString()).trimmed();
    QString message = given;
    if (message.isEmpty()) {
        message = options.force ? appInlineText(context, "当前版本已无法继续使用，请更新到最新版本。",
                                                "目前版本已無法繼續使用，請更新至最新版本。",
                                                "This version is no longer supported. Update to continue.")
                                : appInlineText(context, "新版本已经可用，建议现在更新。", "新版本已可使用，建議立即更新。",
                                                "A newer version is available. We recommend updating now.");
    }
    parts.content = new QWidget;
    parts.content->setMinimumWidth(comfortableDialogWidth(context));
    auto* column = new QVBoxLayout(parts.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    parts.message = new QLabel(message);
    parts.message->setObjectName(QStringLiteral("app-update-dialog-message"));
    parts.message->setWordWrap(true);
    // Plain text shows the service's message as written; markup in it is not interpreted.
    parts.message->setTextFormat(Qt::PlainText);
    parts.versions = new QLabel(versionLines(options, context));
    parts.versions->setObjectName(QStringLiteral("app-update-dialog-versions"));
    parts.versions->setTextFormat(Qt::PlainText);
    setAppTextStyle(parts.versions, AppTextStyle::bodySmall);
    parts.error = new QLabel;
    parts.error->setObjectName(QStringLiteral("app-update-dialog-error"));
    parts.error->setWordWrap(true);
    parts.error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(context)->scheme.error.name()));
    parts.error->hide();
    column->addWidget(parts.message);
    column->addWidget(parts.versions);
    column->addWidget(parts.error);
    // A forced prompt gets no Later button. The pointer stays null then, and paramsOf() and the
    // constructor test it before use.
    if (!options.force) {
        parts.later = new QPushButton(appInlineText(context, "以后再说", "稍後再說", "Later"));
        parts.later->setObjectName(QStringLiteral("app-update-dialog-later"));
        parts.later->setFlat(true);
    }
    parts.update = new QPushButton(appInlineText(context, "立即更新", "立即更新", "Update now"));
    parts.update->setObjectName(QStringLiteral("app-update-dialog-update"));
    parts.update->setProperty("buttonRole", QStringLiteral("filled"));
    parts.icon = new QLabel(QString::fromUcs4(&kSystemUpdateCodePoint, 1));
    parts.icon->setFont(verdaneIconFont(28));
    parts.icon->setAlignment(Qt::AlignCenter);
    parts.icon->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::of(context)->scheme.primary.name()));
    return parts;
}

AppAdaptiveAlertDialogParams AppUpdateDialog::paramsOf(const Parts& parts, const AppUpdateDialogOptions& options,
                                                       QWidget* context) {
    AppAdaptiveAlertDialogParams params;
    params.icon = parts.icon;
    params.title = AppDialogTitle(options.force ? appInlineText(context, "需要更新", "需要更新", "Update required")
                                                : appInlineText(context, "发现新版本", "發現新版本", "Update available"));
    params.content = parts.content;
    if (parts.later) {
        params.actions.append(parts.later);
    }
    params.actions.append(parts.update);
    params.maxWidth = 560;
    params.insetPadding = QMargins(40, 24, 40, 24);
    return params;
}

AppUpdateDialog::AppUpdateDialog(AppUpdateDialogOptions options, QWidget* context)
    : AppUpdateDialog(options, context, makeParts(options, context)) {}

AppUpdateDialog::AppUpdateDialog(const AppUpdateDialogOptions& options, QWidget* context, Parts parts)
    : AppAdaptiveAlertDialog(paramsOf(parts, options, context), context), options_(options), parts_(parts) {
    setObjectName(QStringLiteral("app-update-dialog"));
    // options_ is the dialog's own copy, so empty callbacks can be filled in here and openUpdate()
    // can call them without a test.
    if (!options_.openUpdates) {
        options_.openUpdates = [](QWidget* window, qint64 minimumBuild) { return openAppUpdates(window, minimumBuild); };
    }
    if (!options_.launchUrl) {
        options_.launchUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    }
    if (parts_.later) {
        connect(parts_.later, &QPushButton::clicked, this, [this] { closeAppDialog(this, false); });
    }
    connect(parts_.update, &QPushButton::clicked, this, [this] {
        // Dropping the Task does not stop the work: a QCoro coroutine goes on after its Task
        // object is gone, and openUpdate() guards itself against the dialog going away.
        auto opening = openUpdate();
        Q_UNUSED(opening);
    });
    sync();
}

bool AppUpdateDialog::event(QEvent* event) {
    // A forced prompt cannot be closed by going back (Escape) either.
    if (event->type() == QEvent::Show && options_.force && !guardingRoute_) {
        // The route is looked up at show time. When none is found the flag stays false and the
        // next show tries again; once the filter is in place, later shows skip this.
        if (AppDialogRoute* route = AppDialogRoute::of(this)) {
            route->installEventFilter(this);
            guardingRoute_ = true;
        }
    }
    return AppAdaptiveAlertDialog::event(event);
}

bool AppUpdateDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the key press here, so the route does not see Escape. The type test must
    // come first, because the cast is valid only for key events.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        return true;
    }
    return AppAdaptiveAlertDialog::eventFilter(watched, event);
}

// Carries opening_ and error_ to the widgets and must be called after either changes. While the
// update is opening, the button is disabled and shows the progress icon; an empty error hides its
// label.
void AppUpdateDialog::sync() {
    parts_.update->setEnabled(!opening_);
    const QColor onPrimary = AppTheme::of(this)->scheme.onPrimary;
    parts_.update->setIcon(verdaneGlyphIcon(opening_ ? kProgressCodePoint : kOpenInNewCodePoint, onPrimary, 16));
    parts_.error->setText(error_);
    parts_.error->setVisible(!error_.isEmpty());
}

QCoro::Task<> AppUpdateDialog::openUpdate() {
    const bool pagePlatform = opensUpdatePage(options_.runtime.platform);
    // A press during a running one does nothing, nor does a press without a web address on a
    // platform that needs one. Past this point options_.target is present whenever pagePlatform is
    // false, which the dereference further down relies on.
    if (opening_ || (!pagePlatform && !isWebAddress(options_.target))) {
        co_return;
    }
    opening_ = true;
    error_.clear();
    sync();
    const auto self = guardOf(this);
    const QString failure = appInlineText(this, "无法打开更新页面，请检查网络后重试。", "無法開啟更新頁面，請檢查網路後重試。",
                                          "Unable to open the update page. Check your connection and try again.");
    try {
        if (pagePlatform) {
            // A forced update asks for the minimum build, an optional one for the latest. With
            // minimum 120 and latest 150, force passes 120 and an optional prompt passes 150;
            // without a latest build the optional prompt passes 0.
            const qint64 minimumBuild = options_.force ? options_.policy.minimumBuildNumber
                                                       : options_.policy.latestBuildNumber.value_or(0);
            // The page shows over everything while it is open, this prompt included.
            QPointer<AppDialogRoute> route(AppDialogRoute::of(this));
            // The route's parent is preferred as the window because the route is hidden next, and
            // a child of a hidden widget would not show.
            QWidget* window = route && route->parentWidget() ? route->parentWidget() : this->window();
            if (route) {
                route->hide();
            }
            auto opening = options_.openUpdates(window, minimumBuild);
            co_await std::move(opening);
            if (!self) {
                co_return;
            }
            // A forced prompt comes back when the page closes, if its route still exists; an
            // optional one closes. Its result is an empty QVariant, unlike the false that Later
            // gives.
            if (options_.force) {
                if (route) {
                    route->show();
                }
            } else {
                closeAppDialog(this, QVariant());
            }
        } else if (!options_.launchUrl(*options_.target)) {
            error_ = failure;
        } else if (!options_.force) {
            closeAppDialog(this, QVariant());
        }
    } catch (...) {
        if (self) {
            error_ = failure;
        }
    }
    // Tested again because the dialog may have gone during the wait or while closing; neither the
    // flag nor the widgets may be touched then.
    if (self) {
        opening_ = false;
        sync();
    }
}

QCoro::Task<> showAppUpdateDialog(QWidget* context, AppUpdateDialogOptions options) {
    // The builder captures context and options by value, so it does not depend on this call's own
    // parameters.
    auto showing = showAppAnchoredDialog(
        context, [context, options] { return new AppUpdateDialog(options, context); },
        AppAnchoredDialogOptions{.anchor = nullptr, .barrierDismissible = false});
    co_await std::move(showing);
}

}  // namespace verdane
