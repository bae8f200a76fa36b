#pragma once
// How a thread's messages are paged (50 sequences a page, page 1 the oldest)
// and what the stored copy of a thread keeps (its newest 150 messages).
#include "core/json/json.h"

#include <map>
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
Json threadStoredCopy(const Json& thread, const std::map<qint64, Json>& messages);

// A page answer's `totalPages`, at least 1.
int threadTotalPages(const Json& page);

}  // namespace verdane
