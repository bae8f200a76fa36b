#pragma once
// The entries of the Pro selection list: one per loaded action in the order
// the search answered, or the empty state when nothing matched. Whether a row
// is selected is not part of its entry: ticking a box keeps the row's view.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QList>
#include <QString>

#include <vector>

namespace verdane {

struct CoffeeProListItem {
    enum class Kind { action, empty };
    Kind kind = Kind::action;
    domain::ActionEntity action;

    QString key() const;
    bool sameAs(const CoffeeProListItem& other) const;
};

std::vector<CoffeeProListItem> coffeeProListItems(const QList<domain::ActionEntity>& actions);

}  // namespace verdane
