/*
 * Writes a plan and its steps through the caller's transaction, so they are stored together or not
 * at all. A calendar-managed plan goes to its own collection without touching occurrences; any
 * other plan is stored first and its frozen steps are then reconciled with the occurrences already
 * there.
 */
#include "features/practice/infrastructure/practice_cache_steps.h"

#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/infrastructure/practice_collections.h"

#include <QSet>

namespace verdane::practice_cache {

void cacheFrozenOccurrences(AccountDocumentTransaction& documents, const PracticePlan& plan,
                            const std::vector<Json>* oldOccurrences) {
    if (!plan.hasFrozenOccurrences()) {
        return;
    }
    const std::vector<PracticeOccurrence> steps = plan.steps();
    QSet<QString> stepIds;
    for (const PracticeOccurrence& step : steps) {
        stepIds.insert(step.id());
    }
    const QString planId = plan.id();
    std::vector<Json> listed;
    // A caller that saves many plans passes one listing in, which spares a full listing per plan.
    if (oldOccurrences == nullptr) {
        listed = documents.list(practice_collection::occurrences);
        oldOccurrences = &listed;
    }
    for (const Json& stored : *oldOccurrences) {
        const std::optional<QString> owner = practice_json::textForm(stored, "planId");
        const std::optional<QString> id = practice_json::textForm(stored, "occurrenceId");
        // The owner check keeps the occurrences of other plans, which share this collection.
        if (owner == planId && id && !stepIds.contains(*id)) {
            documents.remove(practice_collection::occurrences, *id);
        }
    }
    for (const PracticeOccurrence& step : steps) {
        documents.put(practice_collection::occurrences, step.id(), step.json());
    }
}

void savePlan(AccountDocumentTransaction& documents, const Json& plan) {
    const PracticePlan model(plan);
    const Json* calendarManaged = practice_json::present(plan, "calendarManaged");
    // Only a real boolean true counts; a missing, null or textual value takes the ordinary path.
    if (calendarManaged != nullptr && calendarManaged->is_boolean() && calendarManaged->get<bool>()) {
        documents.put(practice_collection::calendarPlans, model.id(), plan);
        return;
    }
    documents.put(practice_collection::plans, model.id(), plan);
    cacheFrozenOccurrences(documents, model);
}

}  // namespace verdane::practice_cache
