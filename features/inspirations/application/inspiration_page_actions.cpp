/*
 * Gives the pages one object for reading and changing inspirations, and passes the calls on to the
 * four services behind it. Most methods return the service's own task, so its result or exception
 * reaches whoever awaits it. Pending writes and discussions are the exceptions: they arrive as
 * JSON and are turned into typed values here. The methods are const because the object itself
 * holds nothing but shared pointers; several of them still change stored data.
 */
#include "features/inspirations/application/inspiration_page_actions.h"

#include "features/inspirations/application/inspiration_draft_reads.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_analysis.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_reads.h"
#include "features/inspirations/infrastructure/inspiration_simple_writes.h"

namespace verdane {

InspirationPageActions::InspirationPageActions(std::shared_ptr<InspirationReads> reads,
                                               std::shared_ptr<InspirationDrafts> drafts,
                                               std::shared_ptr<InspirationSimpleWrites> writes,
                                               std::shared_ptr<InspirationAnalysis> analysis)
    : reads_(std::move(reads)), drafts_(std::move(drafts)), writes_(std::move(writes)), analysis_(std::move(analysis)) {}

// Returns null when the container offers no reads, so callers have to test the pointer before
// using it. The other three services are fetched only if the reads exist.
std::shared_ptr<InspirationPageActions> InspirationPageActions::of(ProviderContainer& container) {
    std::shared_ptr<InspirationReads> reads = container.read(inspirationReadsProvider);
    return reads ? std::make_shared<InspirationPageActions>(std::move(reads), container.read(inspirationDraftsProvider),
                                                            container.read(inspirationSimpleWritesProvider),
                                                            container.read(inspirationAnalysisProvider))
                 : nullptr;
}

QCoro::Task<InspirationRecord> InspirationPageActions::record(QString id, bool cached) const {
    return reads_->get(std::move(id), cached);
}
QCoro::Task<std::vector<InspirationTag>> InspirationPageActions::tags(bool cached) const {
    return reads_->tags(cached);
}
QCoro::Task<InspirationMetadata> InspirationPageActions::metadata() const { return reads_->metadata(); }
QCoro::Task<std::optional<InspirationMetadata>> InspirationPageActions::cachedMetadata() const {
    return reads_->cachedMetadata();
}

namespace {

// Holds its own pointer to the reads and its own copy of the filter, so it can finish even if the
// actions object is released during the wait.
QCoro::Task<std::vector<InspirationPendingWrite>> pendingWritesWhere(std::shared_ptr<InspirationReads> reads,
                                                                     std::function<bool(const QString&)> shown) {
    auto listing = reads->pendingWrites();
    const std::vector<Json> entries = co_await std::move(listing);
    std::vector<InspirationPendingWrite> writes;
    for (const Json& entry : entries) {
        // The key is known only after the entry has been parsed, so each entry is converted before
        // the filter decides; the order of the journal is kept.
        InspirationPendingWrite write = InspirationPendingWrite::fromJournalEntry(entry);
        if (shown(write.key)) {
            writes.push_back(std::move(write));
        }
    }
    co_return writes;
}

}  // namespace

QCoro::Task<std::vector<InspirationPendingWrite>> InspirationPageActions::pendingWrites(QStringList keys) const {
    // The list is copied into the filter, which is called after this method has returned. An empty
    // list matches no write.
    return pendingWritesWhere(reads_, [keys](const QString& key) { return keys.contains(key); });
}

QCoro::Task<std::vector<InspirationPendingWrite>> InspirationPageActions::pendingWritesWithPrefix(
    QString prefix) const {
    // Prefix "ab" lets the keys "ab" and "abc" through, but not "xab".
    return pendingWritesWhere(reads_, [prefix](const QString& key) { return key.startsWith(prefix); });
}

QCoro::Task<std::optional<InspirationDraft>> InspirationPageActions::draftOf(QString serverId) const {
    // The search gets its own pointer to the drafts and does not depend on this object afterwards.
    return inspirationDraftOfRecord(drafts_, std::move(serverId));
}

QMetaObject::Connection InspirationPageActions::watchDrafts(const QObject* context,
                                                            std::function<void()> onChange) const {
    // The connection is handed back, so the caller can end the notices itself.
    return drafts_->watchDrafts(context, std::move(onChange));
}
QCoro::Task<InspirationRecord> InspirationPageActions::setPinned(QString id, qint64 version, bool pinned) const {
    return writes_->setPinned(std::move(id), version, pinned);
}
QCoro::Task<> InspirationPageActions::deleteRecord(InspirationRecord record) const {
    return writes_->deleteRecord(std::move(record));
}
QCoro::Task<> InspirationPageActions::saveTag(QString name, std::optional<InspirationTag> tag) const {
    return writes_->saveTag(std::move(name), std::move(tag));
}
QCoro::Task<> InspirationPageActions::deleteTag(InspirationTag tag) const {
    return writes_->deleteTag(std::move(tag));
}
QCoro::Task<> InspirationPageActions::recover(QString key) const {
    auto replaying = writes_->recoverSimple(std::move(key));
    // Whatever the replay yields is dropped; callers learn only that it ended, or get its
    // exception, which the wait throws again. To see the new data they have to read it afterwards.
    co_await std::move(replaying);
}
QCoro::Task<> InspirationPageActions::release(QString key) const {
    return writes_->releaseRejectedSimple(std::move(key));
}

QCoro::Task<> InspirationPageActions::startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const {
    return analysis_->startAnalysis(std::move(record), std::move(confirmed));
}
QCoro::Task<> InspirationPageActions::runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                                                  std::shared_ptr<InspirationAnalysisCancel> cancel) const {
    // The cancel object is shared: a caller that wants to stop the run must keep its own pointer
    // to it, since the one passed in is moved on.
    return analysis_->runAnalysis(std::move(id), std::move(onEvent), std::move(cancel));
}
QCoro::Task<std::optional<InspirationDiscussion>> InspirationPageActions::recoverAnalysis(QString id) const {
    return analysis_->recoverAnalysis(std::move(id));
}
QCoro::Task<> InspirationPageActions::releaseRejectedAnalysis(QString id) const {
    return analysis_->releaseRejectedAnalysis(std::move(id));
}
QCoro::Task<std::vector<InspirationDiscussion>> InspirationPageActions::discussions(QString id) const {
    // Makes a single request, with 1 as its second argument; no further ones follow, however many
    // discussions there are.
    auto reading = analysis_->discussions(std::move(id), 1);
    const Json page = co_await std::move(reading);
    std::vector<InspirationDiscussion> items;
    // A reply without "content" gives an empty list rather than an error.
    for (const Json& item : page.value("content", Json::array())) {
        items.push_back(InspirationDiscussion::fromJson(item));
    }
    co_return items;
}
QCoro::Task<InspirationDiscussion> InspirationPageActions::discussion(QString id, QString conversationId) const {
    return analysis_->discussion(std::move(id), std::move(conversationId));
}

}  // namespace verdane
