#pragma once
// A local draft of an inspiration as the editor and the detail page read it:
// the form's fields, the record it edits, and where the sync has it.
#include "core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace verdane {

struct InspirationDraft {
    enum class SyncState {
        draft,   // being written; editable
        queued,  // saved and waiting for the background sync
        review,  // the service refused it: reviewed against the record before it unlocks
    };

    QString localId;
    // The record the draft edits; none for a new idea.
    std::optional<QString> serverId;
    QString title;
    QString content;
    QStringList tagIds;
    SyncState syncState = SyncState::draft;

    // Reads the stored draft; a missing or unknown "syncState" is a plain draft.
    static InspirationDraft fromJson(const Json& value);
};

}  // namespace verdane
