/*
 * Holds one agent chat page's state and guards it against work that finishes late. A reset raises
 * sessionEpoch, and coroutines that captured the earlier number compare it after suspending,
 * before they touch the state. initialize() looks in the journal first: a stored request is put
 * back as a pending turn and handed to recovery, otherwise the conversation is loaded from the
 * service. loadConversation() merges what it reads with turns still pending and starts polling
 * when a generation is running. Disposal and reset both stop the poll timer and cancel the stream.
 */
#include "features/agent_center/application/agent_chat_page_state.h"

#include "core/di/guard.h"
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/localization/locale_providers.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/topic_texts.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"
#include "features/auth/application/auth_providers.h"

#include <QUuid>

namespace verdane {
namespace {

// The request id is part of both temporary ids, so discarding a turn can find its two bubbles by
// searching for it. Request abc gives pending-user-abc and pending-assistant-abc.
QString pendingUserId(const QString& requestId) { return QStringLiteral("pending-user-") + requestId; }
QString pendingAssistantId(const QString& requestId) { return QStringLiteral("pending-assistant-") + requestId; }

AppLocalizations chatPageTexts(ProviderContainer& container) {
    try {
        return lookupAppLocalizations(container.read(localeProvider)->state());
    } catch (const std::exception&) {
        // English is the fallback when the locale can't be read or resolved, so that building an
        // error message does not itself fail for that reason.
        return lookupAppLocalizations(AppLocale{QStringLiteral("en"), QString(), QString()});
    }
}

}  // namespace

// Rethrowing is how the type inside the exception_ptr is examined. AI_INSUFFICIENT_BALANCE on a
// fresh request id gives true. On a reused id the start refusals no longer count, because an
// earlier attempt under that id may have run, and only the course check can still give true. Any
// other exception type, such as a network error, gives false.
bool definiteIfMissingFor(std::exception_ptr failure, bool reusingRequestId, bool courseAgent) {
    try {
        std::rethrow_exception(failure);
    } catch (const AiStreamException& refusal) {
        static const QStringList startRefusals{QStringLiteral("AI_CHAT_INPUT_TOO_LONG"),
                                               QStringLiteral("AI_INSUFFICIENT_BALANCE"),
                                               QStringLiteral("CHAT_START_REJECTED")};
        if (!reusingRequestId && refusal.code() && startRefusals.contains(*refusal.code())) {
            return true;
        }
        return courseAgent && courseChatDefinitelyRejected(refusal.code());
    } catch (...) {
        return false;
    }
}

// Older messages that are not loaded would make the count too low, so hasMoreMessages gives false
// instead of a guess. With a limit of 20 rounds, 19 USER turns give false and 20 give true. A
// pending user bubble counts as well, since its role is also USER.
bool hasReachedConversationLimit(const AiAgent& agent, const QList<ChatUiMessage>& messages, bool hasMoreMessages) {
    if (!agent.maxConversationRounds || hasMoreMessages) {
        return false;
    }
    const qint64 turns = std::count_if(messages.begin(), messages.end(),
                                       [](const ChatUiMessage& m) { return m.role == QLatin1String("USER"); });
    return turns >= *agent.maxConversationRounds;
}

AgentChatPageState::AgentChatPageState(ProviderContainer& container, AgentChatParameters parameters,
                                       AgentChatView view, std::shared_ptr<OneShotTimers> timers)
    : StateNotifier(AgentChatState{}),
      container_(container),
      parameters_(std::move(parameters)),
      view_(std::move(view)),
      timers_(std::move(timers)) {
    // The user and conversation are set before the listeners are added, so userChanged() has a
    // user to compare with from its first call.
    update([this](AgentChatState& s) {
        s.sessionUserId = *container_.read(currentUserIdProvider);
        s.conversationId = parameters_.conversationId;
    });
    subscriptions_.push_back(container_.listen(currentUserIdProvider, [this] { userChanged(); }));
    // The listener only signals a change, because agent() reads the provider's current value on
    // each call and nothing is cached here.
    subscriptions_.push_back(
        container_.listen(aiAgentProvider(parameters_.agentCode), [this] { Q_EMIT stateChanged(); }));
}

AgentChatPageState::~AgentChatPageState() { dispose(); }

void AgentChatPageState::dispose() {
    if (!mountedPage_) {
        return;
    }
    // Cleared before the steps below, so isCurrentSession() is already false for whatever
    // cancelling the stream may wake up. It also makes the destructor's call after an explicit
    // dispose() do nothing.
    mountedPage_ = false;
    cancelPolling();
    // The member is emptied before cancel(), so code reached from there no longer finds this
    // stream as the current one.
    if (auto stream = std::exchange(streamIterator_, nullptr)) {
        stream->cancel();
    }
    subscriptions_.clear();
    StateNotifier::dispose();
}

std::optional<AiAgent> AgentChatPageState::agent() const {
    const AsyncValue<AiAgent>& value = container_.read(aiAgentProvider(parameters_.agentCode))->state();
    const AiAgent* agent = value.valueOrNull();
    // The agent is returned as a copy, so a caller can keep it across a co_await while the
    // provider's value is replaced.
    return agent ? std::optional(*agent) : std::nullopt;
}

// The gate that late results pass before they are applied. A load started at epoch 4 is dropped
// once a reset has made it 5. The user comparison covers the moment when the account provider has
// changed but userChanged() has not yet run.
bool AgentChatPageState::isCurrentSession(qint64 epoch) const {
    return mountedPage_ && epoch == state().sessionEpoch &&
           *container_.read(currentUserIdProvider) == state().sessionUserId;
}

// The epoch alone is not enough here: stream events and invocations can set conversationId within
// one session without raising it.
bool AgentChatPageState::isCurrentConversation(qint64 epoch, const QString& conversationId) const {
    return isCurrentSession(epoch) && state().conversationId == conversationId;
}

QString AgentChatPageState::localized(const QString& simplified, const QString& traditional,
                                      const QString& english) const {
    return chatPageTexts(container_).pick(simplified, traditional, english);
}

void AgentChatPageState::showError(std::exception_ptr error) const {
    if (mountedPage_ && view_.showError) {
        view_.showError(std::move(error));
    }
}

// With force, following is switched back on first. Without it the list moves only while autoFollow
// is set, so arriving text does not pull a reader away from older messages.
void AgentChatPageState::scrollToBottom(bool force) {
    if (force && !state().autoFollow) {
        update([](AgentChatState& s) { s.autoFollow = true; });
    }
    if ((force || state().autoFollow) && view_.scrollToBottom) {
        view_.scrollToBottom(force);
    }
}

// A move towards older messages stops following at once, however small it is. Moving the other way
// resumes it only at the end: an extent of 0.4 does, 12 does not.
void AgentChatPageState::handleUserScroll(bool towardsOlder, double extentBelow) {
    if (towardsOlder) {
        if (state().autoFollow) {
            update([](AgentChatState& s) { s.autoFollow = false; });
        }
    } else if (extentBelow <= 0.5 && !state().autoFollow) {
        update([](AgentChatState& s) { s.autoFollow = true; });
    }
}

// This can switch following on but not off. The distance also grows when text is added, and that
// is not the user leaving the end; only handleUserScroll() stops the following.
void AgentChatPageState::updateAutoFollowPreference(double distanceToEnd) {
    if (distanceToEnd <= 0.5 && !state().autoFollow) {
        update([](AgentChatState& s) { s.autoFollow = true; });
    }
}

void AgentChatPageState::windowMetricsChanged(bool inputHasFocus) {
    if (inputHasFocus) {
        scrollToBottom();
    }
}

void AgentChatPageState::appResumed() {
    aiAgentProvider.invalidateAll(container_);
    container_.invalidate(aiAgentsProvider);
}

void AgentChatPageState::setSelectedSources(QList<AiContextReference> sources) {
    update([&sources](AgentChatState& s) { s.selectedSources = std::move(sources); });
}

void AgentChatPageState::setDetailsPanelVisible(std::optional<bool> visible) {
    update([visible](AgentChatState& s) { s.detailsPanelVisible = visible; });
}

void AgentChatPageState::refreshAgent() { container_.invalidate(aiAgentProvider(parameters_.agentCode)); }

// Run when a turn has succeeded or failed, since agents, points and conversation lists read before
// it may now be out of date.
void AgentChatPageState::invalidateAiData() {
    container_.invalidate(courseChatAgentsProvider);
    refreshAgent();
    container_.invalidate(aiBillingOverviewProvider);
    aiConversationsProvider.invalidateAll(container_);
    inspirationConversationsProvider.invalidateAll(container_);
    startAiProfileReload(container_);
}

std::shared_ptr<AiPendingRequestStore> AgentChatPageState::currentJournal() const {
    return container_.read(aiPendingRequestStoreProvider);
}

// Prefers the store captured when the turn was opened or sent, so clean-up reaches the journal
// that holds the entry even if the provider now hands out another.
std::shared_ptr<AiPendingRequestStore> AgentChatPageState::journalOrCurrent() const {
    return pendingStore_ ? pendingStore_ : currentJournal();
}

void AgentChatPageState::userChanged() {
    const QString now = *container_.read(currentUserIdProvider);
    // Notifications that leave the id unchanged are ignored; without this test they would throw
    // away the open conversation.
    if (!mountedPage_ || now == state().sessionUserId) {
        return;
    }
    // The reset has to come before the new id is written, because resetConversation() carries the
    // old sessionUserId over. No conversation id is passed, so the next account does not inherit
    // the previous one's conversation.
    resetConversation(std::nullopt);
    if (view_.setInputValue) {
        view_.setInputValue({});
    }
    update([&now](AgentChatState& s) { s.sessionUserId = now; });
}

void AgentChatPageState::cancelPolling() {
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_.reset();
    }
}

// Starts a blank session. The user id and the details panel choice are kept and the epoch goes up
// by one; messages, pending fields, errors and flags return to their defaults. The journal entry
// is not removed, so a later initialize() can still find an unsettled request.
void AgentChatPageState::resetConversation(std::optional<QString> conversationId) {
    cancelPolling();
    if (auto stream = std::exchange(streamIterator_, nullptr)) {
        stream->cancel();
    }
    pollingEpoch_.reset();
    pendingStore_.reset();
    // Everything needed from the old state is read before setState() replaces it, as this
    // reference must not be used afterwards.
    const AgentChatState& old = state();
    AgentChatState next;
    next.sessionEpoch = old.sessionEpoch + 1;
    next.sessionUserId = old.sessionUserId;
    next.detailsPanelVisible = old.detailsPanelVisible;
    next.conversationId = std::move(conversationId);
    setState(std::move(next));
}

void AgentChatPageState::updateParameters(AgentChatParameters parameters) {
    // Both comparisons are made before parameters_ is overwritten. If the agent or conversation
    // changed, the new opening takes precedence and no separate workspace refresh runs.
    const bool changed =
        parameters.agentCode != parameters_.agentCode || parameters.conversationId != parameters_.conversationId;
    const bool refreshed = parameters.workspaceRefreshCount != parameters_.workspaceRefreshCount;
    if (parameters.agentCode != parameters_.agentCode) {
        subscriptions_.push_back(
            container_.listen(aiAgentProvider(parameters.agentCode), [this] { Q_EMIT stateChanged(); }));
    }
    parameters_ = std::move(parameters);
    if (changed) {
        resetConversation(parameters_.conversationId);
        tasks_.start(initialize());
    } else if (refreshed) {
        tasks_.start(refreshFromWorkspace());
    }
}

QCoro::Task<> AgentChatPageState::initialize() {
    const auto self = guardOf(this);
    const qint64 epoch = state().sessionEpoch;
    pendingStore_ = currentJournal();
    // A local copy is kept because a reset during the waits below clears pendingStore_.
    const std::shared_ptr<AiPendingRequestStore> journal = pendingStore_;
    std::exception_ptr failure;
    try {
        auto finding = journal->find(parameters_.agentCode, parameters_.conversationId);
        const std::optional<PendingAiChatRequest> entry = co_await std::move(finding);
        if (!self || !isCurrentSession(epoch)) {
            co_return;
        }
        if (entry) {
            const QString requestId = entry->requestId;
            // Rebuilds the pending fields that sendMessage() sets, so recovery and loading treat
            // this turn like one just sent. Setting sending blocks another message while the
            // outcome is open. The journal has the text but no input value, so
            // discardPendingTurn() builds one from pendingMessage if the text must go back.
            update([&entry, &requestId](AgentChatState& s) {
                s.pendingRequest = entry;
                s.selectedSources = entry->contextReferences.value_or(QList<AiContextReference>{});
                // The journal's id wins over the one in the parameters: a first turn starts
                // without a conversation and may have learned its id from the stream.
                if (entry->conversationId) {
                    s.conversationId = entry->conversationId;
                }
                s.invocationId = entry->invocationId;
                s.sending = true;
                s.pendingRequestId = requestId;
                s.pendingMessage = entry->message;
                s.pendingAssistantId = pendingAssistantId(requestId);
                s.messages.append(ChatUiMessage{pendingUserId(requestId), QStringLiteral("USER"), entry->message,
                                                false, entry->createdAt, true});
                s.messages.append(ChatUiMessage{pendingAssistantId(requestId), QStringLiteral("ASSISTANT"), QString(),
                                                false, entry->createdAt, true});
            });
            // Loading comes before recovery so that the earlier turns stand above the two pending
            // bubbles, which loadConversation() keeps while sending is set.
            if (state().conversationId) {
                auto loading = loadConversation(epoch);
                co_await std::move(loading);
            }
            if (!self || !isCurrentSession(epoch)) {
                co_return;
            }
            const auto restoring = std::make_exception_ptr(NetworkException(
                localized(QStringLiteral("正在恢复上次未确认的智能体请求"), QStringLiteral("正在還原上次未確認的智能體請求"),
                          QStringLiteral("Restoring the previous unconfirmed agent request"))));
            // The last argument is false because no refusal was seen for this request. If the
            // service doesn't know the id, the text is kept for a retry instead of the request
            // being written off.
            auto recovering = recoverUncertainRequest(restoring, epoch, journal, false);
            co_await std::move(recovering);
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure && isCurrentSession(epoch)) {
        update([&failure](AgentChatState& s) { s.loadError = failure; });
    }
    // Reached when the journal had no entry or a step above threw; trouble with the journal does
    // not keep the conversation from loading.
    if (state().conversationId && isCurrentSession(epoch)) {
        auto loading = loadConversation(epoch);
        co_await std::move(loading);
    }
}

QCoro::Task<> AgentChatPageState::loadConversation(std::optional<qint64> expectedEpoch, bool older) {
    const auto self = guardOf(this);
    const qint64 epoch = expectedEpoch.value_or(state().sessionEpoch);
    if (!isCurrentSession(epoch) || !state().conversationId) {
        co_return;
    }
    const QString conversationId = *state().conversationId;
    // Each direction is checked against its own flag, so an older page can be requested while the
    // newest one is still loading.
    if (older ? state().loadingOlder : state().loading) {
        co_return;
    }
    update([older](AgentChatState& s) {
        if (older) {
            s.loadingOlder = true;
        } else {
            s.loading = true;
            s.loadError = nullptr;
        }
    });
    std::exception_ptr failure;
    try {
        const std::shared_ptr<AiAgentApiService> api = container_.read(aiAgentApiServiceProvider);
        auto reading = api->getConversation(conversationId, older ? state().nextBeforeSequence : std::nullopt);
        const AiConversationDetail detail = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        // The conversation is compared as well as the epoch, because a stream event may have set
        // another id during the read.
        if (isCurrentSession(epoch) && state().conversationId == conversationId) {
            const AiConversationSummary& summary = detail.conversation;
            // A conversation that belongs to an inspiration but was opened without its id is not
            // shown here; the page is sent to the location the summary gives.
            if (!parameters_.inspirationId && summary.inspirationId) {
                if (view_.replaceRoute) {
                    view_.replaceRoute(summary.location());
                }
            } else {
                // Inside an inspiration, all three ids must match the parameters, and a missing
                // conversation id is compared as an empty string. The throw happens before any
                // turn reaches the state, so a mismatch leaves the messages as they were and ends
                // as a load failure.
                if (parameters_.inspirationId &&
                    (summary.inspirationId != parameters_.inspirationId || summary.agentCode != parameters_.agentCode ||
                     summary.conversationId != parameters_.conversationId.value_or(QString()))) {
                    throw FormatException(QStringLiteral("讨论归属无法核对"));
                }
                QList<ChatUiMessage> turns;
                for (const AiMessage& message : detail.messages) {
                    turns.append(ChatUiMessage::fromMessage(message));
                }
                update([&](AgentChatState& s) {
                    // completeSuccessfulRequest() sets autoReadNextReply and the next load of the
                    // newest page uses it up. The search runs from the end, so the latest
                    // assistant turn is marked under the id the service gave it. If a generation
                    // is in progress, nothing is marked but the flag is still cleared.
                    if (!older && s.autoReadNextReply) {
                        if (!summary.generationInProgress) {
                            for (auto it = turns.rbegin(); it != turns.rend(); ++it) {
                                if (it->role == QLatin1String("ASSISTANT")) {
                                    s.autoReadMessageIds.insert(it->id);
                                    break;
                                }
                            }
                        }
                        s.autoReadNextReply = false;
                    }
                    s.conversation = summary;
                    s.selectedSources = detail.contextReferences;
                    s.invocationId = detail.activeInvocationId;
                    s.hasMoreMessages = detail.hasMoreMessages;
                    s.nextBeforeSequence = detail.nextBeforeSequence;
                    // A pending request keeps sending set even when the service reports no
                    // generation, because its outcome is not settled yet.
                    s.sending = summary.generationInProgress || s.pendingRequestId.has_value();
                    if (older) {
                        QList<ChatUiMessage> merged;
                        for (const ChatUiMessage& turn : turns) {
                            // Ids already in the list are skipped so that overlapping pages do not
                            // show a turn twice. With m3 and m4 on screen and a page of m2 and m3,
                            // the result is m2, m3, m4.
                            if (std::none_of(s.messages.begin(), s.messages.end(),
                                             [&turn](const ChatUiMessage& m) { return m.id == turn.id; })) {
                                merged.append(turn);
                            }
                        }
                        s.messages = merged + s.messages;
                    } else {
                        QList<ChatUiMessage> pendingTurns;
                        // The newest page replaces the list, so bubbles still waiting are added
                        // again at its end. When nothing is being sent they are left out, which is
                        // how a finished turn's temporary bubbles give way to the stored ones.
                        if (s.sending) {
                            for (const ChatUiMessage& turn : s.messages) {
                                if (turn.pending) {
                                    pendingTurns.append(turn);
                                }
                            }
                        }
                        s.messages = turns + pendingTurns;
                    }
                });
                if (!older) {
                    scrollToBottom();
                }
                // Also picks up a generation that this page did not start, so its answer appears
                // once polling sees it end.
                if (summary.generationInProgress && detail.activeInvocationId) {
                    startInvocationPolling(*detail.activeInvocationId, epoch);
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A stale run must leave the flags below alone, because they now belong to the new session's
    // own load.
    if (!self || !isCurrentSession(epoch)) {
        co_return;
    }
    if (failure) {
        // A failed older page is only reported, as the list on screen is still good; a failed
        // newest page is kept in loadError.
        if (older) {
            showError(failure);
        } else {
            update([&failure](AgentChatState& s) { s.loadError = failure; });
        }
    }
    update([](AgentChatState& s) {
        s.loading = false;
        s.loadingOlder = false;
    });
}

QCoro::Task<> AgentChatPageState::refreshFromWorkspace() {
    const auto self = guardOf(this);
    container_.invalidate(aiAgentsProvider);
    refreshAgent();
    container_.invalidate(aiBillingOverviewProvider);
    aiConversationsProvider.invalidateAll(container_);
    inspirationConversationsProvider.invalidateAll(container_);
    if (self && state().conversationId) {
        auto loading = loadConversation();
        co_await std::move(loading);
    }
}

// Runs one change to a conversation at a time, with mutating as the lock. The result is true once
// the action has completed, even if the page was closed meanwhile, and false when it was turned
// away or threw. The action's exception is shown and not passed on.
QCoro::Task<bool> AgentChatPageState::runConversationMutation(std::function<QCoro::Task<>()> action,
                                                              QString conversationId, qint64 epoch, bool reload) {
    const auto self = guardOf(this);
    if (state().mutating || !isCurrentConversation(epoch, conversationId)) {
        co_return false;
    }
    update([](AgentChatState& s) { s.mutating = true; });
    bool succeeded = false;
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await std::move(running);
        if (!self || !mountedPage_) {
            co_return true;
        }
        aiConversationsProvider.invalidateAll(container_);
        inspirationConversationsProvider.invalidateAll(container_);
        if (reload && isCurrentConversation(epoch, conversationId)) {
            auto loading = loadConversation(epoch);
            co_await std::move(loading);
        }
        succeeded = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return succeeded;
    }
    if (isCurrentConversation(epoch, conversationId)) {
        if (failure) {
            showError(failure);
        }
        update([](AgentChatState& s) { s.mutating = false; });
    }
    co_return succeeded;
}

}  // namespace verdane
