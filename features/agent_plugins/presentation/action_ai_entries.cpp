/*
 * Builds the analysis card of an action and runs the AI assist that drafts a new one. The assist
 * is a chain of gates: the stored consent or a fresh question, then the access checks, then the
 * draft request. A refused gate returns an empty outcome, with neither draft nor error, while a
 * failure returns an error text. The dialog can be closed during a wait, so it is held by a
 * QPointer and what is needed later is copied beforehand. The container is held by reference and
 * must outlive the card and the running assist.
 */
#include "features/agent_plugins/presentation/action_ai_entries.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/icons/verdane_icons.h"
#include "core/localization/app_inline_text.h"
#include "core/messages/feature_error.h"
#include "core/platform/container_tasks.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "features/agent_center/presentation/ai_access_checks.h"
#include "features/agent_center/presentation/widgets/agent_requirement_chips.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/agent_plugins/application/scenario_agent_providers.h"
#include "features/agent_plugins/domain/ai_draft_consent.h"
#include "features/agent_plugins/presentation/single_action_analysis_dialog.h"
#include "features/auth/application/auth_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {
namespace {

// The agent line of the analysis card, following the agent's entry.
class AnalysisAgentLine : public QWidget {
public:
    AnalysisAgentLine(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        // The rebuild waits for the next event loop turn, so it runs after the provider has
        // finished its notification. With this as the timer's context, a line destroyed in between
        // is not rendered.
        subscription_ = container_.listen(aiAgentProvider(QStringLiteral("single-action-analysis")),
                                          [this] { QTimer::singleShot(0, this, [this] { render(); }); });
        render();
    }

private:
    void render() {
        // takeAt only detaches the layout item, and deleting the item does not delete its widget,
        // so both are deleted; otherwise the old labels would stay on the line as children.
        while (QLayoutItem* item = column_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const AsyncValue<AiAgent>& value = container_.read(aiAgentProvider(QStringLiteral("single-action-analysis")))->state();
        // A reload that still has a value keeps showing the chips instead of the loading text.
        // Once loading has ended in an error, neither branch applies and the line stays empty.
        if (value.isLoading() && !value.hasValue()) {
            column_->addWidget(agentLabel(appInlineText(this, "加载中...", "載入中...", "Loading..."), AppTextStyle::bodySmall, this, true));
        } else if (const AiAgent* agent = value.valueOrNull(); agent && !value.hasError()) {
            column_->addWidget(new AgentRequirementChips(
                agent->requiredVipLevel, {aiPriceSummary(AppLocalizations::of(this), agent->billingPolicy)}, this));
        }
    }
    ProviderContainer& container_;
    QVBoxLayout* column_;
    ProviderSubscription subscription_;
};

// Shows the consent question and waits for an answer; true comes only from the agree button, and a
// dialog closed without an answer counts as a refusal.
QCoro::Task<bool> askDraftConsent(QWidget* dialog) {
    const AppLocalizations texts = AppLocalizations::of(dialog);
    auto asking = showAppAnchoredDialog(dialog, [texts] {
        const QString body =
            texts.pick(QStringLiteral("此功能会将您输入的行为内容及相关上下文发送至我们的服务器，并由 DeepSeek 官方开放平台或阿里云百炼 API 进行分析，用于智能补全标题、描述、种子和评级等信息。发生允许的服务故障切换时，同一输入和上下文可能先后交由两家处理。\n\n为支持断网恢复、避免重复调用、展示生成结果、额度结算和故障排查，输入内容、请求标识和生成结果可能保存在设备本地及服务端。请勿提交与本功能无关的敏感个人信息。\n\n是否同意并继续使用此功能？"),
                       QStringLiteral("此功能會將您輸入的行為內容及相關上下文發送至我們的伺服器，並由 DeepSeek 官方開放平台或阿里雲百煉 API 進行分析，用於智能補全標題、描述、種子和評級等資訊。發生允許的服務故障切換時，同一輸入和上下文可能先後交由兩家處理。\n\n為支援斷網恢復、避免重複調用、展示生成結果、額度結算和故障排查，輸入內容、請求識別碼和生成結果可能保存在設備本地及服務端。請勿提交與本功能無關的敏感個人資訊。\n\n是否同意並繼續使用此功能？"),
                       QStringLiteral("This feature sends your action content and relevant context to our server for analysis by the DeepSeek Open Platform or Alibaba Cloud Model Studio API to auto-fill the title, description, seeds, rank, and related fields. An allowed failover may send the same input and context to both providers in succession.\n\nTo recover interrupted requests, prevent duplicate calls, display generated results, settle quotas, and troubleshoot failures, your input, request identifier, and generated result may be stored locally and on our servers. Do not submit sensitive personal information unrelated to this feature.\n\nDo you agree and want to continue?"));
        auto* text = new QLabel(body);
        text->setWordWrap(true);
        auto* decline = new QPushButton(texts.pick(QStringLiteral("不同意"), QStringLiteral("不同意"), QStringLiteral("Decline")));
        auto* agree = new QPushButton(texts.pick(QStringLiteral("同意并使用"), QStringLiteral("同意並使用"), QStringLiteral("Agree and use")));
        agree->setObjectName(QStringLiteral("ai-draft-consent-agree"));
        decline->setObjectName(QStringLiteral("ai-draft-consent-decline"));
        auto* dialog = new AppAdaptiveAlertDialog(
            {.title = texts.pick(QStringLiteral("AI 辅助填写"), QStringLiteral("AI 輔助填寫"), QStringLiteral("AI Assist")),
             .content = text,
             .actions = {decline, agree},
             .maxWidth = 560,
             .scrollable = true});
        dialog->setObjectName(QStringLiteral("ai-draft-consent-dialog"));
        QObject::connect(decline, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, false); });
        QObject::connect(agree, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, true); });
        return dialog;
    });
    const std::optional<QVariant> answer = co_await std::move(asking);
    co_return answer && answer->toBool();
}

// A failure other than the app's own happened inside the assist: it says so, with
// the error's text unless that is an HTTP status, which means nothing to the user.
std::optional<QString> actionAiAssistOwnText(const AppLocalizations& texts, const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is tested. Returning nothing for an app
    // exception leaves its wording to featureError.
    try {
        std::rethrow_exception(error);
    } catch (const AppException&) {
        return std::nullopt;
    } catch (...) {
    }
    const QString prefix =
        texts.pick(QStringLiteral("AI 辅助填写失败: "), QStringLiteral("AI 輔助填寫失敗: "), QStringLiteral("AI assist failed: "));
    const QString fallback = texts.pick(QStringLiteral("服务器错误，请稍后重试"), QStringLiteral("伺服器錯誤，請稍後重試"),
                                        QStringLiteral("Server error, please try again later"));
    QString text = errorText(error).trimmed();
    // Each lead is cut once, in this order: "Exception: Error: timeout" becomes "timeout", but
    // "Error: Exception: timeout" keeps "Exception: timeout".
    for (const char* lead : {"Exception:", "Error:"}) {
        if (text.startsWith(QLatin1String(lead))) {
            text = text.mid(int(qstrlen(lead))).trimmed();
        }
    }
    // An empty text falls back too, as the prefix alone would end in a bare colon. The matching is
    // case-sensitive.
    if (text.isEmpty() || text.contains(QStringLiteral("HttpException")) || text.contains(QStringLiteral("status code"))) {
        return prefix + fallback;
    }
    return prefix + text;
}

}  // namespace

QString actionAiAssistErrorText(const AppLocalizations& texts, std::exception_ptr error) {
    return featureError(texts, error, actionAiAssistOwnText);
}

// Wraps the glyphs, the title and the live agent line in one tappable card. The agent is not
// awaited here, so the card is there at once and its line fills in later.
QWidget* actionAnalysisEntry(ProviderContainer& container, const domain::ActionEntity& action, QWidget* parent) {
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(agentGlyphLabel(agentGlyph::chatBubble, 28, content, scheme.tertiary), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    auto* title = agentLabel(appInlineText(parent, "vudo家", "vada家", "Rejoicing Companion"), AppTextStyle::titleSmall, content);
    setAppLabelColor(title, scheme.tertiary);
    column->addWidget(title);
    column->addWidget(new AnalysisAgentLine(container, content));
    row->addLayout(column, 1);
    row->addWidget(agentGlyphLabel(0xE5C8, 20, content, scheme.tertiary), 0, Qt::AlignVCenter);
    // The caller's reference may be gone by the time of the tap, so the card keeps its own copy of
    // the action.
    const domain::ActionEntity shown = action;
    QWidget* card = agentTappableCard(
        content,
        [&container, shown, content] {
            // The task is started on the container rather than the card, so it may outlast the
            // card; showSingleActionAnalysis watches content and opens nothing once it is
            // destroyed.
            container.read(containerTasksProvider)->start(showSingleActionAnalysis(content, container, shown));
        },
        parent);
    card->setObjectName(QStringLiteral("action-detail-ai-analysis"));
    return card;
}

QCoro::Task<ActionAiAssistOutcome> runActionAiAssist(QWidget* dialog, ProviderContainer& container, QString content) {
    const QPointer<QWidget> alive(dialog);
    // Taken before the first wait, because afterwards the dialog may be gone and its language
    // could no longer be looked up.
    const AppLocalizations texts = AppLocalizations::of(dialog);
    const QString notStored = texts.pick(QStringLiteral("无法保存您的隐私选择，AI 辅助填写尚未启动，请重试。"),
                                         QStringLiteral("無法儲存您的隱私選擇，AI 輔助填寫尚未啟動，請重試。"),
                                         QStringLiteral("Your privacy choice could not be saved, so AI assist was not started. Please try again."));
    const std::shared_ptr<StorageService> storage = container.read(storageServiceProvider);
    // The key is fixed before the waits, so the answer is stored for the account it was read for
    // even if the user changes while the question is open.
    const QString key = aiDraftConsentStorageKey(*container.read(currentUserIdProvider));
    bool consent = false;
    try {
        auto reading = storage->get<bool>(key);
        // No stored value counts as not agreed. A failed read ends the assist with the error
        // instead of asking again.
        consent = (co_await std::move(reading)).value_or(false);
    } catch (...) {
        co_return ActionAiAssistOutcome{.error = notStored};
    }
    if (!consent) {
        if (!alive) {
            co_return ActionAiAssistOutcome{};
        }
        auto asking = askDraftConsent(alive);
        // Declining is not an error, so the outcome stays empty.
        if (!co_await std::move(asking)) {
            co_return ActionAiAssistOutcome{};
        }
        // The consent has to be stored before anything is drafted; if the write fails, the assist
        // stops and no draft is requested.
        try {
            auto storing = storage->set(key, true);
            co_await std::move(storing);
        } catch (...) {
            co_return ActionAiAssistOutcome{.error = notStored};
        }
    }
    // Reading or writing the consent may have outlasted the dialog, which the access checks need
    // as their context.
    if (!alive) {
        co_return ActionAiAssistOutcome{};
    }
    auto preparing = prepareScenarioAgentUse(alive, container, QStringLiteral("action-record-draft"));
    const std::optional<AiAgent> agent = co_await std::move(preparing);
    // The checks can wait as well, so the dialog is looked at once more before the request goes
    // out.
    if (!agent || !alive) {
        co_return ActionAiAssistOutcome{};
    }
    ActionAiAssistOutcome outcome;
    try {
        auto drafting = requestActionDraft(container, content);
        const ActionDraftResponse draft = co_await std::move(drafting);
        outcome.draft = ActionAiDraft{.title = draft.title,
                                      .description = draft.description.value_or(QString()),
                                      .type = draft.type,
                                      .actionRank = draft.actionRank,
                                      .seedIds = draft.seedIds,
                                      .customSeedIds = draft.customSeedIds,
                                      .goalIds = draft.goalIds,
                                      .seedPartner = draft.seedPartner.value_or(QString()),
                                      .warning = draft.warning.value_or(QString())};
    } catch (...) {
        // Uses the copied texts, so the message can be built even when the dialog was closed
        // during the request.
        outcome.error = actionAiAssistErrorText(texts, std::current_exception());
    }
    // Reached after a draft and after a failed request alike, so the billing overview and the
    // profile are refreshed either way.
    container.invalidate(aiBillingOverviewProvider);
    startAiProfileReload(container);
    co_return outcome;
}

}  // namespace verdane
