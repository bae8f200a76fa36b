/*
 * Flattens one InspirationsListState into the ordered rows of the list and gives each row an
 * identity. inspirationListItems() reads the state without changing it and appends rows section by
 * section, so the order of its blocks is the order on screen. key() tells which row an item is,
 * while sameAs() tells whether its content is unchanged, so a row can keep its key and still need
 * a new view.
 */
#include "features/inspirations/presentation/pages/inspiration_list_items.h"

namespace verdane {

QString InspirationListItem::key() const {
    switch (kind) {
        case Kind::error:
            return QStringLiteral("error");
        case Kind::pinnedToggle:
            return QStringLiteral("pinned-toggle");
        // Pinned records and plain records carry different prefixes, so a record present in both
        // sections still gives two keys: id 7 becomes "pinned:7" and "idea:7".
        case Kind::pinned:
            return QStringLiteral("pinned:") + data.recordId();
        case Kind::morePinned:
            return QStringLiteral("more-pinned");
        case Kind::draft:
            return QStringLiteral("local:") + data.localId();
        case Kind::heading:
            return QStringLiteral("heading");
        case Kind::record:
            return QStringLiteral("idea:") + data.recordId();
        case Kind::empty:
            return QStringLiteral("empty");
        case Kind::loadMore:
            return QStringLiteral("load-more");
    }
    return {};
}

// Exception pointers are equal only when both are null or both refer to the same exception object,
// so a second failure with the same message still counts as a change.
bool InspirationListItem::sameAs(const InspirationListItem& other) const {
    return kind == other.kind && data == other.data && busy == other.busy && pinnable == other.pinnable &&
           flag == other.flag && total == other.total && error == other.error;
}

std::vector<InspirationListItem> inspirationListItems(const InspirationsListState& state) {
    using Kind = InspirationListItem::Kind;
    std::vector<InspirationListItem> items;
    const bool filtered = state.filters.isActive();
    if (state.error) {
        items.push_back({.kind = Kind::error, .error = state.error});
    }
    const auto recordItem = [&state](Kind kind, const Json& record) {
        InspirationListEntry entry(record);
        // The id must be read here, before the entry is moved into the item below.
        const bool busy = state.pinsInFlight.contains(entry.recordId());
        return InspirationListItem{.kind = kind,
                                   .data = std::move(entry),
                                   .busy = busy,
                                   .pinnable = state.pinningSupported};
    };
    // The fold row stays when the section is folded, or it could not be opened again. With a total
    // of 5 and 3 records loaded, a folded section gives 1 row and an open one gives 5: the toggle,
    // 3 records and the "more" row.
    if (state.pinningSupported && state.pinnedTotal > 0) {
        items.push_back({.kind = Kind::pinnedToggle, .flag = state.pinnedCollapsed, .total = state.pinnedTotal});
        if (!state.pinnedCollapsed) {
            for (const Json& record : state.pinned) {
                items.push_back(recordItem(Kind::pinned, record));
            }
            if (!state.pinnedLast) {
                items.push_back({.kind = Kind::morePinned, .busy = state.loading});
            }
        }
    }
    for (const Json& draft : state.shownDrafts()) {
        items.push_back({.kind = Kind::draft, .data = InspirationListEntry(draft)});
    }
    if (!state.records.empty()) {
        items.push_back({.kind = Kind::heading, .flag = filtered});
        for (const Json& record : state.records) {
            items.push_back(recordItem(Kind::record, record));
        }
    }
    if (state.showsEmptyState()) {
        items.push_back({.kind = Kind::empty, .flag = filtered});
    }
    if (!state.last) {
        items.push_back({.kind = Kind::loadMore, .busy = state.loading});
    }
    return items;
}

}  // namespace verdane
