#pragma once
// The journal a practice home derived last, per practice type, kept while the
// entries it came from stay: a home built again (a return to its tab) takes
// it over instead of copying and sorting every entry once more.
#include "core/di/provider.h"
#include "features/practice/domain/practice_home_rules.h"
#include "features/practice/domain/practice_type.h"

#include <map>
#include <memory>
#include <optional>

namespace verdane {

class PracticeHomeJournalKeep {
public:
    // Keeps `journal`, derived from the settled entries of `entries`.
    void keep(PracticeType type, const std::shared_ptr<const void>& entries, PracticeHomeJournal journal);
    // The journal kept for `type`, when it was derived from `entries`: a
    // settled source holds its entries for good, a refresh makes a new one.
    std::optional<PracticeHomeJournal> kept(PracticeType type, const std::shared_ptr<const void>& entries) const;

private:
    struct Kept {
        std::weak_ptr<const void> entries;
        PracticeHomeJournal journal;
    };
    std::map<PracticeType, Kept> kept_;
};

extern const Provider<PracticeHomeJournalKeep> practiceHomeJournalKeepProvider;

}  // namespace verdane
