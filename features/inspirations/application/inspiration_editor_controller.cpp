/*
 * Runs the editor as one state that coroutines and edits replace through update(). open() fills it
 * from the journal, the cache or the service; edits mark it dirty and start a timer that ends in
 * writeDraft(); save() writes and then queues the draft, which locks the fields until a reread
 * unlocks them. The controller can be destroyed during any wait, so the coroutines copy the
 * services they need and test a guard before touching it again. dirty_ tells writeDraft(), leave()
 * and the destructor whether anything is still unwritten.
 */
#include "features/inspirations/application/inspiration_editor_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/platform/logging.h"
#include "features/inspirations/application/inspiration_draft_reads.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"

#include <QUuid>

namespace verdane {
namespace {

using SyncState = InspirationDraft::SyncState;

// The last write of an editor that is going away: it runs on copies and outlives the editor.
QCoro::Task<> writeLeftDraft(std::shared_ptr<InspirationDrafts> drafts, InspirationEditorState state) {
    // Errors are only logged, because the editor that could show them may be gone already.
    try {
        auto saving = drafts->saveDraft(state.content, state.localId, state.record, state.tagIds, state.title);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        qCWarning(lcFeatures) << "The inspiration draft could not be written on leaving:" << error.what();
    } catch (...) {
        qCWarning(lcFeatures) << "The inspiration draft could not be written on leaving";
    }
}

InspirationEditorState openingState(const std::optional<QString>& localId, const std::optional<QString>& serverId) {
    InspirationEditorState state;
    // An editor opened on a record gets a fresh id too; open() replaces it if a local draft of
    // that record exists, and otherwise the first write uses it.
    state.localId = localId.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    state.editsExisting = localId || serverId;
    return state;
}

}  // namespace

qint64 InspirationEditorState::contentLimit() const {
    return metadata ? metadata->contentLimit() : inspirationDefaultContentLimit;
}

bool InspirationEditorState::keepsLegacyText() const {
    // With a limit of 5000, a record of 6000 code points gives true while its text is untouched
    // and false after one typed letter, because the typed text then differs from the stored one.
    return record && record->content() == content && inspirationCodePoints(content) > contentLimit();
}

std::optional<InspirationWriteRefusal> InspirationEditorState::refusalNow() const {
    return inspirationWriteRefusal({.title = title,
                                    .content = content,
                                    .tagCount = tagIds.size(),
                                    .storedContent = record ? record->content() : std::nullopt,
                                    .metadata = metadata});
}

// The base class is initialised before the members, so openingState() reads `serverId` before the
// last initialiser moves it away.
InspirationEditorController::InspirationEditorController(ProviderContainer& container,
                                                         std::optional<QString> localId,
                                                         std::optional<QString> serverId,
                                                         std::shared_ptr<OneShotTimers> timers)
    : StateNotifier(openingState(localId, serverId)),
      reads_(container.read(inspirationReadsProvider)),
      drafts_(container.read(inspirationDraftsProvider)),
      timers_(std::move(timers)),
      serverId_(std::move(serverId)) {
    if (drafts_) {
        // A queued draft is shown again once the sync has delivered or refused it.
        drafts_->watchDrafts(this, [this] {
            // In the other states the notice is ignored, so a reread cannot replace text that is
            // being typed.
            if (state().syncState == SyncState::queued) {
                tasks_.start(open());
            }
        });
    }
}

InspirationEditorController::~InspirationEditorController() {
    // Only an unlocked draft is written here; a queued one already belongs to the sync and must
    // not be overwritten.
    if (dirty_ && drafts_ && state().syncState == SyncState::draft) {
        // The state is copied into the coroutine, which starts at once and runs on after its task
        // object is dropped.
        auto writing = writeLeftDraft(drafts_, state());
        Q_UNUSED(writing);
    }
}

QCoro::Task<> InspirationEditorController::open() {
    if (!drafts_) {
        co_return;
    }
    // Each wait below can outlast the controller. The guard tells whether it still exists, and the
    // copies that follow stay usable without it.
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationReads> reads = reads_;
    const std::shared_ptr<InspirationDrafts> drafts = drafts_;
    const std::optional<QString> serverId = serverId_;
    const QString localId = state().localId;
    try {
        auto readingTags = reads->tags(true);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        // Without a server id the record already in the state is kept, so a reread after queueing
        // does not lose it.
        std::optional<InspirationRecord> record = state().record;
        std::optional<InspirationDraft> draft;
        if (serverId) {
            auto readingCached = reads->get(*serverId, true);
            std::optional<InspirationRecord> found;
            // The inner try turns a failed cached read into an empty result; a failure of the
            // service read after it reaches the outer handler and ends the opening.
            try {
                found = co_await std::move(readingCached);
            } catch (...) {
                // Not cached: read it from the service below.
            }
            if (!self) {
                co_return;
            }
            if (!found) {
                auto loading = reads->get(*serverId, false);
                found = co_await std::move(loading);
            }
            if (!self) {
                co_return;
            }
            record = std::move(found);
            // The editor knows only the record's id at this point, so the draft is searched by
            // that rather than by the local id.
            auto findingDraft = inspirationDraftOfRecord(drafts, *serverId);
            draft = co_await std::move(findingDraft);
        } else {
            auto readingDraft = inspirationDraftWithState(drafts, localId);
            draft = co_await std::move(readingDraft);
        }
        if (!self) {
            co_return;
        }
        update([&](InspirationEditorState& next) {
            // Keeps the fields locked until the limits are in as well; the second update sets it
            // to true.
            next.loaded = false;
            next.record = record;
            next.availableTags = std::move(tags);
            // A local draft wins over the record, since it holds changes the record does not have.
            // With neither, the title, text and tags stay as they are and the editor counts as an
            // unlocked draft.
            if (draft) {
                if (serverId) {
                    // Takes over the draft's id, so later writes change that draft instead of
                    // creating a second one for the same record.
                    next.localId = draft->localId;
                }
                next.title = draft->title;
                next.content = draft->content;
                next.tagIds = draft->tagIds;
                next.syncState = draft->syncState;
            } else if (record) {
                next.title = record->title().value_or(QString());
                next.content = record->content().value_or(QString());
                next.tagIds.clear();
                for (const InspirationTag& tag : record->tags()) {
                    next.tagIds << tag.id();
                }
                next.syncState = SyncState::draft;
            } else {
                next.syncState = SyncState::draft;
            }
            ++next.formSerial;
            ++next.tagsSerial;
        });
        // Only cached limits are read here, so the editor opens without waiting for the service to
        // send them; none cached means the default limit applies.
        auto readingLimits = reads->cachedMetadata();
        std::optional<InspirationMetadata> metadata = co_await std::move(readingLimits);
        if (!self) {
            co_return;
        }
        update([&](InspirationEditorState& next) {
            next.metadata = std::move(metadata);
            next.loaded = true;
        });
    } catch (...) {
        // The editor stays locked with the failure in its state, and the live read is skipped.
        // Calling open() again is the way out.
        if (self) {
            update([](InspirationEditorState& next) {
                next.loaded = false;
                next.failure = std::current_exception();
            });
        }
        co_return;
    }
    // The fields are already editable at this point; the live read only refreshes what surrounds
    // them.
    auto reading = readLiveLimits();
    co_await std::move(reading);
}

// The live limits and tags replace the cached ones; without a connection the cached ones stay.
QCoro::Task<> InspirationEditorController::readLiveLimits() {
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationReads> reads = reads_;
    try {
        auto readingMetadata = reads->metadata();
        InspirationMetadata metadata = co_await std::move(readingMetadata);
        auto readingTags = reads->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        // Applied only after both reads succeeded: if the tags fail, the new limits are dropped
        // too and the cached pair stays.
        update([&](InspirationEditorState& next) {
            next.metadata = std::move(metadata);
            next.availableTags = std::move(tags);
            ++next.tagsSerial;
        });
    } catch (const std::exception& error) {
        qCDebug(lcFeatures) << "The inspiration editor keeps its cached limits and tags:" << error.what();
    }
}

void InspirationEditorController::editTitle(QString title) {
    // Text equal to the state is ignored, so a view that copies the state into its field and
    // reports it back neither marks the draft dirty nor starts a write.
    if (!state().editable() || title == state().title) {
        return;
    }
    update([&](InspirationEditorState& next) { next.title = std::move(title); });
    changed();
}

void InspirationEditorController::editContent(QString content) {
    if (!state().editable() || content == state().content) {
        return;
    }
    // formSerial stays as it is: raising it would make the view copy the text again while the user
    // types.
    update([&](InspirationEditorState& next) { next.content = std::move(content); });
    changed();
}

void InspirationEditorController::chooseTags(QStringList tagIds) {
    if (!state().editable()) {
        return;
    }
    update([&](InspirationEditorState& next) {
        next.tagIds = std::move(tagIds);
        ++next.tagsSerial;
    });
    changed();
}

void InspirationEditorController::changed() {
    dirty_ = true;
    // Each change replaces the pending timer and starts the delay anew: after edits at 0 and 200
    // ms, autosave_ holds a write due at 500 ms.
    autosave_ = timers_->start(std::chrono::milliseconds(300), [this] { tasks_.start(writeDraft()); });
}

QCoro::Task<> InspirationEditorController::writeDraft() {
    if (!drafts_ || !dirty_) {
        co_return;
    }
    const auto self = guardOf(this);
    // Cleared before the write, not after it: an edit made during the wait sets it again and so
    // gets its own write.
    dirty_ = false;
    const InspirationEditorState& now = state();
    try {
        auto saving = drafts_->saveDraft(now.content, now.localId, now.record, now.tagIds, now.title);
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            // Marks the change as unwritten again, so a later write, or the one on leaving, takes
            // it along.
            dirty_ = true;
            fail(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditorController::save() {
    // The saving flag turns away a second Save while the first is still running.
    if (!drafts_ || !state().editable() || state().saving) {
        co_return;
    }
    const auto self = guardOf(this);
    // The check runs on the text as typed, before formatting. A refusal changes nothing else, so
    // the user can correct the text and save again.
    if (const std::optional<InspirationWriteRefusal> refusal = state().refusalNow()) {
        update([&](InspirationEditorState& next) { next.refusal = refusal; });
        co_return;
    }
    // This save writes the current fields itself, so the pending autosave is dropped and nothing
    // counts as unwritten.
    autosave_.reset();
    dirty_ = false;
    update([](InspirationEditorState& next) {
        next.content = inspirationFormatContent(next.content);
        next.refusal.reset();
        next.saving = true;
        // The formatted text replaces what was typed, so the view has to copy the fields again.
        ++next.formSerial;
    });
    const std::shared_ptr<InspirationDrafts> drafts = drafts_;
    // A full copy, so the same text and id are used across both waits even if the state changes or
    // the controller goes away.
    const InspirationEditorState saving = state();
    try {
        auto writing = drafts->saveDraft(saving.content, saving.localId, saving.record, saving.tagIds,
                                             saving.title.trimmed());
        co_await std::move(writing);
        if (!self) {
            co_return;
        }
        // Queued only after the write has ended; otherwise the sync could pick up an older text.
        // If the editor goes away in between, the draft is written but stays unqueued.
        auto queueing = drafts->queueDraft(saving.localId);
        co_await std::move(queueing);
        if (!self) {
            co_return;
        }
        update([](InspirationEditorState& next) {
            next.saving = false;
            // Locks the fields, because editable() asks for the draft state; from now on the
            // watcher rereads the draft on each notice.
            next.syncState = SyncState::queued;
            next.saved = true;
        });
    } catch (...) {
        if (self) {
            // The sync state is not touched, so the editor is unlocked again and Save can be
            // repeated.
            update([](InspirationEditorState& next) {
                next.saving = false;
                next.failure = std::current_exception();
            });
        }
    }
}

QCoro::Task<> InspirationEditorController::review(ReviewQuestion ask) {
    if (!drafts_ || state().reviewing) {
        co_return;
    }
    update([](InspirationEditorState& next) { next.reviewing = true; });
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationReads> reads = reads_;
    const std::shared_ptr<InspirationDrafts> drafts = drafts_;
    const QString localId = state().localId;
    try {
        auto readingDraft = drafts->draft(localId);
        const std::optional<Json> stored = co_await std::move(readingDraft);
        const std::optional<InspirationDraft> draft =
            stored ? std::optional(InspirationDraft::fromJson(*stored)) : std::nullopt;
        std::optional<InspirationRecord> latest;
        // A refused new idea has no record behind it, so the question is asked with an empty
        // `latest`.
        if (draft && draft->serverId) {
            auto loading = reads->get(*draft->serverId, false);
            latest = co_await std::move(loading);
        }
        auto readingTags = reads->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(readingTags);
        if (!self) {
            co_return;
        }
        // Shows the journal's text, and falls back to the editor's own if the draft is no longer
        // there.
        auto asking = ask(draft ? draft->content : state().content, latest);
        const bool edit = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (edit) {
            auto unlocking = drafts->unlockRejectedDraft(localId, latest);
            co_await std::move(unlocking);
            if (!self) {
                co_return;
            }
            // Only the record beneath the draft is exchanged; title, text and chosen tags stay as
            // typed, and the next Save builds on the latest record.
            update([&](InspirationEditorState& next) {
                next.record = latest;
                next.availableTags = std::move(tags);
                ++next.tagsSerial;
                next.refusal.reset();
                next.failure = nullptr;
            });
        }
    } catch (...) {
        if (self) {
            fail(std::current_exception());
        }
    }
    // Reached after an edit, a cancel and a failure alike, so the reviewing flag cannot stay set
    // and block the next review.
    if (!self) {
        co_return;
    }
    update([](InspirationEditorState& next) { next.reviewing = false; });
    // The journal decides what the editor is now: unlocked after an edit, still refused after a cancel.
    try {
        auto rereading = inspirationDraftWithState(drafts, localId);
        const std::optional<InspirationDraft> now = co_await std::move(rereading);
        // If the draft has left the journal, the sync state stays as it was.
        if (self && now) {
            update([&](InspirationEditorState& next) { next.syncState = now->syncState; });
        }
    } catch (...) {
        if (self) {
            fail(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditorController::reloadTags() {
    if (!drafts_) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<InspirationReads> reads = reads_;
    try {
        auto reading = reads->tags(false);
        std::vector<InspirationTag> tags = co_await std::move(reading);
        if (self) {
            update([&](InspirationEditorState& next) {
                next.availableTags = std::move(tags);
                ++next.tagsSerial;
            });
        }
    } catch (...) {
        // Shown to the user, unlike a failure in readLiveLimits(), which is only logged.
        if (self) {
            fail(std::current_exception());
        }
    }
}

QCoro::Task<> InspirationEditorController::leave() {
    // Drops the pending autosave, since the final write below covers the same change.
    autosave_.reset();
    const InspirationEditorState& now = state();
    if (dirty_ && drafts_ && now.syncState == SyncState::draft &&
        !(now.content.trimmed().isEmpty() && now.title.trimmed().isEmpty())) {
        // Cleared before the wait, so the destructor does not write the same change again if the
        // view closes meanwhile.
        dirty_ = false;
        auto writing = writeLeftDraft(drafts_, now);
        co_await std::move(writing);
    }
}

void InspirationEditorController::clearFailure() {
    update([](InspirationEditorState& next) { next.failure = nullptr; });
}

void InspirationEditorController::fail(std::exception_ptr error) {
    update([&](InspirationEditorState& next) { next.failure = std::move(error); });
}

}  // namespace verdane
