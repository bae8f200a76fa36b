#pragma once
// The flat entries of the home list: a header for each day of the timeline
// (foldable), then that day's records one per entry, or two per entry side
// by side in the wide layout; or the list's loading or empty state.
#include "features/verdane/domain/entities/verdane_timeline.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace verdane {

// One day of the timeline: its label and its records in timeline order.
struct DateGroup {
    QString label;
    QList<domain::VerdaneTimelineRecord> records;
};

// Groups records by their day label in the order the labels first occur.
QList<DateGroup> groupRecordsByDate(const QList<domain::VerdaneTimelineRecord>& records,
                                    const std::function<QString(const QDateTime&)>& label);

struct VerdaneListItem {
    enum class Kind { header, action, actionRow, loading, empty };
    Kind kind = Kind::action;
    // header: the day's label and whether it is folded.
    QString label;
    bool folded = false;
    // action: one record; actionRow: one or two.
    QList<domain::VerdaneTimelineRecord> records;
    // empty: which texts it shows.
    bool searchMode = false;
    // The prefetched card data of each record (absent when none was fetched).
    QList<std::optional<QStringList>> localImages;
    QList<std::optional<bool>> unreadAnalysis;

    // Unique within one list.
    QString key() const;
    // Whether both show the same (records compared by value).
    bool sameAs(const VerdaneListItem& other) const;
};

struct VerdaneListInputs {
    QList<domain::VerdaneTimelineRecord> records;
    bool loadingActions = false;
    bool searchMode = false;
    bool wide = false;
    QHash<QString, bool> folded;
    std::function<QString(const QDateTime&)> dayLabel;
    QHash<QString, QStringList> localImages;
    QHash<QString, bool> unreadAnalysis;
};

std::vector<VerdaneListItem> verdaneListItems(const VerdaneListInputs& inputs);

}  // namespace verdane
