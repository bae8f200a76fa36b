#pragma once
// How a thread's messages are paged (50 sequences a page, page 1 the oldest)
// and what the stored copy of a thread keeps (its newest 150 messages).
#include "core/json/json.h"
#include "features/messages/domain/message_entities.h"

#include <map>
#include <optional>
#include <vector>

namespace verdane {

inline constexpr int kThreadPageSize = 50;
inline constexpr int kThreadStoredMessages = 150;

int threadPageOf(qint64 sequence);

// Which pages one load keeps, given the highest held sequence (0 = none held)
// and the newest page. Page 1 is always read first for the page count; it is
// in the list only when it is to be kept.
struct ThreadLoadPlan {
    std::vector<int> keep;      // in ascending order
    bool resetsOldest = false;  // the oldest loaded page becomes `lastPage`
};
ThreadLoadPlan threadLoadPlan(qint64 highestHeld, int lastPage);

// {thread, messages: the newest 150 ascending, oldestPage}.
Json threadStoredCopy(const MessageThread& thread, const std::map<qint64, ThreadMessage>& messages);

// A stored copy read back. A copy whose thread is not an object is none; its
// messages that are not objects are left out.
struct StoredThread {
    MessageThread thread;
    std::vector<ThreadMessage> messages;
    int oldestPage = 1;
};
std::optional<StoredThread> storedThreadFromJson(const Json& copy);

// A page answer's `totalPages`, at least 1.
int threadTotalPages(const Json& page);

}  // namespace verdane
