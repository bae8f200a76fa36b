/*
 * Puts a mark beside a page title while the client is offline. NetworkOnlineWatch listens to the
 * events of its view, finds the availability notifier from there and calls back only when the
 * online answer flips. NetworkStatusTitle answers each callback with sync(), which shows or hides
 * the mark. The look-up is repeated because a widget may be built before it has a parent through
 * which a container can be reached.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/feedback/network_status_title.h"

#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "core/network/api/network_availability.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace verdane {
namespace {

QString offlineText(const QWidget* view) {
    return appInlineText(view, "当前未连接 · 正在显示本机内容，联网后自动同步",
                         "目前未連線 · 正在顯示本機內容，連線後自動同步",
                         "Offline · Showing local content; changes sync automatically when connected.");
}

// A Wi-Fi icon with a "!" badge at its bottom right corner.
class OfflineMark : public QWidget {
public:
    explicit OfflineMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("offline-title-icon"));
        setFixedSize(24, 22);
        retext();
    }

    void retext() {
        const QString text = offlineText(this);
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LocaleChange) {
            retext();
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        const auto theme = AppTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(verdaneIconFont(20));
        p.setPen(theme->scheme.onSurfaceVariant);
        p.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::fromUcs4(&wifiCodePoint, 1));
        // In the 24 x 22 widget this is the rectangle at (13, 9), 11 wide and 13 high, flush with
        // the bottom right corner.
        const QRectF badge(width() - 11, height() - 13, 11, 13);
        QPainterPath shape;
        shape.addRoundedRect(badge, 4, 4);
        // The surface colour covers the part of the Wi-Fi glyph below the badge, so the "!" stays
        // readable.
        p.fillPath(shape, theme->scheme.surface);
        p.setFont(appTextFont(this, AppTextStyle::bodyMedium, {.size = 13.0, .weight = int(QFont::Black)}));
        p.setPen(theme->scheme.error);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
    }
};

}  // namespace

NetworkOnlineWatch::NetworkOnlineWatch(QWidget* view, std::function<void()> changed)
    : QObject(view), view_(view), changed_(std::move(changed)) {
    view_->installEventFilter(this);
    // The owner is still being built: it reads `online()` itself once it is
    // ready, so the first look-up tells nobody.
    attach();
    lastOnline_ = online();
}

// The QPointer turns null when the notifier is destroyed, and the client then counts as online.
bool NetworkOnlineWatch::online() const { return !availability_ || availability_->value(); }

bool NetworkOnlineWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
                             event->type() == AppScopeChangedEvent::eventType())) {
        resolve();
    }
    return QObject::eventFilter(watched, event);
}

void NetworkOnlineWatch::resolve() {
    attach();
    notifyIfChanged();
}

// Reached from both the notifier's signal and the view's events; comparing with the last answer
// keeps repeated Show events from calling the owner again.
void NetworkOnlineWatch::notifyIfChanged() {
    if (online() != lastOnline_) {
        // Stored before the callback, so a nested call from inside it sees no change.
        lastOnline_ = online();
        changed_();
    }
}

void NetworkOnlineWatch::attach() {
    ProviderContainer* container = appProviderContainerOf(view_);
    NetworkAvailability* availability = container ? container->read(networkAvailabilityProvider).get() : nullptr;
    // An unchanged notifier keeps its connection; connecting on every look-up would pile up
    // duplicates.
    if (availability != availability_) {
        // Drops the previous notifier first, so that one from an old container can no longer
        // report here.
        disconnect(connection_);
        availability_ = availability;
        if (availability) {
            connection_ = connect(availability, &StateNotifierBase::stateChanged, this, [this] { notifyIfChanged(); });
        }
    }
}

NetworkStatusTitle::NetworkStatusTitle(QWidget* title, QWidget* parent)
    : QWidget(parent), title_(title), mark_(new OfflineMark(this)) {
    setObjectName(QStringLiteral("network-status-title"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // As narrow as its content; the title gives way first when space is short.
    title_->setSizePolicy(QSizePolicy::Preferred, title_->sizePolicy().verticalPolicy());
    row->addWidget(title_);
    row->addWidget(mark_);
    // The stretch takes the spare width, which keeps the mark next to the title and not at the far
    // edge.
    row->addStretch(1);
    watch_ = new NetworkOnlineWatch(this, [this] { sync(); });
    // The watch stays silent during its construction, so the first state has to be applied here,
    // once watch_ is set.
    sync();
}

void NetworkStatusTitle::setMarkShown(bool shown) {
    markShown_ = shown;
    sync();
}

void NetworkStatusTitle::sync() { mark_->setVisible(markShown_ && !watch_->online()); }

}  // namespace verdane
