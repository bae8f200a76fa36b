#include "features/practice/application/practice_entry_composer_controller.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/user_api_exception.h"
#include "core/network/media/media_providers.h"
#include "core/network/upload/file_api_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_image_store.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/application/practice_providers.h"
#include "features/practice/domain/practice_repository.h"
#include "features/verdane/application/verdane_controller.h"
#include "features/verdane/application/verdane_providers.h"
#include "features/verdane/domain/repositories/action_repository.h"
#include "features/verdane/domain/repositories/commitment_repository.h"

#include <QSet>
#include <QUuid>

namespace verdane {

namespace {

// A save given up because another account signed in while it ran.
const QString practiceComposerAccountChanged = QStringLiteral("账号已切换，请重新打开");
const QString practiceComposerDuplicate = QStringLiteral("这次安排已有本地记录，请继续编辑原记录");
const QString practiceComposerUnsyncedReferences =
    QStringLiteral("追加到已同步练习前，请先同步引用的本地目标、行为或承诺");

PracticeComposerState practiceComposerInitialState(PracticeComposerForm form) {
    PracticeComposerState state;
    state.expandedId = practiceFirstSectionId(form);
    state.form = std::move(form);
    return state;
}

std::optional<QString> practiceComposerPayloadText(const Json& payload, const char* key) {
    if (payload.is_object() && payload.contains(key) && payload[key].is_string()) {
        return json::toQt(payload[key].get<std::string>());
    }
    return std::nullopt;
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
    requestId_ = newId_();
    setState(practiceComposerInitialState(practiceComposerStart(opening_, newId_)));
    initialContent_ = practiceContentSnapshot(state().form);
}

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

void PracticeEntryComposerController::toggleSection(const QString& sectionId) {
    update([&](PracticeComposerState& s) {
        s.expandedId = s.expandedId == sectionId ? std::nullopt : std::optional<QString>(sectionId);
    });
}

QCoro::Task<std::vector<Json>> PracticeEntryComposerController::linkCandidates(QString kind) {
    const auto self = guardOf(this);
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
    if (!self) {
        co_return {};
    }
    QSet<QString> linked;
    for (const Json& record : actions ? state().form.linkedActions : state().form.linkedCommitments) {
        linked.insert(practiceLinkedRecordId(record, idKey));
    }
    std::vector<Json> candidates;
    for (Json& record : records) {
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
            s.expandedId = target;
        } else if (!practiceHasEntries(s.form)) {
            s.expandedId = practiceFirstSectionId(s.form);
        }
        ++s.revealSerial;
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
    const qint64 now = (*container_.read(practiceClockProvider))();
    if (opening_.newEntry() && opening_.occurrence) {
        const qint64 opensAt = practiceOpeningTime(*opening_.occurrence);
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
    try {
        auto saving = saveAttempt(now);
        co_await std::move(saving);
    } catch (...) {
        if (self) {
            self->update([error = std::current_exception()](PracticeComposerState& s) { s.error = error; });
        }
    }
    if (self) {
        self->update([](PracticeComposerState& s) { s.saving = false; });
    }
}

QCoro::Task<> PracticeEntryComposerController::saveAttempt(qint64 now) {
    const auto self = guardOf(this);
    requireOwner();
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    const std::shared_ptr<OfflineQueueStore> queue = container_.read(offlineQueueStoreProvider);
    if (!queue) {
        throw UserApiException(QStringLiteral("请先登录"));
    }
    const QString userId = queue->userId();
    const PracticeComposerOpening opening = opening_;
    const QString entryId = state().form.entryId;
    const auto stillOwner = [&] {
        if (!self) {
            return false;
        }
        self->requireOwner();
        return true;
    };

    const std::optional<QString> occurrenceId = practiceEntryContentOf(state().form, opening, now).occurrenceId;
    if (!opening.appending() && occurrenceId) {
        auto listing = queue->list();
        const std::vector<OfflineOperation> queued = co_await std::move(listing);
        if (!stillOwner()) {
            co_return;
        }
        for (const OfflineOperation& operation : queued) {
            if (operation.recordId != entryId && operation.entityType == OfflineEntityType::practiceEntry &&
                practiceComposerPayloadText(operation.payload(), "occurrenceId") == occurrenceId) {
                throw UserApiException(practiceComposerDuplicate);
            }
        }
    }

    // Newly picked images are kept on this device first, so a later attempt does not copy them again.
    for (const PracticeComposerAction& card : std::vector<PracticeComposerAction>(state().form.actions)) {
        if (!practiceHasActionInput(card) || card.images.isEmpty()) {
            continue;
        }
        const QString actionId = card.draft.actionId;
        auto keeping = OfflineImageStore::retain(userId, card.images);
        const QStringList copies = co_await std::move(keeping);
        if (!self || *self->container_.read(currentUserIdProvider) != self->owner_) {
            auto removing = OfflineImageStore::remove(userId, copies);
            co_await std::move(removing);
            if (!self) {
                co_return;
            }
            throw UnauthorizedException(practiceComposerAccountChanged);
        }
        self->update([&](PracticeComposerState& s) {
            if (PracticeComposerAction* kept = s.form.action(actionId)) {
                kept->draft.localImagePaths += copies;
                kept->images.clear();
            }
        });
    }

    if (opening.appending()) {
        const std::shared_ptr<FileApiService> files = container_.read(fileApiServiceProvider);
        for (const PracticeComposerAction& card : std::vector<PracticeComposerAction>(state().form.actions)) {
            if (!practiceHasActionInput(card)) {
                continue;
            }
            const QString actionId = card.draft.actionId;
            for (const QString& path : card.draft.localImagePaths) {
                auto uploading = files->uploadActionImage(path, nullptr, userId);
                const FileUploadResponse uploaded = co_await std::move(uploading);
                if (!stillOwner()) {
                    co_return;
                }
                self->update([&](PracticeComposerState& s) {
                    if (PracticeComposerAction* kept = s.form.action(actionId)) {
                        kept->draft.imageNames.push_back(uploaded.objectName);
                        kept->draft.localImagePaths.removeOne(path);
                    }
                });
            }
        }
    }

    const PracticeEntryContent content = practiceEntryContentOf(state().form, opening, now);
    const Json payload = practiceEntryPayload(content, now);

    if (opening.appending()) {
        auto listing = queue->list();
        const std::vector<OfflineOperation> queued = co_await std::move(listing);
        if (!stillOwner()) {
            co_return;
        }
        QSet<QString> queuedIds;
        for (const OfflineOperation& operation : queued) {
            queuedIds.insert(operation.recordId);
        }
        QStringList references;
        for (const PracticeActionDraft& action : content.actions) {
            references += action.goalIds;
        }
        for (const Json& record : content.linkedActions) {
            references.push_back(practiceLinkedRecordId(record, "actionId"));
        }
        for (const Json& record : content.linkedCommitments) {
            references.push_back(practiceLinkedRecordId(record, "commitmentId"));
        }
        for (const QString& id : references) {
            if (queuedIds.contains(id)) {
                throw UserApiException(practiceComposerUnsyncedReferences);
            }
        }
        update([&](PracticeComposerState& s) { s.pendingAppend = practiceAppendBody(requestId_, payload); });
        auto sending = sendAppend();
        co_await std::move(sending);
        co_return;
    }

    PracticeProjectionSource source;
    source.userId = userId;
    source.seedCycle = opening.seedCycle();
    source.plan = opening.plan;
    source.occurrence = opening.occurrence;
    source.localProjection = opening.localProjection();
    const Json projection = practiceEntryProjection(payload, content, source);
    OfflineDraftOptions options;
    options.attachments = practiceEntryAttachments(content);
    options.dependencyIds = practiceEntryDependencyIds(content);
    if (opening.local) {
        options.expectedPayloadJson = opening.local->payloadJson;
        options.requireExisting = true;
        // A queued entry the service refused for good is queued anew once revised.
        options.reviseRefused = true;
    }
    auto queueing = queue->saveDraft(payload, projection, entryId, OfflineEntityType::practiceEntry, options);
    co_await std::move(queueing);
    if (!self) {
        co_return;
    }
    ProviderContainer& container = self->container_;
    container.invalidate(practiceEntriesProvider);
    const std::shared_ptr<ActionController> actions = container.read(actionControllerProvider);
    auto reloading = actions->reloadLocalData();
    co_await std::move(reloading);
    if (self) {
        self->update([&](PracticeComposerState& s) { s.savedEntryId = entryId; });
    }
}

QCoro::Task<> PracticeEntryComposerController::sendAppend() {
    const auto self = guardOf(this);
    const Json& target = *opening_.appendTo;
    const QString entryId = json::requireString(target, "entryId", DataOperation::apiObject);
    const qint64 version = json::requireInt64(target, "version", DataOperation::apiObject);
    const QString path = QStringLiteral("/practice/entries/") + apiPathSegment(entryId) + QStringLiteral("/records");
    const std::shared_ptr<PracticeRepository> repository = container_.read(practiceRepositoryProvider);
    auto sending = repository->durableRequest(QStringLiteral("POST"), path, requestId_, state().pendingAppend, version);
    co_await std::move(sending);
    if (!self) {
        co_return;
    }
    self->container_.invalidate(practiceRemoteEntriesProvider);
    self->update([&](PracticeComposerState& s) { s.savedEntryId = entryId; });
}

}  // namespace verdane
