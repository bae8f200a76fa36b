#pragma once
// The entries of the coffee history list: one per request of the chosen kind,
// newest first as the history holds them; or the list's loading, error or
// empty state.
#include "core/localization/app_localizations.h"
#include "features/coffee/domain/coffee_entities.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

struct CoffeeHistoryListItem {
    enum class Kind { request, loading, error, empty };
    Kind kind = Kind::request;
    // request: the stored entry and the two lines its row shows.
    std::optional<CoffeeRequest> entry;
    bool daily = false;
    QString title;
    QString line;
    bool divider = false;  // a line above the row: every request row but the first

    // Unique within one list: the request id for a request.
    QString key() const;
    bool sameAs(const CoffeeHistoryListItem& other) const;
};

struct CoffeeHistoryListInputs {
    // Absent until the first read ends.
    const std::vector<CoffeeRequest>* entries = nullptr;
    bool failed = false;
    // Nothing (all), "Daily" or "Pro".
    std::optional<QString> kind;
    qint64 now = 0;  // epoch ms
};

std::vector<CoffeeHistoryListItem> coffeeHistoryListItems(const AppLocalizations& texts,
                                                          const CoffeeHistoryListInputs& inputs);

}  // namespace verdane
