/*
 * Hands a derived journal back only to a caller holding the same source it was derived from. One
 * journal is stored per practice type beside a weak reference to that source, and the lookup
 * compares owners, not contents.
 */
#include "features/practice/application/practice_home_journal_keep.h"

namespace verdane {

void PracticeHomeJournalKeep::keep(PracticeType type, const std::shared_ptr<const void>& entries,
                                   PracticeHomeJournal journal) {
    // Replaces the type's earlier journal; the weak reference lets the source go when its other
    // holders do.
    kept_.insert_or_assign(type, Kept{entries, std::move(journal)});
}

std::optional<PracticeHomeJournal> PracticeHomeJournalKeep::kept(PracticeType type,
                                                                 const std::shared_ptr<const void>& entries) const {
    const auto found = kept_.find(type);
    if (found == kept_.end() || !entries) {
        return std::nullopt;
    }
    const std::weak_ptr<const void>& from = found->second.entries;
    // The same source, still alive: neither owns before the other.
    if (from.expired() || from.owner_before(entries) || entries.owner_before(from)) {
        return std::nullopt;
    }
    return found->second.journal;
}

const Provider<PracticeHomeJournalKeep> practiceHomeJournalKeepProvider{
    "practiceHomeJournalKeepProvider", [](Ref&) { return std::make_shared<PracticeHomeJournalKeep>(); }};

}  // namespace verdane
