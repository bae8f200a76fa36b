/*
 * Turns each draft into a job on one SerialWrites queue; write() reports back on this object when
 * its job ends, while writeLast() queues without a report.
 */
#include "features/checkins/application/checkin_draft_writer.h"

#include "core/database/account_document_store.h"
#include "core/di/guard.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"

namespace verdane {

CheckinDraftWriter::CheckinDraftWriter(std::shared_ptr<AccountDocumentStore> store, QString key,
                                       std::function<void()> onFailure)
    : store_(std::move(store)), key_(std::move(key)), onFailure_(std::move(onFailure)) {}

const QString& CheckinDraftWriter::collection() { return checkin_collections::drafts; }

SerialWrites::Write CheckinDraftWriter::put(Json document) const {
    // The job holds its own store pointer, key and document, so it can run after this writer is
    // gone.
    return [store = store_, key = key_, document = std::move(document)] {
        return store->put(collection(), key, document);
    };
}

void CheckinDraftWriter::write(Json document) {
    const auto self = guardOf(this);
    writes_.post(put(std::move(document)), [self](std::exception_ptr failure) {
        if (!self) {
            return;
        }
        if (failure && self->onFailure_) {
            self->onFailure_();
        }
        // Emitted after a failure too: it means the write has ended, not that it succeeded.
        Q_EMIT self->written();
    });
}

QCoro::Task<> CheckinDraftWriter::writesDone() { return writes_.settled(); }

void CheckinDraftWriter::writeLast(Json document) { writes_.post(put(std::move(document))); }

}  // namespace verdane
