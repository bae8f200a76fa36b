#include "features/verdane/application/verdane_state.h"

#include <QHashFunctions>

namespace verdane {
namespace {

// The branch is picked at compile time, so numbers and strings need no toString while any other
// element type must have one. Ids 3 and 8 give "[3, 8]" and an empty list gives "[]". Strings are
// not quoted, so one element "a, b" reads like two.
template <typename T>
QString verdaneStateListText(const QList<T>& items) {
    QStringList parts;
    for (const auto& item : items) {
        if constexpr (std::is_same_v<T, qint64>) {
            parts << QString::number(item);
        } else if constexpr (std::is_same_v<T, QString>) {
            parts << item;
        } else {
            parts << item.toString();
        }
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString verdaneStateFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Calls text only when there is a value, so an unset optional is not dereferenced. An unset
// keyword prints null, while a set but empty one prints nothing after its label.
template <typename T, typename Text>
QString verdaneStateOptional(const std::optional<T>& value, Text text) {
    return value ? text(*value) : QStringLiteral("null");
}

}  // namespace

// Writes out the loaded actions and commitments in full, and the filtered list besides, so the
// text grows with the pages loaded.
QString VerdaneState::toString() const {
    // Milliseconds are kept so that two close times stay distinct. A local time prints without an
    // offset, as in 2024-05-01T09:30:00.000, and an invalid one prints as empty text.
    const auto dateText = [](const QDateTime& time) { return time.toString(Qt::ISODateWithMs); };
    const QStringList fields = {
        QStringLiteral("actions: ") + verdaneStateListText(actions),
        QStringLiteral("filteredActions: ") + verdaneStateListText(filteredActions),
        QStringLiteral("isLoadingActions: ") + verdaneStateFlag(isLoadingActions),
        QStringLiteral("isLoadingMoreActions: ") + verdaneStateFlag(isLoadingMoreActions),
        QStringLiteral("hasMoreActions: ") + verdaneStateFlag(hasMoreActions),
        QStringLiteral("currentPage: ") + QString::number(currentPage),
        QStringLiteral("totalPages: ") + QString::number(totalPages),
        QStringLiteral("totalItems: ") + QString::number(totalItems),
        QStringLiteral("isSyncingInBackground: ") + verdaneStateFlag(isSyncingInBackground),
        QStringLiteral("pendingCommitments: ") + verdaneStateListText(pendingCommitments),
        QStringLiteral("allCommitments: ") + verdaneStateListText(allCommitments),
        QStringLiteral("isLoadingCommitments: ") + verdaneStateFlag(isLoadingCommitments),
        QStringLiteral("isCommitmentsModuleCollapsed: ") + verdaneStateFlag(isCommitmentsModuleCollapsed),
        QStringLiteral("isSearchMode: ") + verdaneStateFlag(isSearchMode),
        QStringLiteral("searchKeyword: ") + verdaneStateOptional(searchKeyword, [](const QString& k) { return k; }),
        QStringLiteral("searchType: ") +
            verdaneStateOptional(searchType, [](domain::ActionType t) { return domain::actionTypeJsonValue(t); }),
        QStringLiteral("searchSeedIds: ") + verdaneStateListText(searchSeedIds),
        QStringLiteral("searchCustomSeedIds: ") + verdaneStateListText(QList<QString>(searchCustomSeedIds)),
        QStringLiteral("searchStartDate: ") + verdaneStateOptional(searchStartDate, dateText),
        QStringLiteral("searchEndDate: ") + verdaneStateOptional(searchEndDate, dateText),
        QStringLiteral("failure: ") + verdaneStateOptional(failure, [](const Failure& f) { return f.toString(); }),
        QStringLiteral("successMessageCode: ") + successMessageCode,
    };
    return QStringLiteral("VerdaneState(") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Equal states must give equal hashes, so a field may be mixed in only if equality compares it
// too; leaving one out merely costs more collisions. Each call walks all the lists, so its cost
// grows with the loaded records.
size_t qHash(const VerdaneState& state, size_t seed) {
    QtPrivate::QHashCombine combine;
    // An unset optional adds a fixed number instead of being skipped. A real value may happen to
    // hash to the same number, which is only a collision for equality to settle.
    const auto optionalHash = [](const auto& value, auto hash) -> size_t { return value ? hash(*value) : 0x9e37; };
    seed = combine(seed, QStringLiteral("VerdaneState"));
    // Element order counts: the same actions in another order normally hash differently. The range
    // is hashed with the default seed, and the caller's seed enters through combine.
    seed = combine(seed, qHashRange(state.actions.begin(), state.actions.end()));
    seed = combine(seed, qHashRange(state.filteredActions.begin(), state.filteredActions.end()));
    seed = combine(seed, state.isLoadingActions);
    seed = combine(seed, state.isLoadingMoreActions);
    seed = combine(seed, state.hasMoreActions);
    seed = combine(seed, state.currentPage);
    seed = combine(seed, state.totalPages);
    seed = combine(seed, state.totalItems);
    seed = combine(seed, state.isSyncingInBackground);
    seed = combine(seed, qHashRange(state.pendingCommitments.begin(), state.pendingCommitments.end()));
    seed = combine(seed, qHashRange(state.allCommitments.begin(), state.allCommitments.end()));
    seed = combine(seed, state.isLoadingCommitments);
    seed = combine(seed, state.isCommitmentsModuleCollapsed);
    seed = combine(seed, state.isSearchMode);
    seed = combine(seed, optionalHash(state.searchKeyword, [](const QString& k) { return qHash(k); }));
    // Uses the enumerator's number, whereas toString prints its JSON value.
    seed = combine(seed, optionalHash(state.searchType, [](domain::ActionType t) { return size_t(t); }));
    seed = combine(seed, qHashRange(state.searchSeedIds.begin(), state.searchSeedIds.end()));
    seed = combine(seed, qHashRange(state.searchCustomSeedIds.begin(), state.searchCustomSeedIds.end()));
    seed = combine(seed, optionalHash(state.searchStartDate, [](const QDateTime& d) { return qHash(d); }));
    seed = combine(seed, optionalHash(state.searchEndDate, [](const QDateTime& d) { return qHash(d); }));
    seed = combine(seed, optionalHash(state.failure, [](const Failure& f) { return f.hash(); }));
    seed = combine(seed, state.successMessageCode);
    return seed;
}

}  // namespace verdane
