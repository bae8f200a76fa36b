/*
 * Handles the stored side of imperative reads: a refresh hands its recording to keepRecording or
 * its failure to forgetIfDenied, and a cached read starts at storedResponses. Recordings are
 * written under the imperative kind, while the page kind serves as a fallback that is read and
 * deleted here but not written.
 */
#include "core/network/snapshots/page_read_cache.h"

#include "core/database/account_document_store.h"

namespace verdane {

PageReadCache::PageReadCache(QString baseUrl, std::shared_ptr<AccountDocumentStore> store)
    : baseUrl_(std::move(baseUrl)), store_(std::move(store)) {}

std::shared_ptr<PageReadCache> PageReadCache::forAccount(std::shared_ptr<AppDatabase> database, QString baseUrl,
                                                         QString userId) {
    if (isSignedOutUserId(userId)) {
        return nullptr;
    }
    // baseUrl is passed on here before the next line moves it, so the two statements cannot be
    // swapped.
    auto store = ReadSnapshotStore::forAccount(std::move(database), baseUrl, userId);
    return std::make_shared<PageReadCache>(std::move(baseUrl), store.documents());
}

QCoro::Task<std::optional<Json>> PageReadCache::storedResponses(QString key, std::optional<QString> legacyProviderKey) {
    auto documents = store_.documents();
    auto read = documents->get(kImperativeReadSnapshots, key);
    std::optional<Json> document = co_await std::move(read);
    // The fallback depends on the document being absent; one that exists without usable responses
    // does not lead to the legacy copy.
    if (!document && legacyProviderKey) {
        auto legacy = documents->get(kPageReadSnapshots, *legacyProviderKey);
        document = co_await std::move(legacy);
    }
    co_return ReadSnapshotStore::responsesIn(document);
}

QCoro::Task<> PageReadCache::keepRecording(QString key, ReadSnapshot::Answers recorded) {
    // A read that recorded no GET leaves the earlier copy in place.
    if (recorded.empty()) {
        co_return;
    }
    // The present copy is loaded first because storeIfChanged compares the new recording with it.
    auto read = store_.responses(kImperativeReadSnapshots, key);
    std::optional<Json> stored = co_await std::move(read);
    auto write = store_.storeIfChanged(kImperativeReadSnapshots, key, std::move(recorded), std::move(stored));
    co_await std::move(write);
}

QCoro::Task<> PageReadCache::forgetIfDenied(std::exception_ptr error, QString key,
                                            std::optional<QString> legacyProviderKey) {
    if (!isReadAccessDenied(error)) {
        co_return;
    }
    auto current = store_.remove(kImperativeReadSnapshots, key);
    co_await std::move(current);
    // Without this second removal, storedResponses would fall back to the legacy copy and show the
    // denied data again.
    if (legacyProviderKey) {
        auto legacy = store_.remove(kPageReadSnapshots, *legacyProviderKey);
        co_await std::move(legacy);
    }
}

const Provider<PageReadCache> pageReadCacheProvider{"pageReadCacheProvider",
                                                    [](Ref&) { return std::shared_ptr<PageReadCache>(); }};

}  // namespace verdane
