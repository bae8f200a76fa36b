// The chat turn of AgentChatPageState: sending, streaming, recovery and polling.
#include "core/di/guard.h"
#include "core/error/app_exceptions.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/locale_providers.h"
#include "core/localization/topic_texts.h"
#include "core/platform/settled.h"
#include "core/utils/timer_wait.h"
#include "features/agent_center/application/agent_chat_page_state.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_profile_hooks.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"

#include <QUuid>

namespace verdane {
namespace {

// The prefixes equal those in agent_chat_page_state.cpp, so a turn restored from the journal and
// one just sent have the same ids for the same request.
QString turnUserId(const QString& requestId) { return QStringLiteral("pending-user-") + requestId; }
QString turnAssistantId(const QString& requestId) { return QStringLiteral("pending-assistant-") + requestId; }

AppLocalizations chatTexts(ProviderContainer& container) {
    try {
        return lookupAppLocalizations(container.read(localeProvider)->state());
    } catch (const std::exception&) {
        return lookupAppLocalizations(AppLocale{QStringLiteral("en"), QString(), QString()});
    }
}

// The state alone is not enough, since a quote may still read PENDING after its time has run out.
// The comparison is strict: a quote that expires at this very moment is refused.
bool quoteUsable(const CourseChatQuote& quote) {
    return quote.state == QLatin1String("PENDING") && quote.expiresAt > QDateTime::currentDateTimeUtc();
}

}  // namespace

// Runs one turn in a fixed order: local checks, quote or balance check, journal entry, pending
// state, stream. The journal entry is written before the request goes out, so a page closed during
// the answer can find the request id again. After a wait the code checks that the object still
// exists before it uses members, and that the session is unchanged before it goes on.
QCoro::Task<> AgentChatPageState::sendMessage() {
    const auto self = guardOf(this);
    if (view_.dismissKeyboard) {
        view_.dismissKeyboard();
    }
    const ChatInputValue input = view_.inputValue ? view_.inputValue() : ChatInputValue{};
    const QString text = input.text;
    const std::optional<AiAgent> pageAgent = agent();
    const AgentChatState& s = state();
    // The comparison with the text kept by recovery is exact. Sending "Hello" again reuses its
    // request id, while "Hello!" is no retry and is turned away below, because the first request
    // may still have run.
    const bool retry = s.retryRequestId && s.retryMessage == text;
    // A course retry already has an accepted quote in its record. It therefore skips the agent
    // checks and a new quote, and can go ahead even when the agent isn't loaded.
    const bool courseRetry = retry && s.pendingRequest && s.pendingRequest->courseQuoteId;
    // Together the three flags cover the stages of an earlier send, so a second tap stops here at
    // whichever stage the first one is.
    if (text.trimmed().isEmpty() || s.sending || s.checkingBalance || s.quoting) {
        co_return;
    }
    // From here on pageAgent is empty only for a course retry. The later dereferences rely on
    // this, so new uses need the same !courseRetry or !retry condition.
    if (!pageAgent && !courseRetry) {
        co_return;
    }
    const AppLocalizations texts = chatTexts(container_);
    if (s.retryRequestId && text != s.retryMessage) {
        showError(std::make_exception_ptr(NetworkException(v149Text(texts, QStringLiteral("pending")))));
        co_return;
    }
    if (!courseRetry && pageAgent->exceedsInputLimit(text)) {
        showError(std::make_exception_ptr(ValidationException(v149Text(
            texts, QStringLiteral("tooLong"), {QString::number(pageAgent->maxInputCharacters.value_or(0))}))));
        co_return;
    }
    if (s.conversation && s.conversation->isArchived()) {
        co_return;
    }
    // In an inspiration discussion nothing is sent until the conversation named in the parameters
    // has loaded without error, since loadConversation() is where its ownership is checked.
    if (parameters_.inspirationId &&
        (!s.conversation || s.loadError || s.conversationId != parameters_.conversationId)) {
        co_return;
    }
    // The source limit applies to the first turn of a new conversation. A retry is exempt, as its
    // request was put together earlier.
    if (!retry && !s.conversationId && pageAgent && pageAgent->isInspirationAssistant() &&
        s.selectedSources.size() > pageAgent->maxSelectedSources()) {
        const int limit = pageAgent->maxSelectedSources();
        showError(std::make_exception_ptr(
            BusinessException(inspirationAssistantText(texts, QStringLiteral("limit"), std::nullopt, limit))));
        co_return;
    }
    const qint64 level = aiMembershipLevel(container_);
    if (!courseRetry && level < pageAgent->requiredVipLevel) {
        if (view_.showMembershipDialog) {
            view_.showMembershipDialog(level, pageAgent->requiredVipLevel);
        }
        co_return;
    }
    // Taken before the first wait and compared after the later ones, so an account change or reset
    // in between ends this send.
    const qint64 epoch = s.sessionEpoch;
    if (!courseRetry && hasReachedConversationLimit(*pageAgent, s.messages, s.hasMoreMessages)) {
        co_return;
    }
    const std::shared_ptr<AiAgentApiService> api = container_.read(aiAgentApiServiceProvider);
    std::optional<CourseChatQuote> quote;
    // One id for the quote and the stream: the service matches the accepted quote to the message by it.
    QString requestId = retry ? *s.retryRequestId : QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!courseRetry && pageAgent->courseId) {
        if (!pageAgent->canChat) {
            const QString reason = view_.courseChatAccessText ? view_.courseChatAccessText(*pageAgent)
                                                              : courseChatText(texts, QStringLiteral("unavailable"));
            showError(std::make_exception_ptr(BusinessException(reason)));
            co_return;
        }
        // quoting stays set from the request to the user's answer and blocks another send.
        // quoteLoading covers only the wait for the service and is cleared before the confirmation
        // is shown.
        update([](AgentChatState& next) {
            next.quoting = true;
            next.quoteLoading = true;
        });
        std::exception_ptr failure;
        bool refused = false;
        try {
            auto quoting = api->quoteCourseChat(pageAgent->agentId, s.conversationId, text, requestId);
            CourseChatQuote offered = co_await std::move(quoting);
            if (!self || !isCurrentSession(epoch)) {
                co_return;
            }
            update([](AgentChatState& next) { next.quoteLoading = false; });
            if (!quoteUsable(offered)) {
                throw BusinessException(courseChatText(texts, QStringLiteral("expired")));
            }
            // Without a confirmation callback the balance alone decides; with one, the callback's
            // answer replaces it.
            bool accepted = offered.sufficientBalance;
            if (view_.confirmCourseChatQuote) {
                auto confirming = view_.confirmCourseChatQuote(*pageAgent, offered);
                accepted = co_await std::move(confirming);
            }
            if (!self) {
                co_return;
            }
            if (!accepted) {
                refused = true;
            } else {
                if (!isCurrentSession(epoch)) {
                    co_return;
                }
                // Checked a second time because the quote can run out while the user decides. One
                // that expires at 10:05:00 passes the first check at 10:04:50 and fails here if
                // confirmed at 10:05:10.
                if (offered.expiresAt <= QDateTime::currentDateTimeUtc()) {
                    throw BusinessException(courseChatText(texts, QStringLiteral("expired")));
                }
                quote = std::move(offered);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        // The flags are cleared after success, refusal and failure alike, but only in the session
        // that set them; a reset has already given the new state its own.
        if (isCurrentSession(epoch)) {
            update([](AgentChatState& next) {
                next.quoting = false;
                next.quoteLoading = false;
            });
            if (failure) {
                showError(failure);
                // The agent is read again because its access or limits may have changed since the
                // page loaded it.
                refreshAgent();
            }
        }
        // A declined quote ends without a message and a failure has been shown above. Nothing is
        // in the journal yet, so there is nothing to undo.
        if (failure || refused || !quote) {
            co_return;
        }
    } else if (!retry) {
        // A plain retry skips this check, because its request id went through it on the first
        // attempt. The flag keeps a second send out while the check waits for an answer.
        update([](AgentChatState& next) { next.checkingBalance = true; });
        bool allowed = true;
        if (view_.ensureBalance) {
            // The last argument is true when there is no conversation yet, so the check knows that
            // this call would start one.
            auto checking = view_.ensureBalance(*pageAgent, level, !state().conversationId.has_value());
            allowed = co_await std::move(checking);
        }
        if (!self) {
            co_return;
        }
        if (isCurrentSession(epoch)) {
            update([](AgentChatState& next) { next.checkingBalance = false; });
        }
        // sending is looked at again because the state may have changed while the balance check
        // was open.
        if (!allowed || !isCurrentSession(epoch) || state().sending) {
            co_return;
        }
    }

    PendingAiChatRequest record;
    // A course retry resends the stored record whole, with the quote id and the highest charge the
    // user accepted. Other turns get a new record, which for a plain retry carries the earlier
    // request id.
    if (courseRetry) {
        record = *state().pendingRequest;
        requestId = record.requestId;
    } else {
        record = PendingAiChatRequest{.requestId = requestId,
                                      .agentCode = parameters_.agentCode,
                                      .message = text,
                                      .conversationId = state().conversationId,
                                      .createdAt = QDateTime::currentDateTimeUtc()};
        if (quote) {
            record.courseAgentId = pageAgent->agentId;
            record.courseQuoteId = quote->quoteId;
            record.maximumAcceptedCharge = quote->maximumCharge;
        }
        if (pageAgent && pageAgent->isInspirationAssistant()) {
            record.contextReferences = state().selectedSources;
        }
    }
    const std::shared_ptr<AiPendingRequestStore> journal = currentJournal();
    // Set before the journal write suspends, so another tap during the write is stopped by the
    // check at the top.
    update([](AgentChatState& next) { next.sending = true; });
    auto storing = settled(journal->upsert(record));
    const Settled<void> stored = co_await std::move(storing);
    if (!self) {
        co_return;
    }
    // A failed write ends the turn before anything is sent, because an interrupted request without
    // an entry could not be recovered. The input box has not been cleared yet, so the text is
    // still there.
    if (stored.error) {
        if (isCurrentSession(epoch)) {
            update([](AgentChatState& next) { next.sending = false; });
            showError(stored.error);
        }
        co_return;
    }
    if (!isCurrentSession(epoch)) {
        co_return;
    }
    if (view_.setInputValue) {
        view_.setInputValue({});
    }
    const QDateTime now = QDateTime::currentDateTime();
    // The pending fields and both bubbles go in with one update, so no observer sees one without
    // the other. The assistant bubble starts empty and applyStreamEvent() finds it through
    // pendingAssistantId. reusingRequestId records the retry, because definiteIfMissingFor()
    // judges a refusal differently when an earlier attempt used the same id.
    update([&](AgentChatState& next) {
        next.sending = true;
        next.pendingRequestId = requestId;
        next.pendingMessage = text;
        next.pendingInputValue = input;
        next.pendingAssistantId = turnAssistantId(requestId);
        next.retryRequestId.reset();
        next.retryMessage.reset();
        next.reusingRequestId = retry;
        next.autoFollow = true;
        next.messages.append(ChatUiMessage{turnUserId(requestId), QStringLiteral("USER"), text, false, now, true});
        next.messages.append(
            ChatUiMessage{turnAssistantId(requestId), QStringLiteral("ASSISTANT"), QString(), false, now, true});
        next.pendingRequest = record;
    });
    // Kept so that journalOrCurrent() later cleans up in the store that received the entry.
    pendingStore_ = journal;
    scrollToBottom(true);
    // The course call passes no message text: the text went to the service with the quote request,
    // under the same request id. The ordinary call sends text, sources and conversation itself.
    const std::shared_ptr<AiEventStream> stream =
        record.courseAgentId
            ? api->streamCourseChat(*record.courseAgentId, record.maximumAcceptedCharge.value_or(0),
                                    record.courseQuoteId.value_or(QString()), requestId)
            : api->streamChat(parameters_.agentCode, record.contextReferences, state().conversationId, text, requestId);
    // Published in the member so that a reset or dispose() can cancel the stream while runStream()
    // is waiting on it.
    streamIterator_ = stream;
    auto running = runStream(stream, epoch, journal, record.courseAgentId.has_value(), requestId);
    co_await std::move(running);
}

// Reads batches until the answer is done, the stream ends or an exception arrives. A finished
// answer is completed normally. An exception leads to recovery instead of a plain error, because
// the service may have run the request although the connection failed.
QCoro::Task<> AgentChatPageState::runStream(std::shared_ptr<AiEventStream> stream, qint64 epoch,
                                            std::shared_ptr<AiPendingRequestStore> journal, bool courseAgent,
                                            QString requestId) {
    const auto self = guardOf(this);
    std::exception_ptr failure;
    bool finished = false;
    try {
        while (true) {
            auto reading = stream->nextBatch();
            const std::optional<QList<AiStreamEvent>> batch = co_await std::move(reading);
            if (!self) {
                co_return;
            }
            // The batch just read belongs to a session that is over, so it is dropped unapplied
            // and the stream is stopped.
            if (!isCurrentSession(epoch)) {
                stream->cancel();
                break;
            }
            if (!batch) {
                break;
            }
            applyStreamEvents(*batch, epoch, journal);
            if (batch->back().type == QLatin1String("done")) {
                finished = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // Cleared only if it is still this stream; after a reset a newer turn may have put its own
    // here.
    if (streamIterator_ == stream) {
        streamIterator_.reset();
    }
    if (finished) {
        auto completing = completeSuccessfulRequest(epoch, journal);
        co_await std::move(completing);
        co_return;
    }
    if (!failure || !isCurrentSession(epoch)) {
        co_return;
    }
    // Worked out before recovery, because discardPendingTurn() resets reusingRequestId.
    bool definite = definiteIfMissingFor(failure, state().reusingRequestId, courseAgent);
    try {
        std::rethrow_exception(failure);
    } catch (const AiStreamException& refusal) {
        const Json& details = refusal.details();
        // The invocation id in the error details is taken only when they name this very request.
        // Recovery then asks for that invocation directly before it searches by request id.
        if (details.is_object() && details.contains("requestId") && details["requestId"] == requestId.toStdString() &&
            details.contains("invocationId") && details["invocationId"].is_string()) {
            const QString invocation = QString::fromStdString(details["invocationId"].get<std::string>());
            update([&invocation](AgentChatState& s) { s.invocationId = invocation; });
        }
        if (courseAgent) {
            container_.invalidate(courseChatAgentsProvider);
            refreshAgent();
        }
        // The limit on the page let this text through, so the agent is read again to give the next
        // exceedsInputLimit() check a current value.
        if (refusal.code() == QStringLiteral("AI_CHAT_INPUT_TOO_LONG")) {
            container_.invalidate(aiAgentsProvider);
            refreshAgent();
        }
    } catch (...) {
        definite = false;
    }
    auto recovering = recoverUncertainRequest(failure, epoch, journal, definite);
    co_await std::move(recovering);
}

// Writes to the journal in the background so that stream events don't wait for storage. The task
// holds its own copy of the record and shares the store, and it reports a failure only if the page
// still shows the same session.
void AgentChatPageState::storeWithoutWaiting(const PendingAiChatRequest& request, qint64 epoch,
                                             std::shared_ptr<AiPendingRequestStore> journal) {
    const auto self = guardOf(this);
    // The lambda captures nothing and takes everything as parameters. A coroutine copies its
    // parameters into its frame, whereas captures live in the closure object, which is gone before
    // the write finishes.
    tasks_.start([](auto self, std::shared_ptr<AiPendingRequestStore> store, PendingAiChatRequest entry,
                    qint64 at) -> QCoro::Task<> {
        auto storing = settled(store->upsert(entry));
        const Settled<void> stored = co_await std::move(storing);
        if (stored.error && self && self.get()->isCurrentSession(at)) {
            self.get()->showError(stored.error);
        }
    }(self, std::move(journal), request, epoch));
}

// Joins neighbouring message events and keeps their order against the others. The events message
// "He", message "llo", thinking, message "!" are applied as "Hello", thinking, "!", so three steps
// instead of four.
void AgentChatPageState::applyStreamEvents(const QList<AiStreamEvent>& events, qint64 epoch,
                                           std::shared_ptr<AiPendingRequestStore> journal) {
    const auto isMessage = [](const AiStreamEvent& event) { return event.type == QLatin1String("message"); };
    for (qsizetype at = 0; at < events.size();) {
        if (!isMessage(events[at])) {
            applyStreamEvent(events[at++], epoch, journal);
            continue;
        }
        AiStreamEvent run = events[at++];
        QString content = run.content.value_or(QString());
        for (; at < events.size() && isMessage(events[at]); ++at) {
            const AiStreamEvent& next = events[at];
            content += next.content.value_or(QString());
            // The latest id in the run wins, and an event without one leaves the earlier id in
            // place.
            if (next.invocationId) {
                run.invocationId = next.invocationId;
            }
            if (next.conversationId) {
                run.conversationId = next.conversationId;
            }
        }
        run.content = std::move(content);
        applyStreamEvent(run, epoch, journal);
    }
}

void AgentChatPageState::applyStreamEvent(const AiStreamEvent& event, qint64 epoch,
                                          std::shared_ptr<AiPendingRequestStore> journal) {
    if (!isCurrentSession(epoch)) {
        return;
    }
    // The ids are taken from any event type before the type is looked at. For the first turn of a
    // new conversation this is where the page learns the conversation id.
    update([&event](AgentChatState& s) {
        if (event.invocationId) {
            s.invocationId = event.invocationId;
        }
        if (event.conversationId) {
            s.conversationId = event.conversationId;
        }
    });
    // The ids are added to the journal entry as soon as they are known, so a page opened again can
    // ask for the invocation directly. A meta event changes no bubble and returns here, once the
    // lists that may now show the conversation are invalidated.
    if (event.type == QLatin1String("meta")) {
        if (state().pendingRequest) {
            const PendingAiChatRequest updated =
                state().pendingRequest->copyWith(event.conversationId, event.invocationId);
            update([&updated](AgentChatState& s) { s.pendingRequest = updated; });
            storeWithoutWaiting(updated, epoch, journal);
        }
        container_.invalidate(aiBillingOverviewProvider);
        aiConversationsProvider.invalidateAll(container_);
        inspirationConversationsProvider.invalidateAll(container_);
        return;
    }
    const std::optional<QString> assistant = state().pendingAssistantId;
    update([&event, &assistant](AgentChatState& s) {
        // The bubble is found by id and not by position, since a reload may have put other turns
        // around it. Answer text switches the thinking mark off by itself, and a thinking event
        // that doesn't say whether it is active counts as active. Other event types leave the turn
        // as it is.
        for (ChatUiMessage& turn : s.messages) {
            if (!assistant || turn.id != *assistant) {
                continue;
            }
            if (event.type == QLatin1String("done")) {
                turn = turn.copyWith(false);
            } else if (event.type == QLatin1String("thinking")) {
                turn = turn.copyWith(event.active.value_or(true));
            } else if (event.type == QLatin1String("message")) {
                turn = turn.copyWith(false, turn.content + event.content.value_or(QString()));
            }
        }
    });
    // A done event adds no text; the reload that follows the turn does its own scrolling.
    if (event.type != QLatin1String("done")) {
        scrollToBottom();
    }
}

QCoro::Task<> AgentChatPageState::completeSuccessfulRequest(qint64 epoch,
                                                            std::shared_ptr<AiPendingRequestStore> journal) {
    const auto self = guardOf(this);
    if (!isCurrentSession(epoch)) {
        co_return;
    }
    // Read before the update below clears it, because the journal entry is removed by this id.
    const std::optional<QString> requestId = state().pendingRequestId;
    // The turn counts as settled from here, before the journal is touched, so slow storage does
    // not hold up the next message. autoReadNextReply is used by the reload at the end of this
    // method.
    update([](AgentChatState& s) {
        s.autoReadNextReply = true;
        s.sending = false;
        s.pendingRequestId.reset();
        s.pendingMessage.reset();
        s.pendingInputValue.reset();
        s.retryRequestId.reset();
        s.retryMessage.reset();
        s.reusingRequestId = false;
        s.pendingAssistantId.reset();
        s.invocationId.reset();
    });
    if (requestId) {
        auto removing = removePendingRequest(*requestId, journal);
        co_await std::move(removing);
    }
    if (!self || !isCurrentSession(epoch)) {
        co_return;
    }
    invalidateAiData();
    // The reload waits kReloadPause, 180 ms, and the streamed bubble stays on screen until the
    // stored turns replace it. The session is checked again afterwards because the page may have
    // moved on in that time.
    auto pausing = timerWait(timers_, kReloadPause);
    co_await std::move(pausing);
    if (self && state().conversationId && isCurrentSession(epoch)) {
        auto loading = loadConversation(epoch);
        co_await std::move(loading);
    }
}

QCoro::Task<> AgentChatPageState::removePendingRequest(QString requestId,
                                                       std::shared_ptr<AiPendingRequestStore> journal) {
    // The copy in the state is cleared only when it belongs to this request; by now a newer turn
    // may have put its own there.
    if (state().pendingRequest && state().pendingRequest->requestId == requestId) {
        update([](AgentChatState& s) { s.pendingRequest.reset(); });
    }
    const std::shared_ptr<AiPendingRequestStore> store = journal ? journal : currentJournal();
    // A storage failure is swallowed because the turn itself is already settled, and callers go on
    // to reload either way.
    try {
        auto removing = store->remove(requestId);
        co_await std::move(removing);
    } catch (const std::exception&) {
        // The entry stays for the next opening of the page.
    }
}

// Takes an unfinished turn off the page and gives its text back. With preserveForRetry the request
// id, text and journal entry are kept, so sending the same text again continues the same request.
// Otherwise all three are dropped and the next send gets a new id.
void AgentChatPageState::discardPendingTurn(bool preserveForRetry) {
    if (!mountedPage_) {
        return;
    }
    const std::optional<QString> requestId = state().pendingRequestId;
    const std::optional<QString> text = state().pendingMessage;
    std::optional<ChatInputValue> restore = state().pendingInputValue;
    // A turn restored from the journal has text but no input value, so one is built with both
    // positions at the end. For "Hello" that is the text with 5 and 5.
    if (!restore && text) {
        restore = ChatInputValue{*text, int(text->size()), int(text->size())};
    }
    cancelPolling();
    update([&](AgentChatState& s) {
        if (requestId) {
            // One test finds both bubbles, since the user's and the assistant's temporary ids each
            // contain the request id.
            s.messages.removeIf([&requestId](const ChatUiMessage& m) { return m.id.contains(*requestId); });
        }
        s.sending = false;
        s.pendingRequestId.reset();
        s.pendingMessage.reset();
        s.pendingInputValue.reset();
        s.pendingAssistantId.reset();
        s.invocationId.reset();
        s.reusingRequestId = false;
        if (preserveForRetry && requestId && text) {
            s.retryRequestId = requestId;
            s.retryMessage = text;
        } else {
            s.retryRequestId.reset();
            s.retryMessage.reset();
        }
    });
    // Only an empty box is filled, so text typed while the request was open is not overwritten.
    if (restore && view_.inputValue && view_.setInputValue && view_.inputValue().text.isEmpty()) {
        view_.setInputValue(*restore);
    }
    if (!preserveForRetry && requestId) {
        tasks_.start(removePendingRequest(*requestId, journalOrCurrent()));
    }
}

// Finds out what became of a request whose outcome is unknown. It asks by invocation id if there
// is one, then up to three times by request id. A matching invocation is applied, a definite
// refusal drops the turn, and anything still uncertain is kept for a retry under the same id.
QCoro::Task<> AgentChatPageState::recoverUncertainRequest(std::exception_ptr error, qint64 epoch,
                                                          std::shared_ptr<AiPendingRequestStore> journal,
                                                          bool definiteIfMissing) {
    const auto self = guardOf(this);
    if (!isCurrentSession(epoch)) {
        co_return;
    }
    if (!state().pendingRequestId) {
        discardPendingTurn();
        showError(error);
        co_return;
    }
    const QString requestId = *state().pendingRequestId;
    const std::shared_ptr<AiAgentApiService> api = container_.read(aiAgentApiServiceProvider);
    std::optional<AiInvocation> found;
    if (state().invocationId) {
        // A failure here is not counted; the lookups by request id below follow in any case.
        try {
            auto reading = api->getInvocation(*state().invocationId);
            found = co_await std::move(reading);
        } catch (...) {
        }
        if (!self || !isCurrentSession(epoch)) {
            co_return;
        }
    }
    int lookups = 0;
    int notFound = 0;
    int failed = 0;
    // Each round waits 450 ms first, so three misses take at least 1350 ms. A 404 and other
    // failures are counted apart, because only the 404 says that the service doesn't know the
    // request, while a timeout says nothing about it.
    while (!found && lookups < 3) {
        auto pausing = timerWait(timers_, kLookupPause);
        co_await std::move(pausing);
        if (!self || !isCurrentSession(epoch)) {
            co_return;
        }
        ++lookups;
        try {
            auto reading = api->getInvocationByRequestId(requestId);
            found = co_await std::move(reading);
        } catch (const ServerException& failure) {
            (failure.code() == 404 ? notFound : failed) += 1;
        } catch (...) {
            ++failed;
        }
        if (!self) {
            co_return;
        }
    }
    if (!isCurrentSession(epoch)) {
        co_return;
    }
    const AppLocalizations texts = chatTexts(container_);
    if (found) {
        // Request id and agent must both match before the found invocation may change this turn.
        if (found->requestId == requestId && found->agentCode == parameters_.agentCode) {
            auto confirming = settled(journal->confirmEnvironment(requestId, parameters_.agentCode));
            const Settled<void> confirmed = co_await std::move(confirming);
            if (!self || !isCurrentSession(epoch)) {
                co_return;
            }
            // Rethrown to the coroutine that awaits recovery, so an invocation the journal did not
            // confirm is not applied. initialize() catches it as an opening failure.
            if (confirmed.error) {
                std::rethrow_exception(confirmed.error);
            }
            applyInvocation(*found, epoch, journal);
            co_return;
        }
        showError(std::make_exception_ptr(NetworkException(QStringLiteral("原请求归属无法核对，请保留原稿并重试"))));
        co_return;
    }
    // Needs a definite refusal, at least one 404 and no other failure. A balance refusal followed
    // by three 404s drops the turn and shows the refusal; with two 404s and one timeout the
    // request stays open for a retry.
    if (definiteIfMissing && notFound > 0 && failed == 0) {
        discardPendingTurn();
        showError(error);
        co_return;
    }
    // The outcome is unknown, so the id is kept. A new id for the same text could make the service
    // run the message twice.
    discardPendingTurn(true);
    showError(std::make_exception_ptr(NetworkException(texts.pick(
        QStringLiteral("暂时无法确认请求状态；内容已放回输入框，再次发送相同内容会沿用原 requestId 安全重试"),
        QStringLiteral("暫時無法確認請求狀態；內容已放回輸入框，再次發送相同內容會沿用原 requestId 安全重試"),
        QStringLiteral("Unable to confirm the request status. Your message has been restored; sending the same "
                       "content again will safely reuse the original requestId.")))));
}

// Brings the pending turn in line with what the service says about it. A running invocation is
// polled, a successful one is finished in its own task, and a failed one is discarded with an
// error. Both recovery and polling end here.
void AgentChatPageState::applyInvocation(const AiInvocation& invocation, qint64 epoch,
                                         std::shared_ptr<AiPendingRequestStore> journal) {
    if (!isCurrentSession(epoch)) {
        return;
    }
    update([&invocation](AgentChatState& s) {
        if (invocation.conversationId) {
            s.conversationId = invocation.conversationId;
        }
        s.invocationId = invocation.invocationId;
    });
    // The ids are journalled before the status is acted on, so they survive the page being closed
    // while the generation runs.
    if (state().pendingRequest) {
        const PendingAiChatRequest updated =
            state().pendingRequest->copyWith(invocation.conversationId, invocation.invocationId);
        update([&updated](AgentChatState& s) { s.pendingRequest = updated; });
        storeWithoutWaiting(updated, epoch, journal);
    }
    if (invocation.isRunning()) {
        update([](AgentChatState& s) { s.sending = true; });
        container_.invalidate(aiBillingOverviewProvider);
        aiConversationsProvider.invalidateAll(container_);
        inspirationConversationsProvider.invalidateAll(container_);
        startInvocationPolling(invocation.invocationId, epoch);
    } else if (invocation.isSucceeded()) {
        tasks_.start(finishRecoveredSuccess(epoch, journal));
    } else if (invocation.status == QLatin1String("FAILED")) {
        // Without preserveForRetry this also removes the journal entry, since a failed request is
        // settled and must not be restored at the next opening.
        discardPendingTurn();
        invalidateAiData();
        // The conversation id survives the discard, so the turns that the service did store can be
        // loaded.
        if (state().conversationId) {
            tasks_.start(loadConversation(epoch));
        }
        const AppLocalizations texts = chatTexts(container_);
        // A missing amount and an amount of 0 both count as not charged and choose the text that
        // says so; an amount of 5 chooses the one that leaves points out.
        const bool charged = invocation.chargedAmount && *invocation.chargedAmount != 0;
        const QString message =
            charged ? texts.pick(QStringLiteral("智能体本次生成失败"), QStringLiteral("智能體本次生成失敗"),
                                 QStringLiteral("The agent failed to generate a response."))
                    : texts.pick(QStringLiteral("智能体本次生成失败，未扣除点数"),
                                 QStringLiteral("智能體本次生成失敗，未扣除點數"),
                                 QStringLiteral("The agent failed to generate a response. No points were charged."));
        showError(std::make_exception_ptr(BusinessException(message)));
    } else {
        showError(std::make_exception_ptr(
            NetworkException(QStringLiteral("生成状态暂时无法确认，原请求已保留，请稍后查询"))));
        startInvocationPolling(invocation.invocationId, epoch);
    }
}

// Settles a turn whose success was learned from an invocation and not from the stream. Unlike
// completeSuccessfulRequest() it stops the polling, reloads without a pause and does not set
// autoReadNextReply.
QCoro::Task<> AgentChatPageState::finishRecoveredSuccess(qint64 epoch, std::shared_ptr<AiPendingRequestStore> journal) {
    const auto self = guardOf(this);
    cancelPolling();
    if (!isCurrentSession(epoch)) {
        co_return;
    }
    // Read before the update clears it, as the removal below needs it.
    const std::optional<QString> requestId = state().pendingRequestId;
    update([](AgentChatState& s) {
        s.sending = false;
        s.pendingRequestId.reset();
        s.pendingMessage.reset();
        s.pendingInputValue.reset();
        s.retryRequestId.reset();
        s.retryMessage.reset();
        s.reusingRequestId = false;
        s.pendingAssistantId.reset();
        s.invocationId.reset();
    });
    if (requestId) {
        auto removing = removePendingRequest(*requestId, journal);
        co_await std::move(removing);
    }
    if (!self || !isCurrentSession(epoch)) {
        co_return;
    }
    invalidateAiData();
    if (state().conversationId) {
        auto loading = loadConversation(epoch);
        co_await std::move(loading);
    }
}

// Keeps one timer at a time: the previous one is stopped before the new one is made. The first
// poll is started at once, so a generation that has already ended shows without waiting out the
// 2000 ms interval.
void AgentChatPageState::startInvocationPolling(const QString& invocationId, qint64 epoch) {
    if (!isCurrentSession(epoch)) {
        return;
    }
    cancelPolling();
    update([&invocationId](AgentChatState& s) { s.invocationId = invocationId; });
    // Epoch and invocation id are captured by value, so a tick carries the ids it was started for
    // and pollInvocation() can tell when they are out of date. The timer holds this, which is why
    // dispose() stops it.
    pollTimer_ = std::make_unique<RepeatingTimer>(
        timers_, kPollInterval, [this, epoch, invocationId] { tasks_.start(pollInvocation(epoch, invocationId)); });
    pollTimer_->start();
    tasks_.start(pollInvocation(epoch, invocationId));
}

QCoro::Task<> AgentChatPageState::pollInvocation(qint64 epoch, QString invocationId) {
    const auto self = guardOf(this);
    // pollingEpoch_ marks a read under way. If an answer takes 5 seconds, the ticks at 2 and 4
    // seconds return here instead of sending more requests. A tick for an earlier session or
    // another invocation returns as well.
    if (!isCurrentSession(epoch) || state().invocationId != invocationId || pollingEpoch_ == epoch) {
        co_return;
    }
    pollingEpoch_ = epoch;
    std::optional<AiInvocation> invocation;
    // A failed read is ignored and leaves the invocation empty; the timer keeps running, so the
    // next tick tries again.
    try {
        const std::shared_ptr<AiAgentApiService> api = container_.read(aiAgentApiServiceProvider);
        auto reading = api->getInvocation(invocationId);
        invocation = co_await std::move(reading);
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    // Cleared only if the mark is still this poll's. After a reset a newer session may have set
    // its own, and clearing that would let two reads overlap.
    if (pollingEpoch_ == epoch) {
        pollingEpoch_.reset();
    }
    if (!invocation || !isCurrentSession(epoch) || state().invocationId != invocationId || invocation->isRunning()) {
        co_return;
    }
    // Invocation, request and agent must all match the pending turn before its result is applied.
    // With no pending request the comparison is false, and the branch for generations started
    // elsewhere takes over.
    const bool ours = invocation->invocationId == invocationId && invocation->requestId == state().pendingRequestId &&
                      invocation->agentCode == parameters_.agentCode;
    if (ours) {
        // The timer is stopped before the result is applied, because applyInvocation() may start a
        // new one that must not be cancelled here.
        cancelPolling();
        applyInvocation(*invocation, epoch, journalOrCurrent());
        co_return;
    }
    if (!state().pendingRequestId) {
        // A generation started elsewhere has ended: nothing to settle here, show what it left.
        cancelPolling();
        if (state().conversationId) {
            auto loading = loadConversation(epoch);
            co_await std::move(loading);
        }
    }
}

}  // namespace verdane
