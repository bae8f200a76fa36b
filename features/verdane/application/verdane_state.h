#pragma once
// What the home page shows: the loaded window of actions, the search results,
// the commitments and the outcome of the last operation. Every change
// publishes a new value; a published one is never changed.
#include "core/error/failure.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

// The outcome codes a write sets into `successMessageCode`.
namespace verdaneOutcome {
inline const QString actionCreated = QStringLiteral("verdane_action_create_success");
inline const QString actionUpdated = QStringLiteral("verdane_action_update_success");
inline const QString actionDeleted = QStringLiteral("verdane_action_delete_success");
inline const QString commitmentCreated = QStringLiteral("verdane_commitment_create_success");
inline const QString commitmentFulfilled = QStringLiteral("verdane_commitment_fulfilled_success");
inline const QString commitmentDeleted = QStringLiteral("verdane_commitment_delete_success");
}  // namespace verdaneOutcome

struct VerdaneState {
    // The loaded window of actions, in the order each operation states.
    QList<domain::ActionEntity> actions;
    // What the list shows: `actions` newest first, or the search results in search mode.
    QList<domain::ActionEntity> filteredActions;
    // The first load has nothing to show yet.
    bool isLoadingActions = false;
    bool isLoadingMoreActions = false;
    bool hasMoreActions = false;
    // The last page (of 50) the window holds.
    qint64 currentPage = 1;
    qint64 totalPages = 1;
    qint64 totalItems = 0;
    bool isSyncingInBackground = false;
    // The open commitments, by deadline.
    QList<domain::CommitmentEntity> pendingCommitments;
    // Every commitment, by deadline.
    QList<domain::CommitmentEntity> allCommitments;
    bool isLoadingCommitments = false;
    bool isCommitmentsModuleCollapsed = false;
    bool isSearchMode = false;
    std::optional<QString> searchKeyword;
    std::optional<domain::ActionType> searchType;
    QList<qint64> searchSeedIds;
    QStringList searchCustomSeedIds;
    std::optional<QDateTime> searchStartDate;
    std::optional<QDateTime> searchEndDate;
    // The last failure for the page to show, in words a user can read.
    std::optional<Failure> failure;
    // The code of the last successful write (verdaneOutcome), "" when none;
    // the home page shows its text.
    QString successMessageCode;

    bool operator==(const VerdaneState&) const = default;

    // A changed copy: state.copyWith([](VerdaneState& s) { s.failure.reset(); }).
    template <typename Edit>
    VerdaneState copyWith(Edit edit) const {
        VerdaneState copy = *this;
        edit(copy);
        return copy;
    }

    // "VerdaneState(actions: [...], filteredActions: [...], ...)", for logs.
    QString toString() const;
};

size_t qHash(const VerdaneState& state, size_t seed = 0);

}  // namespace verdane
