#include "features/messages/domain/thread_paging.h"

#include "features/messages/domain/message_inbox.h"

#include <algorithm>

namespace verdane {

int threadPageOf(qint64 sequence) { return static_cast<int>((sequence - 1) / kThreadPageSize + 1); }

ThreadLoadPlan threadLoadPlan(qint64 highestHeld, int lastPage) {
    ThreadLoadPlan plan;
    if (highestHeld <= 0) {
        plan.keep.push_back(std::max(lastPage, 1));
        plan.resetsOldest = true;
        return plan;
    }
    for (int page = std::max(threadPageOf(highestHeld), 1); page <= lastPage; ++page) {
        plan.keep.push_back(page);
    }
    return plan;
}

Json threadStoredCopy(const Json& thread, const std::map<qint64, Json>& messages) {
    Json kept = Json::array();
    auto from = messages.begin();
    if (messages.size() > std::size_t(kThreadStoredMessages)) {
        std::advance(from, messages.size() - kThreadStoredMessages);
    }
    for (auto it = from; it != messages.end(); ++it) {
        kept.push_back(it->second);
    }
    const int oldest = kept.empty() ? 1 : threadPageOf(from->first);
    return Json{{"thread", thread}, {"messages", kept}, {"oldestPage", oldest}};
}

int threadTotalPages(const Json& page) { return static_cast<int>(std::max<qint64>(inboxNumber(page, "totalPages", 1), 1)); }

}  // namespace verdane
