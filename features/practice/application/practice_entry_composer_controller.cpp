/*
 * Holds the form of one practice entry, applies edits to it while it is unlocked, and carries out
 * the save. save() tests completeness, opening time and origin without suspending, then
 * saveAttempt() keeps the picked images and either queues the entry or builds an append body and
 * sends it. Once that body is in the state, later saves skip all of this and go straight to
 * sendAppend(). Because the account can change or the controller can go at each suspension, the
 * save steps test both again before they touch the state.
 */
#include "features/practice/application/practice_entry_composer_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/platform/settled.h"
#include "features/auth/application/auth_providers.h"
#include "features/practice/application/practice_entry_writer.h"
#include "features/practice/application/practice_providers.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/action_repository.h"
#include "features/verdane/domain/repositories/commitment_repository.h"

#include <QSet>
#include <QUuid>

namespace verdane {

namespace {

// A save given up because another account signed in while it ran.
const QString practiceComposerAccountChanged = QStringLiteral("账号已切换，请重新打开");

// The first section is looked up before the form is moved into the state; after the move there
// would be nothing left to search.
PracticeComposerState practiceComposerInitialState(PracticeComposerForm form) {
    PracticeComposerState state;
    state.expandedId = practiceFirstSectionId(form);
    state.form = std::move(form);
    return state;
}

}  // namespace

QString practiceNewId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

PracticeEntryComposerController::PracticeEntryComposerController(ProviderContainer& container,
                                                                 PracticeComposerOpening opening,
                                                                 PracticeIdMaker newId)
    : StateNotifier(PracticeComposerState{}),
      container_(container),
      opening_(std::move(opening)),
      newId_(newId ? std::move(newId) : PracticeIdMaker(practiceNewId)),
      owner_(*container.read(currentUserIdProvider)) {
    // Made once per controller and never renewed, so a repeated append carries the same id as the
    // first try. The state is filled here and not in the base initializer because building the
    // form needs opening_ and newId_, which are initialized after the base.
    requestId_ = newId_();
    setState(practiceComposerInitialState(practiceComposerStart(opening_, newId_)));
    // The baseline for changed(), taken after the opening was read in, so records that came with
    // the opening do not count as edits.
    initialContent_ = practiceContentSnapshot(state().form);
}

// A pending append locks the form even between saves: its body is already built, so a later edit
// would show on the page but not be sent.
bool PracticeEntryComposerController::locked() const { return state().saving || state().pendingAppend.has_value(); }

bool PracticeEntryComposerController::ready() const {
    return practiceComposerReady(state().form, opening_.type, state().pendingAppend.has_value());
}

bool PracticeEntryComposerController::hasEntries() const { return practiceHasEntries(state().form); }

bool PracticeEntryComposerController::changed() const {
    return practiceContentSnapshot(state().form) != initialContent_;
}

bool PracticeEntryComposerController::dismissAsks() const { return !state().pendingAppend && changed(); }

void PracticeEntryComposerController::setNote(QString note) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { s.form.note = std::move(note); });
}

void PracticeEntryComposerController::updateAction(const QString& actionId,
                                                   const std::function<void(PracticeComposerAction&)>& change) {
    // An unknown id stops here, which is what lets the update below dereference the card without a
    // test of its own.
    if (locked() || !state().form.action(actionId)) {
        return;
    }
    update([&](PracticeComposerState& s) { change(*s.form.action(actionId)); });
}

void PracticeEntryComposerController::updateCommitment(
    const QString& commitmentId, const std::function<void(PracticeCommitmentDraft&)>& change) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) {
        if (PracticeCommitmentDraft* card = s.form.commitment(commitmentId)) {
            change(*card);
        }
    });
}

void PracticeEntryComposerController::addAction(const QString& type) {
    // Cards of all action types count together, while commitments have their own count. With a
    // limit of 100, the 100th card is added when 99 exist and the next call does nothing.
    if (locked() || int(state().form.actions.size()) >= practiceComposerCardLimit) {
        return;
    }
    update([&](PracticeComposerState& s) { s.expandedId = practiceAddAction(s.form, opening_.type, type, newId_); });
}

void PracticeEntryComposerController::addCommitment() {
    if (locked() || int(state().form.commitments.size()) >= practiceComposerCardLimit) {
        return;
    }
    update([&](PracticeComposerState& s) { s.expandedId = practiceAddCommitment(s.form, newId_); });
}

void PracticeEntryComposerController::removeAction(const QString& actionId) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { practiceRemoveAction(s.form, actionId); });
}

void PracticeEntryComposerController::removeCommitment(const QString& commitmentId) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { practiceRemoveCommitment(s.form, commitmentId); });
}

void PracticeEntryComposerController::setGoals(const QStringList& goalIds) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { practiceSetGoals(s.form, goalIds); });
}

void PracticeEntryComposerController::link(const QString& kind, Json record) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { practiceLinkRecord(s.form, kind, std::move(record)); });
}

void PracticeEntryComposerController::unlink(const Json& record) {
    if (locked()) {
        return;
    }
    update([&](PracticeComposerState& s) { practiceUnlinkRecord(s.form, record); });
}

// Works while locked too, because expansion is not part of what is saved. With "a" expanded,
// toggling "a" leaves none expanded and toggling "b" moves the expansion to "b".
void PracticeEntryComposerController::toggleSection(const QString& sectionId) {
    update([&](PracticeComposerState& s) {
        s.expandedId = s.expandedId == sectionId ? std::nullopt : std::optional<QString>(sectionId);
    });
}

QCoro::Task<std::vector<Json>> PracticeEntryComposerController::linkCandidates(QString kind) {
    const auto self = guardOf(this);
    // Any kind other than "actions" is read as commitments, and the id key follows the same
    // choice.
    const bool actions = kind == QLatin1String("actions");
    const char* idKey = actions ? "actionId" : "commitmentId";
    std::vector<Json> records;
    if (actions) {
        const std::shared_ptr<domain::ActionRepository> repository = container_.read(actionRepositoryProvider);
        auto reading = repository->getCachedActions();
        const QList<domain::ActionEntity> cached = co_await std::move(reading);
        for (const domain::ActionEntity& action : cached) {
            records.push_back(action.toJson());
        }
    } else {
        const std::shared_ptr<domain::CommitmentRepository> repository =
            container_.read(commitmentRepositoryProvider);
        auto reading = repository->getCachedCommitments();
        const QList<domain::CommitmentEntity> cached = co_await std::move(reading);
        for (const domain::CommitmentEntity& commitment : cached) {
            records.push_back(commitment.toJson());
        }
    }
    // The links are read from the state only after the wait, so a record linked in the meantime is
    // left out as well. If the controller is gone there is no form to compare with, and the list
    // is empty.
    if (!self) {
        co_return {};
    }
    QSet<QString> linked;
    for (const Json& record : actions ? state().form.linkedActions : state().form.linkedCommitments) {
        linked.insert(practiceLinkedRecordId(record, idKey));
    }
    std::vector<Json> candidates;
    for (Json& record : records) {
        // A record without the key and one with a null value both count as free; contains() is
        // asked first so that the value is read only when it is there.
        const bool inEntry = record.contains("practiceEntryId") && !record["practiceEntryId"].is_null();
        if (!inEntry && !linked.contains(practiceLinkedRecordId(record, idKey))) {
            candidates.push_back(std::move(record));
        }
    }
    co_return candidates;
}

void PracticeEntryComposerController::showMissingFields() {
    const std::optional<QString> target = practiceMissingTarget(state().form, opening_.type);
    update([&](PracticeComposerState& s) {
        s.showErrors = true;
        if (target) {
            // With entries present but no target found, the expanded section stays as it is.
            s.expandedId = target;
        } else if (!practiceHasEntries(s.form)) {
            s.expandedId = practiceFirstSectionId(s.form);
        }
        // Counts up even when the target is the same as before. A second press with the same card
        // incomplete leaves expandedId alone but takes the serial from 1 to 2, so the view can
        // tell that it was asked again.
        ++s.revealSerial;
        // Cleared first, so a card named by an earlier request does not have its details opened
        // for this one.
        s.revealDetailsOf.reset();
        if (target) {
            if (const PracticeComposerAction* card = s.form.action(*target);
                card && practiceNeedsDetails(*card, opening_.type)) {
                s.revealDetailsOf = target;
            }
        }
    });
}

void PracticeEntryComposerController::requireOwner() const {
    if (*container_.read(currentUserIdProvider) != owner_) {
        throw UnauthorizedException(practiceComposerAccountChanged);
    }
}

// The tests run from cheapest to costliest and each refusal returns before `saving` is raised, so
// a refused save leaves the form editable. Nothing suspends between the first test of `saving` and
// the point where it is raised, which keeps two saves from running at once.
QCoro::Task<> PracticeEntryComposerController::save() {
    if (state().saving) {
        co_return;
    }
    if (!ready()) {
        showMissingFields();
        co_return;
    }
    const auto self = guardOf(this);
    if (state().pendingAppend) {
        update([](PracticeComposerState& s) {
            s.saving = true;
            s.error = nullptr;
            s.notice.reset();
        });
        try {
            // Called inside the try, so a changed account ends as an error in the banner and the
            // pending body is kept.
            requireOwner();
            auto sending = sendAppend();
            co_await std::move(sending);
        } catch (...) {
            if (self) {
                self->update([error = std::current_exception()](PracticeComposerState& s) { s.error = error; });
            }
        }
        if (self) {
            self->update([](PracticeComposerState& s) { s.saving = false; });
        }
        co_return;
    }
    // Read once and handed to every later step, so the opening test, the content and the queued
    // entry share one time.
    const qint64 now = (*container_.read(practiceClockProvider))();
    if (opening_.newEntry() && opening_.occurrence) {
        const qint64 opensAt = practiceOpeningTime(*opening_.occurrence);
        // The opening moment itself is allowed: with opensAt 1000, a save at 999 is refused and
        // one at 1000 goes on.
        if (now < opensAt) {
            update([&](PracticeComposerState& s) {
                s.error = nullptr;
                s.notice = PracticeComposerNotice{PracticeComposerNotice::Kind::notYetOpen, opensAt};
            });
            co_return;
        }
    }
    const PracticeEntryContent origin = practiceEntryContentOf(state().form, opening_, now);
    const bool seedCycle = opening_.seedCycle();
    // Both ids are required, so a plan without an occurrence is refused too. Appending is exempt.
    // When the type is custom and the opening is also a seed cycle, the seed-cycle notice wins.
    if (!opening_.appending() && (opening_.type == PracticeType::custom || seedCycle) &&
        (!origin.planId || !origin.occurrenceId)) {
        update([&](PracticeComposerState& s) {
            s.error = nullptr;
            s.notice = PracticeComposerNotice{seedCycle ? PracticeComposerNotice::Kind::seedCycleOrigin
                                                        : PracticeComposerNotice::Kind::customOrigin};
        });
        co_return;
    }
    update([](PracticeComposerState& s) {
        s.saving = true;
        s.error = nullptr;
        s.notice.reset();
    });
    // settled() hands the failure over as a value, so both outcomes reach the line that lowers
    // `saving`; without that the form would stay locked.
    auto saving = settled(saveAttempt(now));
    const Settled<void> saved = co_await std::move(saving);
    if (self && saved.error) {
        self->update([&saved](PracticeComposerState& s) { s.error = saved.error; });
    }
    if (self) {
        self->update([](PracticeComposerState& s) { s.saving = false; });
    }
}

// Cards are matched by action id, and only the three image fields are written. The rest of the
// form is left alone, and a saved card that the form no longer has is skipped.
void PracticeEntryComposerController::absorb(const PracticeEntryContent& content) {
    update([&](PracticeComposerState& s) {
        for (const PracticeActionDraft& done : content.actions) {
            if (PracticeComposerAction* card = s.form.action(done.actionId)) {
                card->localImagePaths = done.localImagePaths;
                card->pickedImages = done.pickedImages;
                card->imageNames = done.imageNames;
            }
        }
    });
}

// The steps run in a fixed order: test for a conflicting local entry, keep the images, upload them
// when appending, then send or queue. Failures are thrown from here and turned into state by
// save(). When the controller is gone the coroutine ends quietly, as there is no state left to
// report to.
QCoro::Task<> PracticeEntryComposerController::saveAttempt(qint64 now) {
    const auto self = guardOf(this);
    requireOwner();
    const std::shared_ptr<PracticeEntryWriter> writer = PracticeEntryWriter::forAccount(container_);
    // A copy in the coroutine frame, so what is handed to the writer stays valid if the controller
    // goes during a wait.
    const PracticeComposerOpening opening = opening_;
    // Tells two cases apart: false means the controller is gone and the caller just returns, while
    // a changed account throws so that the banner can show it.
    const auto stillOwner = [&] {
        if (!self) {
            return false;
        }
        self->requireOwner();
        return true;
    };
    // What the steps work on: the saved cards, whose image steps are taken back into the form as they happen.
    const auto content = std::make_shared<PracticeEntryContent>(practiceEntryContentOf(state().form, opening, now));

    if (!opening.appending() && content->occurrenceId) {
        auto checking = writer->checkNoOtherLocalEntry(content->entryId, *content->occurrenceId);
        co_await std::move(checking);
        if (!stillOwner()) {
            co_return;
        }
    }

    // Newly picked images are kept on this device first, so a later attempt does not copy them again.
    QStringList keptBefore;
    // Noted before copying so that a rollback removes only what this attempt added. If a card had
    // path A before and has A and B afterwards, only B is dropped.
    for (const PracticeActionDraft& card : content->actions) {
        keptBefore += card.localImagePaths;
    }
    // A failure is held back here, because the account test and absorb() below must run even when
    // only some of the images were kept.
    auto copying = settled(writer->keepPickedImages(content));
    const Settled<void> kept = co_await std::move(copying);
    // Also taken when the controller is gone; `self` is tested first because the second test reads
    // its members.
    if (!self || *self->container_.read(currentUserIdProvider) != self->owner_) {
        // Another account signed in meanwhile: the copies made for this one go again.
        QStringList copies;
        for (const PracticeActionDraft& card : content->actions) {
            for (const QString& path : card.localImagePaths) {
                if (!keptBefore.contains(path)) {
                    copies.push_back(path);
                }
            }
        }
        auto removing = writer->dropKeptImages(copies);
        co_await std::move(removing);
        if (!self) {
            co_return;
        }
        throw UnauthorizedException(practiceComposerAccountChanged);
    }
    // Comes before the rethrow, so the images that were kept before a failure are already in the
    // form at the next try.
    self->absorb(*content);
    if (kept.error) {
        std::rethrow_exception(kept.error);
    }

    if (opening.appending()) {
        auto sending = settled(writer->uploadLocalImages(content));
        const Settled<void> uploaded = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        // Images uploaded before a failure stay uploaded.
        self->absorb(*content);
        if (uploaded.error) {
            std::rethrow_exception(uploaded.error);
        }
        // The upload may have taken long, so the account is tested again before the body is built.
        self->requireOwner();
    }

    // Built after the image steps, since it is made from the content as they left it.
    const Json payload = practiceEntryPayload(*content, now);
    if (opening.appending()) {
        auto checking = writer->checkReferencesSynced(*content);
        co_await std::move(checking);
        if (!stillOwner()) {
            co_return;
        }
        // Stored before sending: if the request fails, the next save finds this body and repeats
        // it with the same request id. A failure in the reference check above comes earlier, so
        // the form is still editable then.
        self->update([&](PracticeComposerState& s) { s.pendingAppend = practiceAppendBody(requestId_, payload); });
        auto sending = self->sendAppend();
        co_await std::move(sending);
        co_return;
    }

    PracticeProjectionSource source;
    source.seedCycle = opening.seedCycle();
    source.plan = opening.plan;
    source.occurrence = opening.occurrence;
    source.localProjection = opening.localProjection();
    auto queueing = writer->queue(*content, source, opening.local, now);
    co_await std::move(queueing);
    // The entry is queued by now whether or not the controller remains; only telling the view
    // depends on it.
    if (self) {
        self->update([&](PracticeComposerState& s) { s.savedEntryId = content->entryId; });
    }
}

// Needs `appendTo` and `pendingAppend` to be set; saveAttempt() and the resend branch of save()
// both see to that. Id and version come from the entry as it was opened, so a resend repeats the
// same values. A missing or mistyped field throws before anything is sent.
QCoro::Task<> PracticeEntryComposerController::sendAppend() {
    const auto self = guardOf(this);
    const Json& target = *opening_.appendTo;
    const QString entryId = json::requireString(target, "entryId", DataOperation::apiObject);
    const qint64 version = json::requireInt64(target, "version", DataOperation::apiObject);
    const std::shared_ptr<PracticeEntryWriter> writer = PracticeEntryWriter::forAccount(container_);
    auto sending = writer->sendAppend(entryId, version, requestId_, *state().pendingAppend);
    co_await std::move(sending);
    if (self) {
        // `pendingAppend` stays set after success, so the form remains locked while the composer
        // closes on this id.
        self->update([&](PracticeComposerState& s) { s.savedEntryId = entryId; });
    }
}

}  // namespace verdane
