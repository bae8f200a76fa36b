/*
 * Keeps one JSON record per key for a request whose outcome is still open, in one collection of
 * the account's documents. begin() writes the record with a fresh requestId, attempted() raises
 * its count, rejected() marks a refusal and complete() removes it. The methods ending in In do
 * their work inside a transaction the caller holds. Reads through get() and getIn() check the
 * shape and throw on a bad record instead of skipping or deleting it. No method here takes the
 * lock from acquire() itself, so holding it across a sequence of calls is up to the caller.
 */
#include "features/offline_records/infrastructure/pending_operation_store.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api_exception.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

namespace verdane {
namespace {

// One set for the whole process, so two store objects for the same user, collection and key still
// exclude each other.
QSet<QString>& pendingOperationLocks() {
    static QSet<QString> locks;
    return locks;
}

// Thrown on reading. It changes nothing in storage, so the odd record stays where it is.
[[noreturn]] void throwUnreadablePendingRecord() {
    throw DataFormatException(QStringLiteral("本机原请求无法读取，数据已保留，请联系技术支持"),
                              DataOperation::pendingRecord);
}

// Thrown when a conditional removal did not take place, so the caller does not treat the record as
// settled.
[[noreturn]] void throwChangedPendingRecord() {
    throw DataFormatException(QStringLiteral("本机原请求已变化，请重新核对状态"), DataOperation::pendingRecord);
}

// Raises the record's attempt count by one (a missing or odd count is none yet).
void countAttempt(Json& record) {
    // A count of 2 becomes 3; a missing count, or the text "2", becomes 1.
    const qint64 attempts =
        record.contains("attempts") && record["attempts"].is_number_integer() ? record["attempts"].get<qint64>() : 0;
    record["attempts"] = attempts + 1;
}

// Raises the local-save error unless the record reads back exactly as written.
void confirmStored(const std::optional<Json>& stored, const Json& record) {
    // Compares the serialized text, and a record that is absent after the write fails as well.
    if (!stored || json::dump(*stored) != json::dump(record)) {
        throw DataFormatException(QStringLiteral("本机请求保存未确认，请保留原稿后重试"), DataOperation::pendingRecord);
    }
}

// Each contains() and type test stands before the read it protects, because get() throws on a
// wrong type and a const lookup needs the key to exist. The optional version, the creation time
// and the error code are not checked, so a record lacking them still passes.
bool validPendingRecord(const Json& record, const QString& key) {
    return record.is_object() && record.contains("schema") && record["schema"].is_number_integer() &&
           record["schema"].get<qint64>() == 1 && record.contains("key") && record["key"].is_string() &&
           json::toQt(record["key"].get<std::string>()) == key && record.contains("requestId") &&
           record["requestId"].is_string() && !record["requestId"].get<std::string>().empty() &&
           record.contains("rejected") && record["rejected"].is_boolean() && record.contains("body") &&
           record["body"].is_object() && record.contains("kind") && record["kind"].is_string() &&
           record.contains("attempts") && record["attempts"].is_number_integer() &&
           record["attempts"].get<qint64>() >= 0;
}

}  // namespace

PendingOperationStore::PendingOperationStore(std::shared_ptr<AccountDocumentStore> documents, QString collection)
    : documents_(std::move(documents)), collection_(std::move(collection)) {}

// Fails at once instead of waiting when the key is taken. The key stays locked until the returned
// function has run.
PendingOperationStore::Release PendingOperationStore::acquire(const QString& key) const {
    // A JSON array keeps the three parts apart: "a" with "b:c" and "a:b" with "c" would look alike
    // if joined by colons.
    const QString lock =
        json::dump(Json::array({json::toStd(documents_->userId()), json::toStd(collection_), json::toStd(key)}));
    QSet<QString>& locks = pendingOperationLocks();
    if (locks.contains(lock)) {
        throw UserApiException(QStringLiteral("上次操作正在处理中，请稍候"));
    }
    locks.insert(lock);
    return [lock] { pendingOperationLocks().remove(lock); };
}

QCoro::Task<std::optional<Json>> PendingOperationStore::get(QString key) const {
    auto reading = documents_->get(collection_, key);
    std::optional<Json> record = co_await std::move(reading);
    if (record && !validPendingRecord(*record, key)) {
        throwUnreadablePendingRecord();
    }
    co_return record;
}

// One bad record fails the whole listing, so no caller works with a partial queue.
QCoro::Task<std::vector<Json>> PendingOperationStore::list() const {
    auto listing = documents_->list(collection_);
    std::vector<Json> records = co_await std::move(listing);
    for (const Json& record : records) {
        if (!record.is_object() || !record.contains("key") || !record["key"].is_string()) {
            throwUnreadablePendingRecord();
        }
        // The record must also be the one stored under its own key.
        auto reading = get(json::toQt(record["key"].get<std::string>()));
        const std::optional<Json> stored = co_await std::move(reading);
        if (!stored || *stored != record) {
            throwUnreadablePendingRecord();
        }
    }
    co_return records;
}

// A record already under the key blocks a new one, even a rejected one, until it is removed. The
// error's recovery data tells the caller to settle the original first.
QCoro::Task<Json> PendingOperationStore::begin(QString key, QString kind, Json body,
                                               std::optional<Json> version) const {
    auto reading = get(key);
    const std::optional<Json> existing = co_await std::move(reading);
    if (existing) {
        UserApiExceptionFields recovery;
        recovery.data = Json{{"recovery", "RECOVER_ORIGINAL"}, {"fieldErrors", Json::array()}};
        throw UserApiException(QStringLiteral("请先恢复上次操作结果"), std::move(recovery));
    }
    Json record = Json::object();
    record["schema"] = 1;
    record["key"] = json::toStd(key);
    record["kind"] = json::toStd(kind);
    // Made once here. attempted() and rejected() leave it alone, so later tries carry the same id.
    record["requestId"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    record["body"] = std::move(body);
    if (version) {
        record["version"] = std::move(*version);
    }
    // Both start values must be present, or validPendingRecord() would refuse the record on its
    // next read.
    record["attempts"] = 0;
    record["rejected"] = false;
    record["createdAt"] = QDateTime::currentMSecsSinceEpoch();
    // Plain JSON values only: the stored record is its own deep copy.
    Json plain = Json::parse(record.dump());
    auto storing = put(key, plain);
    co_await std::move(storing);
    co_return plain;
}

// Go on with the returned copy: after begin() the count is 0 and here it becomes 1, so the earlier
// copy no longer equals what is stored.
QCoro::Task<Json> PendingOperationStore::attempted(QString key, Json record) const {
    countAttempt(record);
    auto storing = put(key, record);
    co_await std::move(storing);
    co_return record;
}

// The record stays stored with its body. An error without a code is kept as JSON null.
QCoro::Task<> PendingOperationStore::rejected(QString key, Json record, UserApiException error) const {
    record["rejected"] = true;
    record["errorCode"] = error.errorCode() ? Json(json::toStd(*error.errorCode())) : Json();
    auto storing = put(key, std::move(record));
    co_await std::move(storing);
}

// Counts as done only after the record was read back equal, which is why it is copied into the
// write and not moved.
QCoro::Task<> PendingOperationStore::put(QString key, Json record) const {
    auto storing = documents_->put(collection_, key, record);
    co_await std::move(storing);
    auto reading = documents_->get(collection_, key);
    const std::optional<Json> stored = co_await std::move(reading);
    confirmStored(stored, record);
}

// Takes the caller's last known copy, so a record that changed in the meantime is not dropped
// unnoticed.
QCoro::Task<> PendingOperationStore::complete(QString key, Json record) const {
    auto deleting = documents_->deleteIfUnchanged(collection_, key, std::move(record));
    const bool deleted = co_await std::move(deleting);
    if (!deleted) {
        throwChangedPendingRecord();
    }
}

std::optional<Json> PendingOperationStore::getIn(AccountDocumentTransaction& batch, const QString& key) const {
    std::optional<Json> record = batch.get(collection_, key);
    if (record && !validPendingRecord(*record, key)) {
        throwUnreadablePendingRecord();
    }
    return record;
}

// Neither checks the shape nor reads back; attemptedIn() does read back.
void PendingOperationStore::putIn(AccountDocumentTransaction& batch, const QString& key, const Json& record) const {
    batch.put(collection_, key, record);
}

Json PendingOperationStore::attemptedIn(AccountDocumentTransaction& batch, const QString& key, Json record) const {
    countAttempt(record);
    batch.put(collection_, key, record);
    confirmStored(batch.get(collection_, key), record);
    return record;
}

void PendingOperationStore::completeIn(AccountDocumentTransaction& batch, const QString& key,
                                       const Json& record) const {
    if (!batch.removeIfUnchanged(collection_, key, record)) {
        throwChangedPendingRecord();
    }
}

}  // namespace verdane
