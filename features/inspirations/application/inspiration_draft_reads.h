#pragma once
// The local drafts as the views read them: each with where the sync has it.
#include "features/inspirations/domain/inspiration_draft.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class InspirationDrafts;

QCoro::Task<std::optional<InspirationDraft>> inspirationDraftWithState(
    std::shared_ptr<InspirationDrafts> drafts, QString localId);
// The local draft that edits the record `serverId`, if any.
QCoro::Task<std::optional<InspirationDraft>> inspirationDraftOfRecord(
    std::shared_ptr<InspirationDrafts> drafts, QString serverId);

}  // namespace verdane
