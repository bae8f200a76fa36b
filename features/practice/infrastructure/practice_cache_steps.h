#pragma once
// Cache updates of the practice repository that run inside one transaction of
// the account documents, on the database worker.
#include "core/database/account_document_store.h"
#include "features/practice/domain/practice_plan.h"

#include <optional>
#include <vector>

namespace verdane::practice_cache {

// For custom and seed-cycle plans: drops the stored occurrences of the plan
// that are no longer among its steps and stores every step.
void cacheFrozenOccurrences(AccountDocumentTransaction& documents, const PracticePlan& plan,
                            const std::vector<Json>* oldOccurrences = nullptr);
// A plan answer: calendar plans apart, the others with their frozen occurrences.
void savePlan(AccountDocumentTransaction& documents, const Json& plan);

}  // namespace verdane::practice_cache
