/*
 * Works out which pages of a thread to load and converts a thread to and from its stored copy.
 * Everything rests on sequences starting at 1 and filling fixed-size pages, which lets
 * threadPageOf name the page of a message without asking the service.
 */
#include "features/messages/domain/thread_paging.h"

#include "features/messages/domain/message_inbox.h"

#include <algorithm>

namespace verdane {

// Sequences 1 to 50 give page 1 and 51 gives page 2.
int threadPageOf(qint64 sequence) { return static_cast<int>((sequence - 1) / kThreadPageSize + 1); }

ThreadLoadPlan threadLoadPlan(qint64 highestHeld, int lastPage) {
    ThreadLoadPlan plan;
    if (highestHeld <= 0) {
        plan.keep.push_back(std::max(lastPage, 1));
        plan.resetsOldest = true;
        return plan;
    }
    // Starts at the page of the highest held message, not the one after, because that page may
    // have been only partly filled. With 120 held and lastPage 4 this keeps 3 and 4.
    for (int page = std::max(threadPageOf(highestHeld), 1); page <= lastPage; ++page) {
        plan.keep.push_back(page);
    }
    return plan;
}

Json threadStoredCopy(const MessageThread& thread, const std::map<qint64, ThreadMessage>& messages) {
    Json kept = Json::array();
    auto from = messages.begin();
    if (messages.size() > std::size_t(kThreadStoredMessages)) {
        // The map is ordered by sequence, so skipping from the front drops the oldest: of 200
        // messages the first 50 go.
        std::advance(from, messages.size() - kThreadStoredMessages);
    }
    for (auto it = from; it != messages.end(); ++it) {
        kept.push_back(it->second.toJson());
    }
    // With no messages `from` is the end iterator and must not be read, hence the test first. If
    // sequences 51 to 200 are kept, the oldest page is 2.
    const int oldest = kept.empty() ? 1 : threadPageOf(from->first);
    return Json{{"thread", thread.toJson()}, {"messages", kept}, {"oldestPage", oldest}};
}

std::optional<StoredThread> storedThreadFromJson(const Json& copy) {
    // value() throws on anything but an object, so the type is tested before the lookup.
    const Json thread = copy.is_object() ? copy.value("thread", Json()) : Json();
    if (!thread.is_object()) {
        return std::nullopt;
    }
    StoredThread stored{.thread = MessageThread::fromJson(thread),
                        .oldestPage = static_cast<int>(inboxNumber(copy, "oldestPage", 1))};
    for (const Json& message : copy.value("messages", Json::array())) {
        if (message.is_object()) {
            stored.messages.push_back(ThreadMessage::fromJson(message));
        }
    }
    return stored;
}

int threadTotalPages(const Json& page) { return static_cast<int>(std::max<qint64>(inboxNumber(page, "totalPages", 1), 1)); }

}  // namespace verdane
