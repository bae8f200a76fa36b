#pragma once
// What the inspiration editor, detail, tag and discussion views may ask of
// the signed-in account's inspirations: the reads and writes of the
// repository in the values of the domain, so that views never reach the
// repository, the journal or the database themselves.
#include "core/json/json.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class InspirationAnalysisCancel;
class InspirationRepository;
class ProviderContainer;

class InspirationPageActions {
public:
    explicit InspirationPageActions(std::shared_ptr<InspirationRepository> repository);
    // The actions of the signed-in account; null for a guest.
    static std::shared_ptr<InspirationPageActions> of(ProviderContainer& container);

    QString ownerKey() const;

    QCoro::Task<InspirationRecord> record(QString id, bool cached) const;
    QCoro::Task<std::vector<InspirationTag>> tags(bool cached) const;
    QCoro::Task<InspirationMetadata> metadata() const;
    QCoro::Task<std::optional<InspirationMetadata>> cachedMetadata() const;
    // The journal entries whose key is one of `keys`.
    QCoro::Task<std::vector<Json>> pendingWrites(QStringList keys) const;
    QCoro::Task<std::vector<Json>> pendingWritesWithPrefix(QString prefix) const;

    QCoro::Task<std::optional<Json>> draft(QString localId) const;
    // The local draft that edits a record, if any.
    QCoro::Task<std::optional<Json>> draftOf(QString serverId) const;
    // The draft with its "syncState".
    QCoro::Task<std::optional<Json>> draftWithState(QString localId) const;
    QMetaObject::Connection watchDrafts(const QObject* context, std::function<void()> onChange) const;
    QCoro::Task<QString> saveDraft(QString content, QString localId, std::optional<InspirationRecord> record,
                                   QStringList tagIds, QString title) const;
    QCoro::Task<> queueDraft(QString localId) const;
    QCoro::Task<> unlockRejectedDraft(QString localId, std::optional<InspirationRecord> reviewed) const;
    QCoro::Task<std::optional<InspirationRecord>> draftSource(Json draft) const;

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
    std::shared_ptr<InspirationRepository> repository_;
};

}  // namespace verdane
