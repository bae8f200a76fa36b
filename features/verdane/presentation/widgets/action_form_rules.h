#pragma once
// The rules of the action forms that do not depend on a view: which goals a
// form offers, and when a form holds changes that a tap outside must not
// throw away.
#include "features/goals/domain/entities/goal_entities.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <optional>

namespace verdane {

// What an action form holds at a moment.
struct ActionFormValues {
    QString content;
    QString description;
    QString partnerText;
    std::optional<QString> partnerUserId;
    QString partnerPermission = QStringLiteral("NOTICE");
    domain::ActionType type = domain::ActionType::positive;
    std::optional<qint64> rank;
    QList<qint64> seedIds;
    QStringList customSeedIds;
    QStringList goalIds;
    // Uploaded images that stay (edit), images picked in this form, device-only images that stay (edit).
    QStringList keptImageNames;
    QStringList newImages;
    QStringList keptLocalImages;
    bool submitting = false;

    // The starting values of an edit of `action`.
    static ActionFormValues of(const domain::ActionEntity& action);
};

// The goals in progress, not deleted, that share a predefined or a custom
// seed with the chosen ones, in the list's order.
QList<Goal> actionOfferedGoals(const QList<Goal>& goals, const QList<qint64>& seedIds,
                               const QStringList& customSeedIds);

// The same members, whatever their order and repeats.
template <typename T>
bool actionSameItems(const QList<T>& a, const QList<T>& b) {
    const QSet<T> left(a.begin(), a.end());
    const QSet<T> right(b.begin(), b.end());
    return left == right;
}

// Anything entered in a new record's form (or a save running).
bool actionAddHasUnsavedChanges(const ActionFormValues& values, bool aiRunning = false);
// Anything that differs from the action being edited (or a save running).
bool actionEditHasUnsavedChanges(const domain::ActionEntity& action, const ActionFormValues& values);

}  // namespace verdane
