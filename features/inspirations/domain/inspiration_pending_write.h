#pragma once
// A write of the journal as the pages show it: its key ("pin:<id>",
// "delete:<id>", "tag:<id>", "analysis:<id>", ...) and whether the service
// refused it for good, so that it waits for the user's review.
#include "core/json/json.h"

#include <QString>

namespace verdane {

struct InspirationPendingWrite {
    QString key;
    bool rejected = false;

    // Lenient: a missing key reads "", a missing mark as pending.
    static InspirationPendingWrite fromJournalEntry(const Json& entry) {
        return {json::toQt(entry.value("key", "")), entry.value("rejected", false)};
    }
};

}  // namespace verdane
