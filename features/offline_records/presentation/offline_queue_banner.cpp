/*
 * Draws the queue notice from the current operations feed and hides itself when there is nothing
 * to tell. The constructor builds the fixed widgets and follows the provider; render() then fills
 * in text, colours and icon from the feed's state. It runs again on a feed change, on a provider
 * change and when the theme, language or parent changes. A click opens the queue page and then
 * emits opened().
 */
#include "features/offline_records/presentation/offline_queue_banner.h"

#include "core/localization/app_inline_text.h"
#include "core/messages/feature_message.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/offline_records/application/offline_operations_feed.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/presentation/offline_queue_page_host.h"
#include "features/offline_records/presentation/offline_queue_texts.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace verdane {

namespace {

constexpr char32_t offlineBannerSyncProblemGlyph = 0xE629;
constexpr char32_t offlineBannerCloudUploadGlyph = 0xE2C3;
constexpr char32_t offlineBannerChevronGlyph = 0xE5CC;

}  // namespace

OfflineQueueBanner::OfflineQueueBanner(ProviderContainer& container, std::function<qint64()> clock, QWidget* parent)
    : QFrame(parent), container_(container), clock_(std::move(clock)) {
    // The style sheet in render() selects by this name. QLabel is itself a QFrame, so a bare
    // QFrame rule would draw the border around the labels too.
    setObjectName(QStringLiteral("offline-queue-banner"));
    // render() calls the clock without testing it, so an empty one is replaced before the first
    // drawing.
    if (!clock_) {
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("offline-queue-banner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(12);
    icon_ = new QLabel;
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("offline-queue-banner-title"));
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    subtitle_ = new QLabel;
    subtitle_->setObjectName(QStringLiteral("offline-queue-banner-subtitle"));
    subtitle_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(
        verdaneGlyphIcon(offlineBannerChevronGlyph, AppTheme::of(this)->scheme.onSurfaceVariant, 20).pixmap(20, 20));
    row->addWidget(chevron, 0, Qt::AlignVCenter);

    // The provider may hand out another feed object. The old connection is cut then, so just the
    // current feed causes drawing; the shared pointer keeps that feed alive meanwhile.
    const auto follow = [this] {
        const std::shared_ptr<OfflineOperationsFeed> operations = container_.read(offlineOperationsProvider);
        if (operations != operations_) {
            QObject::disconnect(feedConnection_);
            operations_ = operations;
            feedConnection_ = connect(operations_.get(), &StateNotifierBase::stateChanged, this, [this] { render(); });
        }
        render();
    };
    operationsSubscription_ = container_.listen(offlineOperationsProvider, follow);
    // The first run sets operations_, which render() dereferences without a test.
    follow();
}

void OfflineQueueBanner::render() {
    const AsyncValue<OfflineOperationList>& value = operations_->state();
    // Loading, failed without a value, and empty all end here.
    if (!value.hasValue() || value.value().empty()) {
        hide();
        return;
    }
    const OfflineOperationList& operations = value.value();
    // Judged against the time of this drawing; time passing alone does not draw the banner again.
    attention_ = offlineQueueNeedsAttention(operations, clock_());
    const auto theme = AppTheme::of(this);
    const QColor tint = attention_ ? theme->scheme.error : theme->scheme.primary;
    // HexArgb writes the alpha into the colour name; the default form would drop it and give solid
    // colours.
    setStyleSheet(QStringLiteral("QFrame#offline-queue-banner { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(withAlpha(tint, 0.08).name(QColor::HexArgb), withAlpha(tint, 0.35).name(QColor::HexArgb)));
    icon_->setPixmap(
        verdaneGlyphIcon(attention_ ? offlineBannerSyncProblemGlyph : offlineBannerCloudUploadGlyph, tint, 24)
            .pixmap(24, 24));
    const AppLocalizations texts = AppLocalizations::of(this);
    // With three queued records, {p0} becomes 3.
    title_->setText(
        featureMessage(texts, QStringLiteral("{p0} 条记录保存在本机，等待同步"), {qint64(operations.size())}));
    subtitle_->setText(featureText(texts, attention_ ? QStringLiteral("部分记录需要处理，内容已保留")
                                                     : QStringLiteral("未发送的记录可以编辑和删除")));
    show();
}

void OfflineQueueBanner::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the banner before release does nothing, nor does another mouse
    // button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openOfflineQueuePage(this, container_);
        Q_EMIT opened();
    }
}

bool OfflineQueueBanner::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    // Events can arrive while the constructor is still running, before a feed is set; the last
    // test skips those.
    if ((event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::ParentChange) && operations_) {
        render();
    }
    return handled;
}

}  // namespace verdane
