#include "features/messages/presentation/widgets/notification_inbox_button.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/localization/app_inline_text.h"
#include "core/network/snapshots/cache_first.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_follower.h"
#include "core/utils/one_shot_timers.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/presentation/widgets/message_icons.h"

#include <QGuiApplication>
#include <QPainter>

namespace verdane {
namespace {

constexpr std::chrono::seconds kInboxPoll{40};

QCoro::Task<> inboxButtonOpen(Guard<NotificationInboxButton> button, ProviderContainer* container,
                              NotificationInboxButton::OpenInbox open) {
    auto opening = open(button.get());
    co_await std::move(opening);
    if (button) {
        container->invalidate(notificationUnreadProvider);
    }
}

}  // namespace

NotificationInboxButton::NotificationInboxButton(ProviderContainer& container, bool alwaysVisible, OpenInbox openInbox,
                                                 QWidget* parent)
    : QToolButton(parent), container_(container), alwaysVisible_(alwaysVisible), openInbox_(std::move(openInbox)) {
    setObjectName(QStringLiteral("notification-inbox-button"));
    setToolTip(appFeatureText(this, QStringLiteral("消息列表")));
    setAccessibleName(toolTip());
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    connect(this, &QToolButton::clicked, this, &NotificationInboxButton::openInbox);
    const auto self = guardOf(this);
    poll_ = std::make_unique<RepeatingTimer>(container_.read(messagesTimersProvider), kInboxPoll, [self] {
        if (self && QGuiApplication::applicationState() == Qt::ApplicationActive) {
            self->container_.invalidate(notificationUnreadProvider);
        }
    });
    poll_->start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            container_.invalidate(notificationUnreadProvider);
        }
    });
    follow();
    new AppThemeFollower(this, [this] { sync(); });
}

NotificationInboxButton::~NotificationInboxButton() = default;

void NotificationInboxButton::follow() {
    disconnect(following_);
    const std::shared_ptr<NotificationUnreadCount> count = container_.read(notificationUnreadProvider);
    following_ = connect(count.get(), &StateNotifierBase::stateChanged, this, [this] { sync(); });
    // A new count (after an invalidation or another account) is followed in its place.
    connect(count.get(), &QObject::destroyed, this, [self = guardOf(this)] {
        if (self) {
            QMetaObject::invokeMethod(self.get(), [self] {
                if (self) {
                    self->follow();
                }
            }, Qt::QueuedConnection);
        }
    });
    sync();
}

void NotificationInboxButton::sync() {
    const std::shared_ptr<NotificationUnreadCount> count = container_.read(notificationUnreadProvider);
    const qint64* value = cachedValueOrNull(count->state());
    if (value) {
        count_ = *value;
    } else if (!count->state().isLoading()) {
        count_ = 0;
    }
    setVisible(alwaysVisible_ || count_ > 0);
    paintIcon();
}

void NotificationInboxButton::paintIcon() {
    const QColor color = AppTheme::of(this)->scheme.onSurface;
    QPixmap icon = verdaneGlyphIcon(messageIcons::mail, color, 24).pixmap(24, 24);
    if (count_ > 0) {
        QPainter dot(&icon);
        dot.setRenderHint(QPainter::Antialiasing);
        dot.setPen(Qt::NoPen);
        dot.setBrush(AppTheme::of(this)->scheme.error);
        dot.drawEllipse(QRectF(16, 1, 7, 7));
    }
    setIcon(QIcon(icon));
    setProperty("unreadDot", count_ > 0);
}

void NotificationInboxButton::openInbox() {
    if (openInbox_) {
        tasks_.start(inboxButtonOpen(guardOf(this), &container_, openInbox_));
    }
}

}  // namespace verdane
