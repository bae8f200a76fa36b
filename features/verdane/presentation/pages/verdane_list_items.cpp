/*
 * Turns the timeline's records into the flat entries of the home list. verdaneListItems groups the
 * records by day label, puts a header before each day and, unless the day is folded, adds its
 * records one or two per entry together with their prefetched card data. Without records the
 * result is a single loading or empty entry. Two entries can then be matched by key, which tells
 * which entry it is, and by sameAs, which tells whether its content is unchanged.
 */
#include "features/verdane/presentation/pages/verdane_list_items.h"

namespace verdane {
namespace {

using domain::VerdaneTimelineRecord;

// The addresses are compared first, so two records that share one entity skip the comparison by
// value.
bool listItemSameRecord(const VerdaneTimelineRecord& a, const VerdaneTimelineRecord& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
        case VerdaneTimelineRecord::Kind::action:
            return a.action() == b.action() || *a.action() == *b.action();
        case VerdaneTimelineRecord::Kind::commitment:
            return a.commitment() == b.commitment() || *a.commitment() == *b.commitment();
        case VerdaneTimelineRecord::Kind::practice:
            // An entry shows anew when it is a new map, even with equal content.
            return a.practice() == b.practice();
    }
    return false;
}

// The prefix keeps kinds apart: an action and a commitment that both have id 7 give "action:7" and
// "commitment:7".
QString listItemRecordKey(const VerdaneTimelineRecord& record) {
    switch (record.kind()) {
        case VerdaneTimelineRecord::Kind::action:
            return QStringLiteral("action:") + record.id();
        case VerdaneTimelineRecord::Kind::commitment:
            return QStringLiteral("commitment:") + record.id();
        case VerdaneTimelineRecord::Kind::practice:
            break;
    }
    return QStringLiteral("practice:") + record.id();
}

}  // namespace

QList<DateGroup> groupRecordsByDate(const QList<VerdaneTimelineRecord>& records,
                                    const std::function<QString(const QDateTime&)>& label) {
    QList<DateGroup> groups;
    // Maps a label to its group's position in `groups`. A position stays valid when the list
    // grows, which a pointer to a group might not.
    QHash<QString, qsizetype> index;
    for (const VerdaneTimelineRecord& record : records) {
        const QString day = label(record.timestamp());
        // Records of one day need not be adjacent: the labels A, B, A give group A with the first
        // and third record, then group B with the second.
        const auto found = index.constFind(day);
        if (found == index.constEnd()) {
            index.insert(day, groups.size());
            groups.append(DateGroup{day, {record}});
        } else {
            groups[*found].records.append(record);
        }
    }
    return groups;
}

QString VerdaneListItem::key() const {
    switch (kind) {
        case Kind::header:
            return QStringLiteral("day:") + label;
        case Kind::loading:
            return QStringLiteral("loading");
        case Kind::empty:
            return QStringLiteral("empty");
        case Kind::action:
        case Kind::actionRow:
            break;
    }
    QStringList parts;
    for (const VerdaneTimelineRecord& record : records) {
        parts.append(listItemRecordKey(record));
    }
    // The "row|" prefix separates a wide row that holds one record from the narrow entry of that
    // record: "row|action:7" against "action:7".
    return (kind == Kind::actionRow ? QStringLiteral("row|") : QString()) + parts.join(QLatin1Char('|'));
}

bool VerdaneListItem::sameAs(const VerdaneListItem& other) const {
    // The sizes are compared here, before the loop below uses one index for both lists.
    if (kind != other.kind || label != other.label || folded != other.folded || searchMode != other.searchMode ||
        records.size() != other.records.size() || localImages != other.localImages ||
        unreadAnalysis != other.unreadAnalysis) {
        return false;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!listItemSameRecord(records[i], other.records[i])) {
            return false;
        }
    }
    return true;
}

std::vector<VerdaneListItem> verdaneListItems(const VerdaneListInputs& inputs) {
    std::vector<VerdaneListItem> items;
    // The list then has this one entry, which is why the keys of the loading and empty kinds can
    // be fixed words.
    if (inputs.records.isEmpty()) {
        VerdaneListItem state;
        state.kind = inputs.loadingActions ? VerdaneListItem::Kind::loading : VerdaneListItem::Kind::empty;
        state.searchMode = inputs.searchMode;
        items.push_back(std::move(state));
        return items;
    }
    // Appends one element to each of the three lists, also when nothing was fetched, so that the
    // same index means the same record in all of them. Card data is looked up for actions only;
    // other records get absent values.
    const auto withCardData = [&inputs](VerdaneListItem& item, const VerdaneTimelineRecord& record) {
        item.records.append(record);
        const bool action = record.kind() == VerdaneTimelineRecord::Kind::action;
        const auto images = inputs.localImages.constFind(record.id());
        const auto unread = inputs.unreadAnalysis.constFind(record.id());
        item.localImages.append(action && images != inputs.localImages.constEnd() ? std::optional(*images)
                                                                                  : std::nullopt);
        item.unreadAnalysis.append(action && unread != inputs.unreadAnalysis.constEnd() ? std::optional(*unread)
                                                                                        : std::nullopt);
    };
    // `dayLabel` must be callable once there are records, as an empty std::function throws when
    // called.
    for (const DateGroup& group : groupRecordsByDate(inputs.records, inputs.dayLabel)) {
        VerdaneListItem header;
        header.kind = VerdaneListItem::Kind::header;
        header.label = group.label;
        // A day without an entry in `folded` counts as open.
        header.folded = inputs.folded.value(group.label, false);
        // The header is copied rather than moved, because its `folded` is read again right below.
        items.push_back(header);
        if (header.folded) {
            continue;
        }
        const qsizetype step = inputs.wide ? 2 : 1;
        // Three records in the wide layout give two rows: i = 0 takes records 0 and 1, and i = 2
        // takes record 2 alone.
        for (qsizetype i = 0; i < group.records.size(); i += step) {
            VerdaneListItem item;
            item.kind = inputs.wide ? VerdaneListItem::Kind::actionRow : VerdaneListItem::Kind::action;
            withCardData(item, group.records[i]);
            if (inputs.wide && i + 1 < group.records.size()) {
                withCardData(item, group.records[i + 1]);
            }
            items.push_back(std::move(item));
        }
    }
    return items;
}

}  // namespace verdane
