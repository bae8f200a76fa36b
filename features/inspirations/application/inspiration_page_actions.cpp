#include "features/inspirations/application/inspiration_page_actions.h"

#include "features/inspirations/application/inspiration_draft_reads.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/infrastructure/inspiration_repository.h"

namespace verdane {

InspirationPageActions::InspirationPageActions(std::shared_ptr<InspirationRepository> repository)
    : repository_(std::move(repository)) {}

std::shared_ptr<InspirationPageActions> InspirationPageActions::of(ProviderContainer& container) {
    std::shared_ptr<InspirationRepository> repository = container.read(inspirationRepositoryProvider);
    return repository ? std::make_shared<InspirationPageActions>(std::move(repository)) : nullptr;
}

QCoro::Task<InspirationRecord> InspirationPageActions::record(QString id, bool cached) const {
    return repository_->get(std::move(id), cached);
}
QCoro::Task<std::vector<InspirationTag>> InspirationPageActions::tags(bool cached) const {
    return repository_->tags(cached);
}
QCoro::Task<InspirationMetadata> InspirationPageActions::metadata() const { return repository_->metadata(); }
QCoro::Task<std::optional<InspirationMetadata>> InspirationPageActions::cachedMetadata() const {
    return repository_->cachedMetadata();
}

QCoro::Task<std::vector<Json>> InspirationPageActions::pendingWrites(QStringList keys) const {
    auto listing = repository_->pendingWrites();
    std::vector<Json> entries = co_await std::move(listing);
    std::erase_if(entries, [&](const Json& entry) { return !keys.contains(json::toQt(entry.value("key", ""))); });
    co_return entries;
}

QCoro::Task<std::vector<Json>> InspirationPageActions::pendingWritesWithPrefix(QString prefix) const {
    auto listing = repository_->pendingWrites();
    std::vector<Json> entries = co_await std::move(listing);
    std::erase_if(entries, [&](const Json& entry) { return !json::toQt(entry.value("key", "")).startsWith(prefix); });
    co_return entries;
}

QCoro::Task<std::optional<InspirationDraft>> InspirationPageActions::draftOf(QString serverId) const {
    return inspirationDraftOfRecord(repository_, std::move(serverId));
}

QMetaObject::Connection InspirationPageActions::watchDrafts(const QObject* context,
                                                            std::function<void()> onChange) const {
    return repository_->watchDrafts(context, std::move(onChange));
}
QCoro::Task<InspirationRecord> InspirationPageActions::setPinned(QString id, qint64 version, bool pinned) const {
    return repository_->setPinned(std::move(id), version, pinned);
}
QCoro::Task<> InspirationPageActions::deleteRecord(InspirationRecord record) const {
    return repository_->deleteRecord(std::move(record));
}
QCoro::Task<> InspirationPageActions::saveTag(QString name, std::optional<InspirationTag> tag) const {
    return repository_->saveTag(std::move(name), std::move(tag));
}
QCoro::Task<> InspirationPageActions::deleteTag(InspirationTag tag) const {
    return repository_->deleteTag(std::move(tag));
}
QCoro::Task<> InspirationPageActions::recover(QString key) const {
    auto replaying = repository_->recoverSimple(std::move(key));
    co_await std::move(replaying);
}
QCoro::Task<> InspirationPageActions::release(QString key) const {
    return repository_->releaseRejectedSimple(std::move(key));
}

QCoro::Task<> InspirationPageActions::startAnalysis(InspirationRecord record, InspirationMetadata confirmed) const {
    return repository_->startAnalysis(std::move(record), std::move(confirmed));
}
QCoro::Task<> InspirationPageActions::runAnalysis(QString id, std::function<void(const AiStreamEvent&)> onEvent,
                                                  std::shared_ptr<InspirationAnalysisCancel> cancel) const {
    return repository_->runAnalysis(std::move(id), std::move(onEvent), std::move(cancel));
}
QCoro::Task<std::optional<InspirationDiscussion>> InspirationPageActions::recoverAnalysis(QString id) const {
    return repository_->recoverAnalysis(std::move(id));
}
QCoro::Task<> InspirationPageActions::releaseRejectedAnalysis(QString id) const {
    return repository_->releaseRejectedAnalysis(std::move(id));
}
QCoro::Task<std::vector<InspirationDiscussion>> InspirationPageActions::discussions(QString id) const {
    auto reading = repository_->discussions(std::move(id), 1);
    const Json page = co_await std::move(reading);
    std::vector<InspirationDiscussion> items;
    for (const Json& item : page.value("content", Json::array())) {
        items.push_back(InspirationDiscussion::fromJson(item));
    }
    co_return items;
}
QCoro::Task<InspirationDiscussion> InspirationPageActions::discussion(QString id, QString conversationId) const {
    return repository_->discussion(std::move(id), std::move(conversationId));
}

}  // namespace verdane
