/*
 * Shows the result of one analysis, and the page where automatic analysis is switched on or off.
 * Both pages work alike: the constructor puts up a placeholder, listens to a controller and starts
 * a read, and each state change leads to render, which shows an error or rebuilds the content
 * through show. Nothing is updated in place, so a value shown always comes from the controller's
 * current state. User actions run as tasks held in tasks_, and a save comes back to the page as
 * another state change.
 */
#include "features/messages/presentation/pages/analysis_result_view.h"

#include "core/di/guard.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/course_time.h"
#include "core/messages/feature_error.h"
#include "core/messages/feature_message.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/feedback/app_placeholder_page.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/markdown/app_markdown_body.h"
#include "core/widgets/paged_list/quiet_read_placeholder.h"
#include "core/theme/app_theme.h"
#include "features/messages/presentation/widgets/message_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace verdane {
namespace {

// The bar is created without a parent; the layout it is added to gives it one.
QWidget* analysisTitleBar(QWidget*, const QString& title) { return new AppRefreshAppBar({.title = title}); }

// takeAt hands the item to the caller, hence the delete. The widget is hidden at once because
// deleteLater acts only back in the event loop, and until then it would still be drawn over the
// new content. Deleting it directly would be risky, as a rebuild can start from a signal of that
// very widget. Stretches have no widget, so deleting the item is enough.
void analysisClear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* gone = item->widget()) {
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
}

// A figure with no value becomes a null argument; any other alternative is passed on in its own
// type.
MessageArgument analysisArgument(const AnalysisFigure& figure) {
    return std::visit(
        [](const auto& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
                return MessageArgument(nullptr);
            } else {
                return MessageArgument(value);
            }
        },
        figure);
}

// A missing time goes to the formatter as a null Json, so the caller need not treat it apart.
QString analysisTime(const AppLocalizations& texts, const std::optional<qint64>& at) {
    return formatCourseTime(texts, at ? Json(*at) : Json());
}

}  // namespace

// The default builds a placeholder page and ignores its arguments; an override supplies the real
// share page. The three strings are the title, the output and the time, in that order.
const Provider<AnalysisSharePage> analysisSharePageProvider{
    "analysisSharePageProvider", [](Ref&) {
        return std::make_shared<AnalysisSharePage>(
            [](ProviderContainer&, QString, QString, QString) -> QWidget* { return new AppPlaceholderPage(true); });
    }};

AnalysisResultView::AnalysisResultView(ProviderContainer& container, QString invocationId, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("analysis-result-view"));
    // The callback is empty because this subscription does not drive the page; changes arrive
    // through controller_->listen below.
    subscription_ = container.listen(analysisResultControllerProvider(invocationId), [] {});
    controller_ = container.read(analysisResultControllerProvider(invocationId));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(analysisTitleBar(this, appFeatureText(this, QStringLiteral("分析结果"))));
    auto* holder = new QWidget;
    content_ = new QVBoxLayout(holder);
    page->addWidget(holder, 1);
    content_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    // Registered before the read starts, so no state the read produces can slip by unseen.
    controller_->listen(this, [this](const AnalysisResultState&) { render(); });
    tasks_.start(controller_->read());
}

// Only DAILY and SELECTED have a share title. For any other mode the result is nullopt, and show
// then leaves out the share button.
std::optional<QString> AnalysisResultView::shareTitleSource(const AnalysisResult& result) {
    const QString mode = result.mode();
    if (mode == QLatin1String("DAILY")) {
        return QStringLiteral("zavoDaily");
    }
    if (mode == QLatin1String("SELECTED")) {
        return QStringLiteral("zavoPro");
    }
    return std::nullopt;
}

// A failure takes precedence, even over a result in the same state. A state with neither changes
// nothing, so the placeholder stays until the first answer.
void AnalysisResultView::render() {
    const AnalysisResultState& state = controller_->state();
    if (state.failure) {
        analysisClear(content_);
        auto* line = new QLabel(featureMessage(AppLocalizations::of(this), QStringLiteral("结果暂不可读：{p0}"),
                                               {MessageArgument(state.failure)}));
        line->setObjectName(QStringLiteral("analysis-result-error"));
        line->setWordWrap(true);
        content_->addWidget(line, 0, Qt::AlignCenter);
    } else if (state.result) {
        show(*state.result);
    }
}

void AnalysisResultView::show(const AnalysisResult& result) {
    analysisClear(content_);
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    auto* list = new QWidget;
    // Keeps lines readable in a wide window: the column stops growing at 900 pixels while the
    // scroll area fills the page.
    list->setMaximumWidth(900);
    centre->addWidget(list);
    auto* column = new QVBoxLayout(list);
    // The count line, with its cutoff time, appears only when the result has a count; the charge
    // below is shown regardless.
    if (const std::optional<AnalysisFigure> count = result.actionCount()) {
        column->addWidget(new QLabel(featureMessage(texts, QStringLiteral("共 {p0} 条 · 截至 {p1}"),
                                                    {analysisArgument(*count),
                                                     MessageArgument(analysisTime(texts, result.inputCutoffAt()))})));
    }
    auto* charge = new QLabel(featureMessage(texts, QStringLiteral("本次扣费 {p0} 点"), {analysisArgument(result.chargedAmount())}));
    charge->setObjectName(QStringLiteral("analysis-charge"));
    column->addWidget(charge);
    // A missing output is shown as empty text, and hasOutput keeps the two cases apart. Copying
    // needs some text, while sharing needs only an output to be present.
    const QString output = result.output().value_or(QString());
    const bool hasOutput = result.output().has_value();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* copy = new AppCopyButton(output, true);
    copy->setObjectName(QStringLiteral("analysis-copy"));
    copy->setEnabled(!output.isEmpty());
    buttons->addWidget(copy);
    if (const std::optional<QString> shareTitle = shareTitleSource(result)) {
        auto* share = new QToolButton;
        share->setObjectName(QStringLiteral("analysis-share"));
        share->setToolTip(appFeatureText(this, QStringLiteral("分享")));
        share->setIcon(verdaneGlyphIcon(messageIcons::share, AppTheme::of(this)->scheme.onSurface, 20));
        share->setEnabled(hasOutput);
        // Time, title and output are copied into the click handler, so it shares the result its
        // button was built for.
        const QString time = analysisTime(texts, result.inputCutoffAt());
        const QString title = appFeatureText(this, *shareTitle);
        connect(share, &QToolButton::clicked, this, [this, title, output, time] {
            tasks_.start(pushAppPage(this, [this, title, output, time]() -> QWidget* {
                // The provider is read when the page is built, not when the button is made.
                return (*container_.read(analysisSharePageProvider))(container_, title, output, time);
            }));
        });
        buttons->addWidget(share);
    }
    column->addLayout(buttons);
    // The notice about generated text appears only when there is text for it to refer to.
    if (!output.isEmpty()) {
        column->addWidget(new AiGeneratedNotice({.text = output}, {}));
    }
    auto* markdown = new AppDocumentMarkdown(output, false);
    markdown->setObjectName(QStringLiteral("analysis-output"));
    column->addWidget(markdown);
    column->addStretch();
    // The holder is set only after its layout is filled, as QScrollArea expects; from then on the
    // scroll area owns it.
    scroll->setWidget(holder);
    content_->addWidget(scroll);
}

// Splits a millisecond offset into hours and two-digit minutes, dropping any seconds. For 32700000
// the hours are 9; the whole minutes are 545, which leaves 5 and gives "05", so the page shows
// 9:05. Adding 60 before the second remainder keeps the minutes within 0 to 59.
std::pair<QString, QString> AnalysisPreferencePage::offsetParts(qint64 offsetMs) {
    const qint64 hours = offsetMs / 3600000;
    const qint64 minutes = ((offsetMs / 60000) % 60 + 60) % 60;
    return {QString::number(hours), QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))};
}

AnalysisPreferencePage::AnalysisPreferencePage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("analysis-preference-page"));
    // As in the result view, the subscription has an empty callback and the controller's own
    // listener triggers render.
    subscription_ = container.listen(analysisPreferenceControllerProvider, [] {});
    controller_ = container.read(analysisPreferenceControllerProvider);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(analysisTitleBar(this, appFeatureText(this, QStringLiteral("自动zavoDaily"))));
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    auto* frame = new QWidget;
    frame->setMaximumWidth(760);
    // Top alignment keeps the settings at the upper edge instead of stretching the frame over the
    // page height.
    centre->addWidget(frame, 0, Qt::AlignTop);
    content_ = new QVBoxLayout(frame);
    page->addWidget(holder, 1);
    content_->addWidget(new QuietReadPlaceholder, 0, Qt::AlignCenter);
    controller_->listen(this, [this](const AnalysisPreferenceState&) { render(); });
    tasks_.start(read());
}

// The local shared_ptr keeps the controller alive until the read ends, even if the page and its
// controller_ go first.
QCoro::Task<> AnalysisPreferencePage::read() {
    const std::shared_ptr<AnalysisPreferenceController> controller = controller_;
    auto reading = controller->read();
    co_await std::move(reading);
}

// Holds the controller in the same way. The outcome is not returned: it shows up in the
// controller's state as a new preference or a saveError.
QCoro::Task<> AnalysisPreferencePage::save(bool enabled) {
    const std::shared_ptr<AnalysisPreferenceController> controller = controller_;
    auto saving = controller->save(enabled);
    co_await std::move(saving);
}

// Only a failure in `failure` replaces the whole page. A failed save is kept in saveError, and
// show puts it under the switch.
void AnalysisPreferencePage::render() {
    const AnalysisPreferenceState& state = controller_->state();
    if (state.failure) {
        analysisClear(content_);
        auto* line = new QLabel(featureError(AppLocalizations::of(this), state.failure));
        line->setObjectName(QStringLiteral("analysis-preference-error"));
        line->setWordWrap(true);
        content_->addWidget(line, 0, Qt::AlignCenter);
    } else if (state.preference) {
        show(*state.preference);
    }
}

void AnalysisPreferencePage::show(const AnalysisPreference& preference) {
    analysisClear(content_);
    const AppLocalizations texts = AppLocalizations::of(this);
    auto* toggle = new QCheckBox(appFeatureText(this, QStringLiteral("允许自动生成")));
    toggle->setObjectName(QStringLiteral("analysis-preference-switch"));
    // The box follows the preference in the state, not the last click, so a rebuild after a failed
    // save shows what the controller still holds.
    toggle->setChecked(preference.enabled());
    // Disabled while a save runs, so a second click cannot start another one alongside it.
    toggle->setEnabled(!controller_->state().saving);
    // clicked reports the user's action only; setChecked does not emit it, so filling in the box
    // never starts a save.
    connect(toggle, &QCheckBox::clicked, this, [this](bool on) { tasks_.start(save(on)); });
    content_->addWidget(toggle);
    if (const std::optional<QString>& saveError = controller_->state().saveError) {
        auto* error = new QLabel(featureError(texts, *saveError));
        error->setObjectName(QStringLiteral("analysis-preference-save-error"));
        error->setWordWrap(true);
        content_->addWidget(error);
    }
    // Returns the label so that a caller can give it an object name, as the offset line does.
    const auto note = [&](const QString& text) {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        content_->addWidget(label);
        return label;
    };
    // The server-side switch is separate from the user's own: this line tells which state it is
    // in, whatever the box shows.
    note(appFeatureText(this, preference.administratorEnabled()
                                  ? QStringLiteral("服务端自动分析已启用，符合会员免费资格时生成。")
                                  : QStringLiteral("服务端暂未开启自动分析，可手动使用 Daily。")));
    // Without an offset the line on the daily time is left out. The text names the UTC+8 zone
    // itself, and the offset is shown without conversion to local time.
    if (const std::optional<qint64> offset = preference.generationOffsetMs()) {
        const auto [hours, minutes] = offsetParts(*offset);
        note(featureMessage(texts, QStringLiteral("每天 {p0}:{p1}（东八区）检查生成"), {MessageArgument(hours), MessageArgument(minutes)}))
            ->setObjectName(QStringLiteral("analysis-preference-offset"));
    }
    note(appFeatureText(this, QStringLiteral("自动分析只使用会员每日免费资格，已手动使用后会跳过，不自动扣点数。关闭后，已经开始的分析仍可能完成；重新开启不补做已跳过日期。")));
    note(appFeatureText(this, QStringLiteral("生成结果进入站内通知。后续新增或离线补传不会改写既有结果。")));
    // Takes up the spare height so the lines stay together at the top; analysisClear removes it
    // with the rest on the next rebuild.
    content_->addStretch();
}

}  // namespace verdane
