/*
 * Shows a gift button whose red dot and visibility both follow one availability provider. follow()
 * is the only place that turns the provider's value into what is seen; it runs once at
 * construction and again on each notification. Returning to the foreground and closing the dialog
 * only invalidate the provider, and any change then arrives through the listener.
 */
#include "features/profile/presentation/widgets/daily_reward_button.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/profile/application/daily_reward_providers.h"
#include "features/profile/presentation/widgets/daily_reward_dialog.h"
#include "features/profile/presentation/widgets/profile_icons.h"

#include <QGuiApplication>
#include <QPainter>

namespace verdane {
namespace {

// The small red dot over the gift's upper right.
class RewardDotBadge : public QWidget {
public:
    explicit RewardDotBadge(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("daily-reward-badge"));
        // The dot lies over the button, so clicks on it must fall through to open the dialog.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF4, 0x43, 0x36));
        painter.drawEllipse(rect());
    }
};

}  // namespace

DailyRewardButton::DailyRewardButton(ProviderContainer& container, bool showOnlyWhenClaimable, QWidget* parent)
    : QToolButton(parent), container_(container), showOnlyWhenClaimable_(showOnlyWhenClaimable) {
    setObjectName(QStringLiteral("daily-reward-entry"));
    const QString tooltip = appInlineText(parent, "每日签到", "每日簽到", "Daily Check-in");
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setFixedSize(48, 48);
    setThemedGlyphIcon(this, profile_icons::cardGiftcard, 24);
    badge_ = new RewardDotBadge(this);
    // Needs both fixed sizes set beforehand. With a 48 by 48 button and an 8 by 8 dot, the corner
    // lands at 24 + 9 - 4 = 29 and 24 - 9 - 4 = 11, which puts the dot's centre 9 pixels right of
    // and above the button's centre.
    badge_->move(width() / 2 + 9 - badge_->width() / 2, height() / 2 - 9 - badge_->height() / 2);
    connect(this, &QToolButton::clicked, this, [this] { tasks_.start(openDialog()); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            container_.invalidate(dailyRewardAvailableProvider);
        }
    });
    availability_ = container_.listen(dailyRewardAvailableProvider, [this] { follow(); });
    // Sets the dot and the visibility from the current value, without waiting for a first change.
    follow();
}

void DailyRewardButton::follow() {
    claimable_ = dailyRewardClaimable(container_.read(dailyRewardAvailableProvider)->state());
    badge_->setVisible(claimable_);
    setVisible(!showOnlyWhenClaimable_ || claimable_);
}

QCoro::Task<> DailyRewardButton::openDialog() {
    // The button may be destroyed while the dialog is open, so members are touched after the wait
    // only if the guard still holds. The dialog's builder captures the container pointer and not
    // the button for the same reason.
    const auto self = guardOf(this);
    ProviderContainer* container = &container_;
    auto showing = showAppAnchoredDialog(
        this, [container] { return new DailyRewardDialog(*container); },
        {.anchor = this, .barrierDismissible = true});
    co_await std::move(showing);
    if (self) {
        self->container_.invalidate(dailyRewardAvailableProvider);
    }
}

}  // namespace verdane
