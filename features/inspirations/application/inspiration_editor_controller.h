#pragma once
// What the editor of one inspiration shows and does: a new idea, a local
// draft or a record. Every change is written to the local draft 300 ms later;
// saving queues the draft for the background sync. A queued draft is locked
// until it is delivered; a refused one is reviewed against the record and
// unlocked. Failures end in the state, never as an error the view must catch.
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/inspirations/domain/inspiration_draft.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_write_rules.h"

#include <QCoroTask>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class InspirationDrafts;
class InspirationReads;
class ProviderContainer;

struct InspirationEditorState {
    QString localId;
    // Opened on a draft or a record rather than for a new idea.
    bool editsExisting = false;
    QString title;
    QString content;
    QStringList tagIds;
    std::vector<InspirationTag> availableTags;
    // The record the draft edits, as last read.
    std::optional<InspirationRecord> record;
    // The service's limits; none until they were read once.
    std::optional<InspirationMetadata> metadata;
    InspirationDraft::SyncState syncState = InspirationDraft::SyncState::draft;
    // The draft or record is shown and edits are followed.
    bool loaded = false;
    bool saving = false;
    bool reviewing = false;
    // Queued by Save: the editor may close.
    bool saved = false;
    // The last failure; while not loaded, only a retry of the load unlocks the editor.
    std::exception_ptr failure;
    // The check that refused the last Save.
    std::optional<InspirationWriteRefusal> refusal;
    // Raised whenever a read or a save replaced the fields: the view copies them then.
    int formSerial = 0;
    // Raised whenever the tags on offer or the chosen ones changed.
    int tagsSerial = 0;

    bool editable() const { return loaded && syncState == InspirationDraft::SyncState::draft; }
    qint64 contentLimit() const;
    // A record stored under a higher limit keeps its unchanged text.
    bool keepsLegacyText() const;
    // Why Save would be refused now, or none.
    std::optional<InspirationWriteRefusal> refusalNow() const;
};

class InspirationEditorController : public StateNotifier<InspirationEditorState> {
public:
    // `localId` opens a draft, `serverId` a record; neither makes a new idea.
    // A guest has no inspirations: the editor then stays locked.
    InspirationEditorController(ProviderContainer& container, std::optional<QString> localId,
                                std::optional<QString> serverId,
                                std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    // A change not yet written goes to the draft after the editor is gone.
    ~InspirationEditorController() override;

    // Reads the draft or record, then the limits and tags; also the retry after a failed read.
    QCoro::Task<> open();

    // ---- edits (ignored unless editable)
    void editTitle(QString title);
    void editContent(QString content);
    void chooseTags(QStringList tagIds);

    // Writes a change now rather than at the end of the delay.
    QCoro::Task<> writeDraft();
    // The Save button: checks, formats the text, writes and queues the draft.
    QCoro::Task<> save();
    // Reviews a refused draft: `ask` shows the draft beside the latest record and
    // answers whether to edit; editing unlocks the draft on the latest record.
    using ReviewQuestion =
        std::function<QCoro::Task<bool>(QString typed, std::optional<InspirationRecord> latest)>;
    QCoro::Task<> review(ReviewQuestion ask);
    // Re-reads the tags after the tag manager closed; chosen tags that were deleted stay chosen.
    QCoro::Task<> reloadTags();
    // Ends with the final write; the view may close afterwards.
    QCoro::Task<> leave();
    void clearFailure();
    // Shows a failure the view met itself (the clipboard).
    void fail(std::exception_ptr error);

private:
    QCoro::Task<> readLiveLimits();
    void changed();

    std::shared_ptr<InspirationReads> reads_;
    std::shared_ptr<InspirationDrafts> drafts_;
    std::shared_ptr<OneShotTimers> timers_;
    std::optional<QString> serverId_;
    bool dirty_ = false;
    std::unique_ptr<PendingTimer> autosave_;
    OwnedTasks tasks_;
};

}  // namespace verdane
