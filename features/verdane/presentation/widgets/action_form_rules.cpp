/*
 * Decides what an edit form starts from, which goals a form may offer and whether closing it would
 * lose input. The functions keep no state: the caller passes in the current values each time. An
 * edit starts from ActionFormValues::of and is later compared with the action, so the fallbacks
 * for absent fields must agree in both places.
 */
#include "features/verdane/presentation/widgets/action_form_rules.h"

namespace verdane {

// Leaves newImages empty and submitting false, so an untouched edit compares as unchanged.
ActionFormValues ActionFormValues::of(const domain::ActionEntity& action) {
    ActionFormValues values;
    values.content = action.title;
    values.description = action.description.value_or(QString());
    values.partnerText = action.seedPartner.value_or(QString());
    values.partnerUserId = action.seedPartnerUserId;
    // actionEditHasUnsavedChanges uses the same fallback; a different one here would mark an
    // action without a permission as changed at once.
    values.partnerPermission = action.seedPartnerPermission.value_or(QStringLiteral("NOTICE"));
    values.type = action.type;
    values.rank = action.actionRank;
    values.seedIds = action.seedIds;
    values.customSeedIds = action.customSeedIds;
    values.goalIds = action.goalIds;
    values.keptImageNames = action.imageNames;
    values.keptLocalImages = action.localImagePaths;
    return values;
}

QList<Goal> actionOfferedGoals(const QList<Goal>& goals, const QList<qint64>& seedIds,
                               const QStringList& customSeedIds) {
    QList<Goal> offered;
    for (const Goal& goal : goals) {
        if (goal.status != GoalStatus::inProgress || goal.deleted) {
            continue;
        }
        // One shared seed of either kind is enough, and the flag appends a goal once however many
        // it shares. With both chosen lists empty no goal is offered.
        bool shares = false;
        for (int seed : goal.seedIds) {
            shares = shares || seedIds.contains(qint64(seed));
        }
        for (const QString& seed : goal.customSeedIds) {
            shares = shares || customSeedIds.contains(seed);
        }
        if (shares) {
            offered.append(goal);
        }
    }
    return offered;
}

bool actionAddHasUnsavedChanges(const ActionFormValues& values, bool aiRunning) {
    // Texts are tested untrimmed, so a lone space counts as input, as does a type other than the
    // positive default.
    return values.submitting || aiRunning || !values.content.isEmpty() || !values.description.isEmpty() ||
           !values.partnerText.isEmpty() || values.type != domain::ActionType::positive || !values.seedIds.isEmpty() ||
           !values.customSeedIds.isEmpty() || !values.goalIds.isEmpty() || !values.newImages.isEmpty() ||
           values.rank.has_value();
}

bool actionEditHasUnsavedChanges(const domain::ActionEntity& action, const ActionFormValues& values) {
    if (values.submitting) {
        return true;
    }
    // Seed and goal ids compare as sets, so {3, 5} against {5, 3} is no change; image names and
    // local paths compare as lists, where order counts.
    const bool same = values.content == action.title && values.description == action.description.value_or(QString()) &&
                      values.partnerUserId == action.seedPartnerUserId &&
                      values.partnerPermission == action.seedPartnerPermission.value_or(QStringLiteral("NOTICE")) &&
                      values.partnerText == action.seedPartner.value_or(QString()) && values.type == action.type &&
                      values.rank == action.actionRank && actionSameItems(values.seedIds, action.seedIds) &&
                      actionSameItems(values.customSeedIds, action.customSeedIds) &&
                      actionSameItems(values.goalIds, action.goalIds) && values.keptImageNames == action.imageNames &&
                      values.newImages.isEmpty() && values.keptLocalImages == action.localImagePaths;
    return !same;
}

}  // namespace verdane
