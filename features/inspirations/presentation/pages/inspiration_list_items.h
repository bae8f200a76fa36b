#pragma once
// The flat entries of the inspirations list, top to bottom: the error, the
// pinned section (its fold button, its records and its "more" button), the
// shown local drafts, the heading and the records, the empty state and the
// "load more" button. Entries are keyed by what they show, so a state change
// rebuilds only the rows whose records, drafts or flags changed.
#include "features/inspirations/application/inspirations_list_controller.h"
#include "features/inspirations/domain/inspiration_list_entry.h"

#include <QString>

#include <exception>
#include <vector>

namespace verdane {

struct InspirationListItem {
    enum class Kind { error, pinnedToggle, pinned, morePinned, draft, heading, record, empty, loadMore };
    Kind kind = Kind::record;
    // pinned, record: the record map; draft: the draft map with its "syncState".
    InspirationListEntry data;
    // pinned, record: its pin change runs; morePinned, loadMore: a load runs.
    bool busy = false;
    // pinned, record: the pin action is offered.
    bool pinnable = false;
    // heading, empty: the filters are active; pinnedToggle: the section is folded.
    bool flag = false;
    // pinnedToggle: the number of pinned records.
    qint64 total = 0;
    std::exception_ptr error = nullptr;

    // Unique within one list.
    QString key() const;
    bool sameAs(const InspirationListItem& other) const;
};

std::vector<InspirationListItem> inspirationListItems(const InspirationsListState& state);

}  // namespace verdane
