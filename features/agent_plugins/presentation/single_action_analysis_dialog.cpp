/*
 * Shows one action's analysis while it streams in, inside a frame sized to its window. Opening
 * runs the access checks first and builds the view only with the agent they return. The view
 * listens to a controller, and each state change rebuilds the content area from scratch as an
 * error, a loading or a text view, while the banner and the closing button stay. Loading starts
 * from the event loop after construction, and destroying the view disposes the controller.
 */
#include "features/agent_plugins/presentation/single_action_analysis_dialog.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/presentation/ai_access_checks.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/agent_plugins/application/single_action_analysis_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

SingleActionAnalysisDialog::SingleActionAnalysisDialog(ProviderContainer& container, domain::ActionEntity action,
                                                       AiAgent agent, QWidget* parent)
    : QWidget(parent),
      container_(container),
      controller_(std::make_shared<SingleActionAnalysisController>(container, action.id)) {
    setObjectName(QStringLiteral("single-action-analysis-dialog"));
    const AppLocalizations texts = AppLocalizations::of(parent);
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new QLabel(agent.displayName + QStringLiteral(" · ") + aiPriceSummary(texts, agent.billingPolicy), this);
    banner->setObjectName(QStringLiteral("scenario-agent-banner"));
    banner->setWordWrap(true);
    // Limits the banner to two lines of text; the 16 are the top and bottom margins of 8 each. A
    // line spacing of 20 gives 2 * 20 + 16 = 56.
    banner->setMaximumHeight(QFontMetrics(banner->font()).lineSpacing() * 2 + 16);
    banner->setContentsMargins(12, 8, 12, 8);
    // A QLabel does not fill its background by itself, so the tint set below needs this.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, withAlpha(scheme.primary, 0.1));
    banner->setPalette(palette);
    column->addWidget(banner);
    // This holder stays in the layout while render swaps the widget inside it, so new content
    // lands between the banner and the button.
    auto* holder = new QWidget(this);
    contentColumn_ = new QVBoxLayout(holder);
    contentColumn_->setContentsMargins(0, 8, 0, 8);
    column->addWidget(holder, 1);
    auto* ok = new QPushButton(appInlineText(this, "确定", "確定", "OK"), this);
    ok->setObjectName(QStringLiteral("single-action-analysis-ok"));
    connect(ok, &QPushButton::clicked, this, [this] { dismissAppDialog(this); });
    column->addWidget(ok, 0, Qt::AlignRight);
    // Listening comes before the load, so its first change is not missed; the direct render shows
    // the initial state meanwhile.
    controller_->listen(this, [this](const SingleActionAnalysisState&) { render(); });
    render();
    QTimer::singleShot(0, this, [this, controller = controller_] { tasks_.start(controller->load()); });
}

// Disposes explicitly, since callbacks may still share the controller and dropping this pointer
// alone would not end its work.
SingleActionAnalysisDialog::~SingleActionAnalysisDialog() { controller_->dispose(); }

void SingleActionAnalysisDialog::render() {
    const SingleActionAnalysisState& s = controller_->state();
    // An error wins over text already received. Loading counts only until the first text: with
    // loading set and "abc" received the kind is already "text", and so is a finished, empty
    // answer.
    const QString kind = s.error ? QStringLiteral("error") : (s.loading && s.text.isEmpty()) ? QStringLiteral("loading")
                                                                                          : QStringLiteral("text");
    kind_ = kind;
    // The old content is deleted later, because render can be reached from a click on its own
    // retry button, which must not be destroyed while its signal is running.
    if (content_) {
        content_->deleteLater();
    }
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    if (s.error) {
        column->addStretch(1);
        column->addWidget(agentGlyphLabel(agentGlyph::error, 48, content_, scheme.error), 0, Qt::AlignHCenter);
        auto* title = agentLabel(appInlineText(this, "获取分析失败", "獲取分析失敗", "Failed to get analysis"),
                                 AppTextStyle::titleMedium, content_);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* message = agentLabel(*s.error, AppTextStyle::bodyMedium, content_, true);
        message->setObjectName(QStringLiteral("single-action-analysis-error"));
        message->setAlignment(Qt::AlignCenter);
        column->addWidget(message);
        auto* retry = new QPushButton(appInlineText(this, "重试", "重試", "Retry"), content_);
        retry->setObjectName(QStringLiteral("single-action-analysis-retry"));
        connect(retry, &QPushButton::clicked, this,
                [this, controller = controller_] { tasks_.start(controller->retry()); });
        column->addWidget(retry, 0, Qt::AlignHCenter);
        column->addStretch(1);
        // The old scroll area goes with the old content, so the pointer is cleared rather than
        // left dangling.
        scroll_ = nullptr;
    } else if (kind == u"loading") {
        column->addStretch(1);
        auto* busy = new QProgressBar(content_);
        busy->setRange(0, 0);
        busy->setMaximumWidth(160);
        column->addWidget(busy, 0, Qt::AlignHCenter);
        auto* text = agentLabel(AppLocalizations::of(this).variant() == AppLocalizations::Variant::en
                                    ? QStringLiteral("Generating analysis...")
                                    : QStringLiteral("正在生成分析..."),
                                AppTextStyle::bodyMedium, content_, true);
        text->setObjectName(QStringLiteral("single-action-analysis-generating"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        scroll_ = nullptr;
    } else {
        // Blank text gets neither copy button nor notice. Until the answer is complete the
        // read-aloud request is disabled and carries no token, so a half-received text is not
        // offered for reading.
        if (!s.text.trimmed().isEmpty()) {
            auto* copy = new AppCopyButton(s.text, true, scheme.onSurfaceVariant, content_);
            copy->setObjectName(QStringLiteral("single-action-analysis-copy"));
            column->addWidget(copy, 0, Qt::AlignRight);
            const auto factory = container_.read(aiReadAloudButtonFactoryProvider);
            column->addWidget(new AiGeneratedNotice(
                AiReadAloudRequest{.text = s.text,
                                   .disabled = !s.complete,
                                   .readAloudKey = s.complete ? s.readAloudToken : std::nullopt},
                factory ? *factory : AiGeneratedNotice::ReadAloudButtonFactory{}, content_));
        }
        // The area is new at each render and starts at the top, so streaming needs the jump below,
        // while the finished text is left at its beginning.
        scroll_ = new QScrollArea(content_);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        auto* body = new AiMarkdownView(s.text);
        body->setObjectName(QStringLiteral("single-action-analysis-text"));
        scroll_->setWidget(body);
        column->addWidget(scroll_, 1);
        if (!s.complete && !s.text.isEmpty()) {
            auto* bar = new QProgressBar(content_);
            bar->setRange(0, 0);
            bar->setFixedHeight(3);
            bar->setTextVisible(false);
            column->addWidget(bar);
            // Waits for the event loop, because the scroll range is not settled until the new text
            // has been laid out. The area is the timer's context, so deleting it cancels the jump.
            QTimer::singleShot(0, scroll_, [area = scroll_] { area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum()); });
        }
    }
    contentColumn_->addWidget(content_);
}

namespace {

// The analysis frame takes 90% of the window's width, at most 720, and 80% of
// its height, worked out from the window it is shown in each time it is laid
// out; the body follows the frame instead of asking for a width of its own, so
// "确定" and the copy button stay inside a narrow window.
class SingleActionAnalysisFrame : public AppAdaptiveAlertDialog {
public:
    using AppAdaptiveAlertDialog::AppAdaptiveAlertDialog;
    // Measures the surrounding window, or takes 800 x 600 when the frame is itself the window. In
    // a window of 1000 x 700 the width is min(720, 900) = 720 and the height 560, each plus the
    // insets; at 400 wide it is 360 plus the insets. boundedTo then cuts whatever the insets push
    // past the window.
    QSize sizeHint() const override {
        const QWidget* shownIn = window();
        const QSize area = shownIn != this ? shownIn->size() : QSize(800, 600);
        const QMargins inset = params().insetPadding;
        const int width = std::min(int(params().maxWidth), int(area.width() * 0.9)) + inset.left() + inset.right();
        const int height = int(area.height() * 0.8) + inset.top() + inset.bottom();
        return QSize(width, height).boundedTo(area);
    }
};

}  // namespace

QWidget* makeSingleActionAnalysisFrame(ProviderContainer& container, domain::ActionEntity action, AiAgent agent) {
    auto* body = new SingleActionAnalysisDialog(container, std::move(action), std::move(agent));
    return new SingleActionAnalysisFrame({.content = body, .maxWidth = 720});
}

QCoro::Task<> showSingleActionAnalysis(QWidget* context, ProviderContainer& container, domain::ActionEntity action) {
    const QPointer<QWidget> alive(context);
    auto preparing = prepareScenarioAgentUse(context, container, QStringLiteral("single-action-analysis"));
    const std::optional<AiAgent> agent = co_await std::move(preparing);
    if (!agent || !alive) {
        co_return;
    }
    // The builder gets copies of the action and the agent, so it does not lean on the caller's
    // objects. The barrier around the dialog does not dismiss it.
    auto opening = showAppAnchoredDialog(
        alive, [&container, action, shown = *agent] { return makeSingleActionAnalysisFrame(container, action, shown); },
        {.barrierDismissible = false});
    co_await std::move(opening);
}

}  // namespace verdane
