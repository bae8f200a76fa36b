/*
 * Keeps one conversation's messages, paging and read mark in step with the service. load and
 * loadOlder shut each other out through the two loading flags, while markRead may run beside them.
 * Messages sit in a map ordered by sequence, so stored copies, repeated reads and overlapping
 * pages merge without duplicates. Each load raises generation_, and work that waited compares it,
 * along with the guard, before it writes to the state.
 */
#include "features/messages/application/message_thread_controller.h"

#include "core/di/guard.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/read_failures.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/domain/message_inbox.h"
#include "features/messages/domain/thread_paging.h"

#include <algorithm>
#include <vector>

namespace verdane {
namespace {

// Converts the whole page before returning, so a message that cannot be read throws before the
// caller has changed the state.
std::vector<ThreadMessage> threadPageContent(const Json& page) {
    if (!page.contains("content") || !page["content"].is_array()) {
        throw DataFormatException(QStringLiteral("缺少列表数据"), DataOperation::apiList);
    }
    std::vector<ThreadMessage> rows;
    for (const Json& message : page["content"]) {
        rows.push_back(ThreadMessage::fromJson(message));
    }
    return rows;
}

// A message read again replaces the one held under its sequence. The sequence is taken out first
// because the message is moved in the same call that needs it as the key.
void takeMessages(std::map<qint64, ThreadMessage>& messages, std::vector<ThreadMessage> rows) {
    for (ThreadMessage& message : rows) {
        const qint64 sequence = message.sequence();
        messages.insert_or_assign(sequence, std::move(message));
    }
}

}  // namespace

MessageThreadController::MessageThreadController(ProviderContainer& container, QString threadId)
    : StateNotifier(MessageThreadState{}),
      container_(container),
      threadId_(std::move(threadId)),
      repository_(container.read(communicationRepositoryProvider)) {}

QCoro::Task<bool> MessageThreadController::load(bool quiet) {
    if (state().loading || state().loadingOlder) {
        co_return false;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const QString threadId = threadId_;
    const int generation = ++generation_;
    // Tests the guard before the generation, since the generation lives in the controller, which
    // may be gone after a wait.
    const auto current = [&] { return self && self->generation_ == generation; };
    update([&](MessageThreadState& s) {
        s.loading = true;
        if (!quiet) {
            s.errorText.clear();
        }
    });
    try {
        // The stored copy only fills a conversation that has no thread yet; later loads go
        // straight to the service.
        if (!state().thread) {
            auto stored = repository->storedThread(threadId);
            const std::optional<Json> copy = co_await std::move(stored);
            if (!current()) {
                co_return false;
            }
            // A copy that does not yield a StoredThread is passed over, and the load goes on as if
            // none were stored.
            const std::optional<StoredThread> kept = copy ? storedThreadFromJson(*copy) : std::nullopt;
            if (kept && !state().thread) {
                update([&](MessageThreadState& s) {
                    s.thread = kept->thread;
                    s.oldestPage = kept->oldestPage;
                    for (const ThreadMessage& message : kept->messages) {
                        s.messages.insert_or_assign(message.sequence(), message);
                    }
                });
            }
        }
        auto reading = repository->thread(threadId);
        const MessageThread fresh = MessageThread::fromJson(co_await std::move(reading));
        if (!current()) {
            co_return false;
        }
        // An unchanged last sequence means no message pages need reading. The thread is still
        // replaced, as its other values may have changed, and the answer is false because no
        // messages were taken in.
        if (quiet && state().thread && state().thread->sameLastSequence(fresh)) {
            update([&](MessageThreadState& s) {
                s.thread = fresh;
                s.loading = false;
            });
            co_return false;
        }
        // Page 1 is read whatever is held already, because its answer tells how many pages there
        // are.
        auto first = repository->messages(threadId, 1);
        const Json firstPage = co_await std::move(first);
        if (!current()) {
            co_return false;
        }
        const int lastPage = threadTotalPages(firstPage);
        // The map is ordered by sequence, so its last key is the newest message held; 0 stands for
        // none.
        const qint64 highest = state().messages.empty() ? 0 : state().messages.rbegin()->first;
        const ThreadLoadPlan plan = threadLoadPlan(highest, lastPage);
        // Pages are gathered here rather than in the state, so a failure halfway leaves the shown
        // messages as they were.
        std::vector<ThreadMessage> kept;
        for (const int page : plan.keep) {
            // Page 1 has been read above and is not requested a second time.
            if (page == 1) {
                for (ThreadMessage& message : threadPageContent(firstPage)) {
                    kept.push_back(std::move(message));
                }
                continue;
            }
            auto more = repository->messages(threadId, page);
            const Json answer = co_await std::move(more);
            if (!current()) {
                co_return false;
            }
            for (ThreadMessage& message : threadPageContent(answer)) {
                kept.push_back(std::move(message));
            }
        }
        update([&](MessageThreadState& s) {
            // Older messages lie on lower page numbers. After a reset to page 5, loadOlder asks
            // for page 4 next.
            if (plan.resetsOldest) {
                s.oldestPage = lastPage;
            }
            s.thread = fresh;
            // The larger value wins, so an answer that lags behind a mark already made cannot move
            // it back.
            s.readSequence = std::max(s.readSequence, fresh.readSequence());
            takeMessages(s.messages, std::move(kept));
            s.errorText.clear();
        });
        auto storing = repository->storeThread(threadId, threadStoredCopy(*state().thread, state().messages));
        co_await std::move(storing);
        if (!current()) {
            co_return false;
        }
        update([](MessageThreadState& s) { s.loading = false; });
        co_return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The copy is forgotten even if this load is no longer the current one, but only the
        // current load empties the state. This holds for a quiet load too, which otherwise fails
        // without a word.
        if (self && isReadAccessDenied(failure)) {
            // Not awaited, so tasks_ holds the running task.
            tasks_.start(repository->forgetStoredThread(threadId));
            if (current()) {
                update([](MessageThreadState& s) {
                    s.thread.reset();
                    s.messages.clear();
                });
            }
        }
        if (self && !quiet) {
            update([&](MessageThreadState& s) { s.errorText = verdane::errorText(failure); });
        }
    }
    if (current()) {
        update([](MessageThreadState& s) { s.loading = false; });
    }
    co_return false;
}

QCoro::Task<bool> MessageThreadController::loadOlder() {
    if (state().loading || state().loadingOlder) {
        co_return false;
    }
    // Page 1 is the oldest there is, so nothing can be put in front; the answer is false even when
    // the reload brings new messages.
    if (state().oldestPage <= 1) {
        auto reloading = load();
        co_await std::move(reloading);
        co_return false;
    }
    const auto self = guardOf(this);
    // While this flag is up, load returns at once and cannot change oldestPage under the read.
    update([](MessageThreadState& s) { s.loadingOlder = true; });
    try {
        auto reading = repository_->messages(threadId_, state().oldestPage - 1);
        const Json page = co_await std::move(reading);
        if (!self) {
            co_return false;
        }
        std::vector<ThreadMessage> rows = threadPageContent(page);
        update([&](MessageThreadState& s) {
            // Lowered only once the page was read and converted: from 4, page 3 is read and then
            // becomes the oldest. After a failure the next call asks for page 3 again.
            --s.oldestPage;
            takeMessages(s.messages, std::move(rows));
            s.loadingOlder = false;
        });
        co_return true;
    } catch (...) {
        if (self) {
            update([&](MessageThreadState& s) { s.errorText = verdane::errorText(std::current_exception()); });
        }
    }
    if (self) {
        update([](MessageThreadState& s) { s.loadingOlder = false; });
    }
    co_return false;
}

QCoro::Task<> MessageThreadController::markRead(qint64 seen) {
    // A check that fires while a mark is on its way does not send it twice.
    if (seen <= std::max(state().readSequence, markingSequence_)) {
        co_return;
    }
    const auto self = guardOf(this);
    // If a load starts while the mark is on its way, the generation differs afterwards and the
    // mark's result is not written to the state.
    const int generation = generation_;
    markingSequence_ = seen;
    try {
        auto marking = repository_->markThreadRead(threadId_, seen);
        co_await std::move(marking);
        if (self && self->generation_ == generation) {
            update([&](MessageThreadState& s) { s.readSequence = std::max(s.readSequence, seen); });
            container_.invalidate(notificationUnreadProvider);
        }
    } catch (...) {
    }
    // A higher mark may have started meanwhile: with 12 on its way, a call for 13 sets the field
    // to 13, and the end of 12 must leave it. Clearing after a failure too lets the same sequence
    // be sent again.
    if (self && markingSequence_ == seen) {
        markingSequence_ = 0;
    }
}

const ProviderFamily<MessageThreadController, QString> messageThreadControllerProvider{
    "messageThreadControllerProvider",
    [](Ref& ref, const QString& threadId) {
        return std::make_shared<MessageThreadController>(ref.container(), threadId);
    },
    Lifetime::autoDispose};

}  // namespace verdane
