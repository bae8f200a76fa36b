#pragma once
// The state of one agent chat page and every step of its chat turns: opening
// (with a journalled request restored and settled), loading and paging the
// conversation, sending a turn (checks, quote or points preflight, journal
// entry, stream), applying stream events, recovery of an unconfirmed request
// by its id, invocation polling, resets, account changes and following the
// end of the list. The page feeds it input, scroll distances and lifecycle
// through its operations and shows what it asks for through AgentChatView.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/agent_center/application/chat_ui_message.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"
#include "features/agent_center/domain/entities/pending_ai_requests.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AiEventStream;
class AiPendingRequestStore;
struct AiStreamEvent;

struct AgentChatParameters {
    QString agentCode;
    std::optional<QString> conversationId;
    bool embedded = false;
    bool fromInspirationAssistant = false;
    qint64 workspaceRefreshCount = 0;
    std::optional<QString> inspirationId;
    std::optional<QString> sourceContent;
};

// What the page shows and answers for the state. Every member may be left
// empty; the state then does without it.
struct AgentChatView {
    // The input box.
    std::function<ChatInputValue()> inputValue;
    std::function<void(const ChatInputValue&)> setInputValue;
    std::function<void()> dismissKeyboard;
    // An error snack bar on the theme's error colour, in the current language.
    std::function<void(std::exception_ptr)> showError;
    // After the next frame: jump to the end when `force` or the list follows its end.
    std::function<void(bool force)> scrollToBottom;
    std::function<void(const QString& location)> replaceRoute;
    // The insufficient-membership dialog.
    std::function<void(qint64 current, qint64 required)> showMembershipDialog;
    // The points preflight of an ordinary agent; answers whether the call may go ahead.
    std::function<QCoro::Task<bool>(const AiAgent&, qint64 level, bool conversationStart)> ensureBalance;
    // The course views' texts and quote confirmation.
    std::function<QString(const AiAgent&)> courseChatAccessText;
    std::function<QCoro::Task<bool>(const AiAgent&, const CourseChatQuote&)> confirmCourseChatQuote;
};

struct AgentChatState {
    QList<ChatUiMessage> messages;
    std::optional<QString> conversationId;
    std::optional<AiConversationSummary> conversation;
    bool hasMoreMessages = false;
    std::optional<qint64> nextBeforeSequence;
    bool loading = false;
    bool loadingOlder = false;
    std::exception_ptr loadError;
    bool mutating = false;
    bool autoFollow = true;
    bool autoReadNextReply = false;
    QSet<QString> autoReadMessageIds;
    QList<AiContextReference> selectedSources;
    std::optional<bool> detailsPanelVisible;
    qint64 sessionEpoch = 0;
    QString sessionUserId;
    std::optional<QString> invocationId;
    bool sending = false;
    bool quoting = false;
    bool quoteLoading = false;
    bool checkingBalance = false;
    std::optional<QString> pendingRequestId;
    std::optional<QString> pendingMessage;
    std::optional<ChatInputValue> pendingInputValue;
    std::optional<QString> pendingAssistantId;
    std::optional<PendingAiChatRequest> pendingRequest;
    std::optional<QString> retryRequestId;
    std::optional<QString> retryMessage;
    bool reusingRequestId = false;
};

// Whether a stream failure with no invocation behind it counts as a definite
// refusal: the three start-refusal codes on a first attempt, or a course
// code that refused the request before it ran.
bool definiteIfMissingFor(std::exception_ptr failure, bool reusingRequestId, bool courseAgent);

// The most USER turns reached while the whole conversation is loaded.
bool hasReachedConversationLimit(const AiAgent& agent, const QList<ChatUiMessage>& messages, bool hasMoreMessages);

class AgentChatPageState : public StateNotifier<AgentChatState> {
public:
    static constexpr std::chrono::milliseconds kPollInterval{2000};
    static constexpr std::chrono::milliseconds kLookupPause{450};
    static constexpr std::chrono::milliseconds kReloadPause{180};

    AgentChatPageState(ProviderContainer& container, AgentChatParameters parameters, AgentChatView view,
                       std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~AgentChatPageState() override;
    void dispose() override;

    const AgentChatParameters& parameters() const { return parameters_; }
    // The page's agent: the current value of aiAgentProvider for its code, or nothing while loading.
    std::optional<AiAgent> agent() const;

    // Opening; the page schedules it after its first build.
    QCoro::Task<> initialize();
    // New parameters: a reset and a new opening when the agent or conversation changed,
    // a workspace refresh when only the refresh count did.
    void updateParameters(AgentChatParameters parameters);
    void resetConversation(std::optional<QString> conversationId);
    QCoro::Task<> loadConversation(std::optional<qint64> expectedEpoch = std::nullopt, bool older = false);
    QCoro::Task<> refreshFromWorkspace();
    QCoro::Task<bool> runConversationMutation(std::function<QCoro::Task<>()> action, QString conversationId,
                                              qint64 epoch, bool reload = false);
    QCoro::Task<> sendMessage();
    // The conversation of a new conversation's first turn ("new conversation" of the menu).
    void setSelectedSources(QList<AiContextReference> sources);
    void setDetailsPanelVisible(std::optional<bool> visible);

    // Scrolling: the user scrolled towards older messages (or not), with the
    // extent left below the viewport; any offset change with its distance to the end.
    void handleUserScroll(bool towardsOlder, double extentBelow);
    void updateAutoFollowPreference(double distanceToEnd);
    void windowMetricsChanged(bool inputHasFocus);
    void appResumed();

    bool isCurrentSession(qint64 epoch) const;
    bool isCurrentConversation(qint64 epoch, const QString& conversationId) const;

private:
    void scrollToBottom(bool force = false);
    void showError(std::exception_ptr error) const;
    void invalidateAiData();
    void refreshAgent();
    void userChanged();
    std::shared_ptr<AiPendingRequestStore> currentJournal() const;
    std::shared_ptr<AiPendingRequestStore> journalOrCurrent() const;
    void storeWithoutWaiting(const PendingAiChatRequest& request, qint64 epoch,
                             std::shared_ptr<AiPendingRequestStore> journal);
    QString localized(const QString& simplified, const QString& traditional, const QString& english) const;

    void applyStreamEvent(const AiStreamEvent& event, qint64 epoch, std::shared_ptr<AiPendingRequestStore> journal);
    // The events one chunk of the answer brought, in order; a run of answer
    // text is one state change.
    void applyStreamEvents(const QList<AiStreamEvent>& events, qint64 epoch,
                           std::shared_ptr<AiPendingRequestStore> journal);
    QCoro::Task<> completeSuccessfulRequest(qint64 epoch, std::shared_ptr<AiPendingRequestStore> journal);
    QCoro::Task<> recoverUncertainRequest(std::exception_ptr error, qint64 epoch,
                                          std::shared_ptr<AiPendingRequestStore> journal, bool definiteIfMissing);
    void applyInvocation(const AiInvocation& invocation, qint64 epoch, std::shared_ptr<AiPendingRequestStore> journal);
    QCoro::Task<> finishRecoveredSuccess(qint64 epoch, std::shared_ptr<AiPendingRequestStore> journal);
    void discardPendingTurn(bool preserveForRetry = false);
    QCoro::Task<> removePendingRequest(QString requestId, std::shared_ptr<AiPendingRequestStore> journal);
    void startInvocationPolling(const QString& invocationId, qint64 epoch);
    QCoro::Task<> pollInvocation(qint64 epoch, QString invocationId);
    void cancelPolling();
    QCoro::Task<> runStream(std::shared_ptr<AiEventStream> stream, qint64 epoch,
                            std::shared_ptr<AiPendingRequestStore> journal, bool courseAgent, QString requestId);

    ProviderContainer& container_;
    AgentChatParameters parameters_;
    AgentChatView view_;
    std::shared_ptr<OneShotTimers> timers_;
    std::shared_ptr<AiPendingRequestStore> pendingStore_;
    std::shared_ptr<AiEventStream> streamIterator_;
    std::unique_ptr<RepeatingTimer> pollTimer_;
    std::optional<qint64> pollingEpoch_;
    std::vector<ProviderSubscription> subscriptions_;
    bool mountedPage_ = true;
    OwnedTasks tasks_;
};

}  // namespace verdane
