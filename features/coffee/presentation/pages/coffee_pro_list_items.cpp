/*
 * Maps loaded actions to list items one to one and in order, with a single empty item when there
 * are none.
 */
#include "features/coffee/presentation/pages/coffee_pro_list_items.h"

namespace verdane {

QString CoffeeProListItem::key() const {
    // The prefix keeps the two sorts of key apart: an action whose id is "empty" gets
    // "action:empty".
    return kind == Kind::empty ? QStringLiteral("empty") : QStringLiteral("action:") + action.id;
}

bool CoffeeProListItem::sameAs(const CoffeeProListItem& other) const {
    return kind == other.kind && action == other.action;
}

std::vector<CoffeeProListItem> coffeeProListItems(const QList<domain::ActionEntity>& actions) {
    if (actions.isEmpty()) {
        return {{.kind = CoffeeProListItem::Kind::empty}};
    }
    std::vector<CoffeeProListItem> items;
    items.reserve(actions.size());
    for (const domain::ActionEntity& action : actions) {
        items.push_back({.kind = CoffeeProListItem::Kind::action, .action = action});
    }
    return items;
}

}  // namespace verdane
