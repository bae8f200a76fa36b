/*
 * Puts a memory map in front of the key-value store. Saving and removing change the map before
 * their first wait, then take a turn in the queue and touch storage; loading asks the map first
 * and queues only for an unseen draft. The store must be owned by a shared_ptr, because these
 * operations call shared_from_this.
 */
#include "features/tavix/infrastructure/tavix_draft_store.h"

#include "core/storage/storage_service.h"

namespace verdane {
namespace {

// Encodes the UTF-8 bytes, so ids in any script work, and the result is plain ASCII: "guest"
// becomes "Z3Vlc3Q".
QString tavixBase64Url(const QString& text) {
    return QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

TavixDraftStore::TavixDraftStore(std::shared_ptr<StorageService> storage, QString userId,
                                 std::function<QDateTime()> clock)
    : storage_(std::move(storage)),
      userId_(userId.isEmpty() ? QStringLiteral("guest") : std::move(userId)),
      clock_(std::move(clock)) {}

QString TavixDraftStore::storageKey(const QString& userId, const QString& draftId) {
    // Repeats the constructor's rule, so a direct call with an empty id gives the guest store's
    // key.
    const QString user = userId.isEmpty() ? QStringLiteral("guest") : userId;
    return QStringLiteral("tavix_form_draft_v1_") + tavixBase64Url(user) + u'_' + tavixBase64Url(draftId);
}

Json TavixDraftStore::copyOf(const Json& data) {
    // Through JSON text, as stored: what goes in or comes out is never shared.
    return Json::parse(data.dump());
}

void TavixDraftStore::stage(const QString& draftId, const Json& data) { staged_.insert(draftId, copyOf(data)); }

QCoro::Task<> TavixDraftStore::save(QString draftId, Json data) {
    const Json copy = copyOf(data);
    staged_.insert(draftId, copy);
    // Keeps the store alive while this coroutine waits, even if the caller drops its last
    // reference.
    const auto self = shared_from_this();
    // Joining before the first wait fixes the order of writes to the order of calls: a save
    // followed by a remove ends with no entry.
    OperationChain::Turn turn = queue_.join();
    // Built before the wait, so savedAt is the time of the call, not of the write.
    const Json entry{{"version", 1},
                     {"savedAt", json::toStd(clock_().toUTC().toString(Qt::ISODateWithMs))},
                     {"data", copy}};
    auto ready = turn.ready();
    co_await ready;
    auto writing = self->storage_->set(storageKey(self->userId_, draftId), json::dump(entry));
    co_await std::move(writing);
}

QCoro::Task<> TavixDraftStore::remove(QString draftId) {
    // Without this marker a load during the wait would still find the old data.
    staged_.insert(draftId, std::nullopt);
    const auto self = shared_from_this();
    OperationChain::Turn turn = queue_.join();
    auto ready = turn.ready();
    co_await ready;
    auto removing = self->storage_->remove(storageKey(self->userId_, draftId));
    co_await std::move(removing);
}

QCoro::Task<std::optional<Json>> TavixDraftStore::load(QString draftId) {
    // Two levels: a found key means the draft was seen, and its optional tells whether there is
    // one.
    if (const auto found = staged_.constFind(draftId); found != staged_.constEnd()) {
        co_return found->has_value() ? std::optional(copyOf(**found)) : std::nullopt;
    }
    const auto self = shared_from_this();
    OperationChain::Turn turn = queue_.join();
    auto ready = turn.ready();
    co_await ready;
    // An operation queued earlier may have staged the draft meanwhile.
    if (const auto found = self->staged_.constFind(draftId); found != self->staged_.constEnd()) {
        co_return found->has_value() ? std::optional(copyOf(**found)) : std::nullopt;
    }
    auto reading = self->storage_->get<QString>(storageKey(self->userId_, draftId));
    const std::optional<QString> text = co_await std::move(reading);
    if (!text || text->isEmpty()) {
        self->staged_.insert(draftId, std::nullopt);
        co_return std::nullopt;
    }
    const std::optional<Json> decoded = json::parse(*text);
    if (!decoded || !decoded->is_object()) {
        co_return std::nullopt;
    }
    // The end checks come first, since a missing member must not be dereferenced. A version of 2,
    // or the text "1", reads as none.
    const auto version = decoded->find("version");
    const auto data = decoded->find("data");
    if (version == decoded->end() || !version->is_number() || *version != 1 || data == decoded->end() ||
        !data->is_object()) {
        co_return std::nullopt;
    }
    self->staged_.insert(draftId, copyOf(*data));
    co_return copyOf(*data);
}

}  // namespace verdane
