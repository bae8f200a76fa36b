/*
 * Turns stored coffee requests into plain row values, without touching widgets.
 * coffeeHistoryListItems() settles failure, then absence, then the kind filter, so its result
 * holds at least one item. key() names an item and sameAs() tells whether two items look alike.
 */
#include "features/coffee/presentation/pages/coffee_history_list_items.h"

#include "core/messages/feature_message.h"

namespace verdane {

QString CoffeeHistoryListItem::key() const {
    switch (kind) {
        case Kind::loading:
            return QStringLiteral("loading");
        case Kind::error:
            return QStringLiteral("error");
        case Kind::empty:
            return QStringLiteral("empty");
        case Kind::request:
            break;
    }
    return QStringLiteral("request:") + (entry ? entry->requestId() : QString());
}

bool CoffeeHistoryListItem::sameAs(const CoffeeHistoryListItem& other) const {
    // Compares what a row draws; the stored entry behind it takes no part.
    return kind == other.kind && daily == other.daily && divider == other.divider && title == other.title && line == other.line;
}

std::vector<CoffeeHistoryListItem> coffeeHistoryListItems(const AppLocalizations& texts,
                                                          const CoffeeHistoryListInputs& inputs) {
    using Kind = CoffeeHistoryListItem::Kind;
    // Tested first because the page also has null entries after a failed read, which would
    // otherwise pass for loading.
    if (inputs.failed) {
        return {{.kind = Kind::error}};
    }
    if (!inputs.entries) {
        return {{.kind = Kind::loading}};
    }
    std::vector<CoffeeHistoryListItem> items;
    for (const CoffeeRequest& entry : *inputs.entries) {
        const bool daily = entry.isDaily();
        const QString kind = daily ? QStringLiteral("Daily") : QStringLiteral("Pro");
        if (inputs.kind && *inputs.kind != kind) {
            continue;
        }
        // The divider is worked out before the push, so the first row kept has none even if
        // earlier entries were filtered out: Pro, Daily, Daily under "Daily" gives false, true.
        items.push_back({.kind = Kind::request,
                         .entry = entry,
                         .daily = daily,
                         .title = featureMessage(texts, QStringLiteral("zavo{p0}"), {kind}),
                         .line = entry.createdAtText() + entry.historyStatusSuffix(texts, inputs.now),
                         .divider = !items.empty()});
    }
    if (items.empty()) {
        items.push_back({.kind = Kind::empty});
    }
    return items;
}

}  // namespace verdane
