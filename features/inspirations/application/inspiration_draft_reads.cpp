/*
 * Finds one local draft by reading the whole list and returning the first that fits, or none. Both
 * lookups differ only in the test they hand to the shared search.
 */
#include "features/inspirations/application/inspiration_draft_reads.h"

#include "features/inspirations/infrastructure/inspiration_drafts.h"

namespace verdane {
namespace {

// Both arguments are taken by value: the coroutine outlives the call that started it, so
// references to the caller's variables would dangle after the wait.
template <typename Match>
QCoro::Task<std::optional<InspirationDraft>> firstDraft(std::shared_ptr<InspirationDrafts> drafts,
                                                        Match match) {
    auto listing = drafts->drafts();
    const std::vector<Json> stored = co_await std::move(listing);
    for (const Json& value : stored) {
        InspirationDraft draft = InspirationDraft::fromJson(value);
        if (match(draft)) {
            co_return draft;
        }
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<std::optional<InspirationDraft>> inspirationDraftWithState(
    std::shared_ptr<InspirationDrafts> drafts, QString localId) {
    return firstDraft(std::move(drafts),
                      [localId](const InspirationDraft& draft) { return draft.localId == localId; });
}

QCoro::Task<std::optional<InspirationDraft>> inspirationDraftOfRecord(
    std::shared_ptr<InspirationDrafts> drafts, QString serverId) {
    // A draft without a server id equals no `serverId`, so new ideas are passed over.
    return firstDraft(std::move(drafts),
                      [serverId](const InspirationDraft& draft) { return draft.serverId == serverId; });
}

}  // namespace verdane
