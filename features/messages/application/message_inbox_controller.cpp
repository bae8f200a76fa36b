/*
 * Loads the inbox page by page into one state, and reads and marks single rows as they are opened.
 * A load picks its page and key, takes the answers through the repository's PageReadCache and
 * hands them to apply, which replaces or extends the lists. The steps of opening a row leave the
 * state alone and return their failure in an InboxOpenStep. The coroutines copy the shared
 * repository before they first wait, and load tests its guard after a wait before it touches the
 * controller again.
 */
#include "features/messages/application/message_inbox_controller.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/page_read_cache.h"
#include "core/network/snapshots/read_failures.h"
#include "core/platform/settled.h"
#include "features/messages/application/communication_providers.h"
#include "features/messages/application/message_inbox_reads.h"

namespace verdane {

// cache_ is taken from repository_, so repository_ must stay declared before cache_ in the class:
// members are initialised in the order of declaration.
MessageInboxController::MessageInboxController(ProviderContainer& container)
    : StateNotifier(MessageInboxState{}),
      container_(container),
      repository_(container.read(communicationRepositoryProvider)),
      cache_(repository_->inboxReadCache()) {}

// Takes the answers by value so that their elements can be moved into the state instead of copied.
void MessageInboxController::apply(MessageInboxState& state, InboxPageAnswers answers, int page, bool reset) const {
    // A reset load may come here twice, with the stored answers and then the fresh ones; clearing
    // first keeps the rows from doubling.
    if (reset) {
        state.notifications.clear();
        state.threads.clear();
    }
    for (Json& element : answers.notifications["content"]) {
        state.notifications.emplace_back(std::move(element));
    }
    for (Json& element : answers.threads["content"]) {
        state.threads.emplace_back(std::move(element));
    }
    // An unread element may also be on the page just added. Nothing is deduplicated here, so the
    // lists can hold it twice.
    if (reset) {
        for (Json& element : answers.unreadNotifications) {
            state.notifications.emplace_back(std::move(element));
        }
        for (Json& element : answers.unreadThreads) {
            state.threads.emplace_back(std::move(element));
        }
    }
    // Pages count from 0 here, and one page number covers both lists. With 1 page of notifications
    // and 3 of threads, page 0 leaves hasMore true (1 < 3) and page 2 ends it (3 < 3 fails).
    state.nextPage = page + 1;
    state.hasMore = page + 1 < inboxNumber(answers.notifications, "totalPages", 1) ||
                    page + 1 < inboxNumber(answers.threads, "totalPages", 1);
}

QCoro::Task<> MessageInboxController::load(bool reset) {
    if (state().loading) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    const std::shared_ptr<PageReadCache> cache = cache_;
    const int generation = ++generation_;
    update([](MessageInboxState& s) {
        s.loading = true;
        s.errorText.clear();
    });
    // nextPage moves on only in apply, so a failed load of the next page asks for that same page
    // again.
    const int page = reset ? 0 : state().nextPage;
    const QString key = inboxReadKey(page, reset);
    // Captures by value: the read holds the repository itself and does not reach through the
    // controller.
    const auto read = [repository, page, reset] { return readInboxPage(repository, page, reset); };
    const auto stale = [&] {
        if (self) {
            update([](MessageInboxState& s) { s.loading = false; });
        }
    };
    try {
        // Stored answers are shown only in an empty inbox; over rows already there they could put
        // older data in place of newer.
        if (reset && state().notifications.empty() && state().threads.empty()) {
            auto replaying = cache->cached(key, read);
            std::optional<InboxPageAnswers> stored = co_await std::move(replaying);
            // The guard is tested first, because generation_ can be read only while the controller
            // exists.
            if (!self || self->generation_ != generation) {
                stale();
                co_return;
            }
            if (stored) {
                update([&](MessageInboxState& s) { apply(s, std::move(*stored), page, reset); });
            }
        }
        // The service is asked even when stored answers were shown. If this read fails, those rows
        // stay on screen beside the error text, unless access was denied.
        auto refreshing = cache->refresh(key, read);
        InboxPageAnswers answers = co_await std::move(refreshing);
        if (!self || self->generation_ != generation) {
            stale();
            co_return;
        }
        update([&](MessageInboxState& s) { apply(s, std::move(answers), page, reset); });
        container_.invalidate(notificationUnreadProvider);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            update([&](MessageInboxState& s) {
                if (isReadAccessDenied(failure)) {
                    s.notifications.clear();
                    s.threads.clear();
                }
                s.errorText = verdane::errorText(failure);
            });
        }
    }
    if (self) {
        update([](MessageInboxState& s) { s.loading = false; });
    }
}

// settled turns a thrown failure into a value, so the error is simply passed on, and is null when
// the thread could be read. The thread itself is dropped.
QCoro::Task<InboxOpenStep> MessageInboxController::openThread(QString threadId) {
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    auto checking = settled(repository->thread(threadId));
    const Settled<Json> checked = co_await std::move(checking);
    co_return InboxOpenStep{.failure = checked.error};
}

// The item is taken by value, which keeps its notifications alive across the waits. They are
// marked one after another, so a failure midway leaves the earlier ones marked.
QCoro::Task<InboxOpenStep> MessageInboxController::threadLeft(MessageInboxItem item) {
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    try {
        auto again = repository->thread(item.threadId());
        const Json thread = co_await std::move(again);
        if (inboxNumber(thread, "unreadCount", 1) == 0) {
            for (const std::shared_ptr<const Json>& notification : item.notifications) {
                // A readAt that is absent counts as unread, just like one that is null.
                const auto read = notification->find("readAt");
                if (read == notification->end() || read->is_null()) {
                    auto marking = repository->markNotificationRead(inboxText(*notification, "notificationId"));
                    co_await std::move(marking);
                }
            }
        }
    } catch (...) {
        co_return InboxOpenStep{.failure = std::current_exception()};
    }
    co_return InboxOpenStep{};
}

// The detail is read before the mark, so a notification that cannot be read is not marked. If the
// mark fails, the detail is dropped and only the failure is returned.
QCoro::Task<InboxOpenStep> MessageInboxController::openNotification(QString notificationId) {
    const std::shared_ptr<CommunicationRepository> repository = repository_;
    try {
        auto reading = repository->notification(notificationId);
        Json detail = co_await std::move(reading);
        auto marking = repository->markNotificationRead(notificationId);
        co_await std::move(marking);
        co_return InboxOpenStep{.detail = std::move(detail)};
    } catch (...) {
        co_return InboxOpenStep{.failure = std::current_exception()};
    }
}

const Provider<MessageInboxController> messageInboxControllerProvider{
    "messageInboxControllerProvider",
    [](Ref& ref) { return std::make_shared<MessageInboxController>(ref.container()); }, Lifetime::autoDispose};

}  // namespace verdane
