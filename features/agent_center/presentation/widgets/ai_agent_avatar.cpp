/*
 * Shows an agent as a rounded square holding its icon, or a lock when it is locked. The two states
 * are drawn differently: unlocked, a child AiAgentIcon lies over the painted square; locked, there
 * is no child and paintEvent draws the lock itself.
 */
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace verdane {
namespace {

constexpr char32_t kLockCodePoint = 0xE897;

}  // namespace

AiAgentAvatar::AiAgentAvatar(AiAgentIconSource source, bool locked, double size, QWidget* parent)
    : QWidget(parent), locked_(locked), size_(size) {
    // The cast drops fractions: 45.5 gives a widget of 45, while the icon and the corner radius
    // are still worked out from 45.5.
    setFixedSize(int(size), int(size));
    if (!locked) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        const AppColorScheme& scheme = AppTheme::of(this)->scheme;
        // A size of 60 gives an icon of 36. Its colour is passed once, whereas the square's is
        // looked up at each paint.
        icon_ = new AiAgentIcon(std::move(source), size * 0.6, scheme.onPrimaryContainer, this);
        layout->addWidget(icon_, 0, Qt::AlignCenter);
    }
}

QSize AiAgentAvatar::sizeHint() const { return QSize(int(size_), int(size_)); }

void AiAgentAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), size_ * 0.3, size_ * 0.3);
    painter.fillPath(shape, locked_ ? scheme.surfaceContainerHighest : scheme.primaryContainer);
    if (locked_) {
        paintVerdaneIcon(painter, QRectF(rect()), VerdaneIcon{kLockCodePoint}, size_ * 0.6, scheme.outline);
    }
}

}  // namespace verdane
