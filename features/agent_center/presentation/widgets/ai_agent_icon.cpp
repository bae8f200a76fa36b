/*
 * Draws one agent's icon and keeps it in step with the catalogue. The source given at construction
 * stays as it was, while a second copy holds the look to draw; a source that needs a lookup has
 * that copy rebuilt on show and on each catalogue notification. Painting and the accessors go
 * through the same icon-source functions, so they agree on emoji or glyph.
 */
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_typography.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"

#include <QPainter>

namespace verdane {

// shown_ is copied from source_, not from the moved-from parameter, so source_ must stay declared
// before it.
AiAgentIcon::AiAgentIcon(AiAgentIconSource source, double size, std::optional<QColor> fallbackColor, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), shown_(source_), size_(size), fallbackColor_(fallbackColor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(int(size_), int(size_));
    setAccessibleName(QString());
}

AiAgentIcon::~AiAgentIcon() = default;

void AiAgentIcon::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!aiAgentIconNeedsLookup(source_)) {
        return;
    }
    ProviderContainer* container = appProviderContainerOf(this);
    if (!container) {
        return;
    }
    const auto follow = [this] { resolve(); };
    lookup_ = source_.agentCode ? container->listen(aiAgentProvider(*source_.agentCode), follow)
                                : container->listen(aiAgentsProvider, follow);
    // Takes the catalogue's present state at once, without waiting for the next notification.
    resolve();
}

void AiAgentIcon::resolve() {
    shown_ = shownAiAgentIcon(appProviderContainerOf(this), source_);
    update();
}

QString AiAgentIcon::shownEmoji() const { return aiAgentDrawnEmoji(shown_, font(), size_); }

VerdaneIcon AiAgentIcon::shownIcon() const { return aiAgentGlyph(shown_); }

QSize AiAgentIcon::sizeHint() const { return QSize(int(size_), int(size_)); }

void AiAgentIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintAiAgentIcon(painter, QRectF(rect()), shown_, size_, fallbackColor_.value_or(palette().color(QPalette::WindowText)),
                     font());
}

}  // namespace verdane
