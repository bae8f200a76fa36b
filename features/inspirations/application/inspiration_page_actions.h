#pragma once
// What the inspiration detail, tag and discussion views may ask of
// the signed-in account's inspirations: the reads and writes of the
// account's reads, drafts, writes and analyses in the values of the domain,
// so that views never reach them, the journal or the database themselves.
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/inspirations/domain/inspiration_draft.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_pending_write.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class InspirationAnalysisCancel;
class InspirationAnalysis;
class InspirationDrafts;
class InspirationReads;
class InspirationSimpleWrites;
class ProviderContainer;

class InspirationPageActions {
public:
    InspirationPageActions(std::shared_ptr<InspirationReads> reads, std::shared_ptr<InspirationDrafts> drafts,
                           std::shared_ptr<InspirationSimpleWrites> writes,
                           std::shared_ptr<InspirationAnalysis> analysis);
    // The actions of the signed-in account; null for a guest.
    static std::shared_ptr<InspirationPageActions> of(ProviderContainer& container);

    QCoro::Task<InspirationRecord> record(QString id, bool cached) const;
    QCoro::Task<std::vector<InspirationTag>> tags(bool cached) const;
    QCoro::Task<InspirationMetadata> metadata() const;
    QCoro::Task<std::optional<InspirationMetadata>> cachedMetadata() const;
    // The journal entries whose key is one of `keys`.
    QCoro::Task<std::vector<InspirationPendingWrite>> pendingWrites(QStringList keys) const;
    QCoro::Task<std::vector<InspirationPendingWrite>> pendingWritesWithPrefix(QString prefix) const;

    // The local draft that edits a record, if any.
    QCoro::Task<std::optional<InspirationDraft>> draftOf(QString serverId) const;
    QMetaObject::Connection watchDrafts(const QObject* context, std::function<void()> onChange) const;

    QCoro::Task<InspirationRecord> setPinned(QString id, qint64 version, bool pinned) const;
    QCoro::Task<> deleteRecord(InspirationRecord record) const;
    QCoro::Task<> saveTag(QString name, std::optional<InspirationTag> tag) const;
    QCoro::Task<> deleteTag(InspirationTag tag) const;
    QCoro::Task<> recover(QString key) const;
    QCoro::Task<> release(QString key) const;

    QCoro::Task<> startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const;
    QCoro::Task<> runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                              std::shared_ptr<InspirationAnalysisCancel> cancel) const;
    QCoro::Task<std::optional<InspirationDiscussion>> recoverAnalysis(QString id) const;
    QCoro::Task<> releaseRejectedAnalysis(QString id) const;
    QCoro::Task<std::vector<InspirationDiscussion>> discussions(QString id) const;
    QCoro::Task<InspirationDiscussion> discussion(QString id, QString conversationId) const;

private:
    std::shared_ptr<InspirationReads> reads_;
    std::shared_ptr<InspirationDrafts> drafts_;
    std::shared_ptr<InspirationSimpleWrites> writes_;
    std::shared_ptr<InspirationAnalysis> analysis_;
};

}  // namespace verdane
