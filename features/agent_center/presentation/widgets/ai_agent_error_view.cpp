/*
 * Builds what is shown in place of content that failed to load: a glyph, the error's message and a
 * retry button in one centred column. The constructor puts it all together once, inside a
 * frameless scroll area. Nothing is reloaded here; a click just runs the callback the caller
 * handed in.
 */
#include "features/agent_center/presentation/widgets/ai_agent_error_view.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr char32_t kCloudOffCodePoint = 0xE2C1;

}  // namespace

AiAgentErrorView::AiAgentErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    // Lets the content fill the viewport, which gives the column room to centre in; a message
    // taller than the viewport scrolls instead.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    auto* icon = new QLabel(content);
    icon->setPixmap(verdaneGlyphIcon(kCloudOffCodePoint, scheme.error, 50).pixmap(50, 50));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* message = new DiagnosticErrorMessage(ErrorObject(error), {}, Qt::AlignCenter, false, content);
    message->setObjectName(QStringLiteral("ai-agent-error-message"));
    column->addWidget(message, 0, Qt::AlignHCenter);
    auto* button = new QPushButton(verdaneGlyphIcon(refreshCodePoint, scheme.primary, 18),
                                   appInlineText(this, "重试", "重試", "Retry"), content);
    button->setObjectName(QStringLiteral("ai-agent-error-retry"));
    // The callback moves into the connection, which ends with the view because `this` is its
    // context object. With an empty callback a click does nothing, where calling it would throw
    // std::bad_function_call.
    connect(button, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry) {
            retry();
        }
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    area->setWidget(content);
    outer->addWidget(area);
}

}  // namespace verdane
