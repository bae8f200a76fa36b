/*
 * Decodes a stored list of JSON texts into requests, and builds both the lookup and the removal on
 * that one read. Nothing is cached, so each call sees what storage holds at that moment. Removal
 * writes the filtered list back whole.
 */
#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"

#include "core/storage/storage_service.h"

#include <QStringList>

#include <algorithm>

namespace verdane {

TavixPendingCheckinStore::TavixPendingCheckinStore(std::shared_ptr<StorageService> storage,
                                                   std::optional<QString> userId)
    : storage_(std::move(storage)), userId_(std::move(userId)) {}

QString TavixPendingCheckinStore::key(const std::optional<QString>& userId) {
    if (!userId || userId->isEmpty()) {
        return QStringLiteral("guest_pending_tavix_checkins_v1");
    }
    return QStringLiteral("user_") + *userId + QStringLiteral("_pending_tavix_checkins_v1");
}

QCoro::Task<QList<PendingTavixCheckinRequest>> TavixPendingCheckinStore::read() const {
    const std::shared_ptr<StorageService> storage = storage_;
    auto reading = storage->get<QStringList>(key());
    const std::optional<QStringList> texts = co_await std::move(reading);
    QList<PendingTavixCheckinRequest> requests;
    // A key that was never written counts as an empty list.
    for (const QString& text : texts.value_or(QStringList())) {
        const std::optional<Json> decoded = json::parse(text);
        if (!decoded || !decoded->is_object()) {
            continue;
        }
        PendingTavixCheckinRequest request = PendingTavixCheckinRequest::fromJson(*decoded);
        if (request.isValid()) {
            requests.append(std::move(request));
        }
    }
    // Descending by createdAt; requests with equal times keep their stored order.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const PendingTavixCheckinRequest& a, const PendingTavixCheckinRequest& b) {
                         return a.createdAt > b.createdAt;
                     });
    co_return requests;
}

QCoro::Task<std::optional<PendingTavixCheckinRequest>> TavixPendingCheckinStore::find(qint64 checkinId) const {
    auto reading = read();
    const QList<PendingTavixCheckinRequest> requests = co_await std::move(reading);
    // The list is newest first, so the first match is the newest: of two requests for check-in 7,
    // made at 10:00 and 11:00, the later one is returned.
    for (const PendingTavixCheckinRequest& request : requests) {
        if (request.checkinId == checkinId) {
            co_return request;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> TavixPendingCheckinStore::remove(QString requestId) const {
    const std::shared_ptr<StorageService> storage = storage_;
    // Taken before the wait, like the storage pointer, so the write needs nothing from this
    // object.
    const QString storageKey = key();
    auto reading = read();
    const QList<PendingTavixCheckinRequest> requests = co_await std::move(reading);
    QStringList kept;
    for (const PendingTavixCheckinRequest& request : requests) {
        if (request.requestId != requestId) {
            kept.append(json::dump(request.toJson()));
        }
    }
    // Written even when no id matched, now in newest-first order. Removing the last request leaves
    // an empty list under the key rather than deleting it.
    auto writing = storage->set(storageKey, kept);
    co_await std::move(writing);
}

}  // namespace verdane
