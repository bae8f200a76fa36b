#include "core/network/api/pending_operation_store.h"

#include "core/error/data_format_exception.h"
#include "core/network/api/user_api_exception.h"

#include <QDateTime>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

QSet<QString>& pendingOperationLocks() {
    static QSet<QString> locks;
    return locks;
}

[[noreturn]] void throwUnreadablePendingRecord() {
    throw DataFormatException(QStringLiteral("本机原请求无法读取，数据已保留，请联系技术支持"),
                              DataOperation::pendingRecord);
}

[[noreturn]] void throwChangedPendingRecord() {
    throw DataFormatException(QStringLiteral("本机原请求已变化，请重新核对状态"), DataOperation::pendingRecord);
}

// Raises the record's attempt count by one (a missing or odd count is none yet).
void countAttempt(Json& record) {
    const qint64 attempts =
        record.contains("attempts") && record["attempts"].is_number_integer() ? record["attempts"].get<qint64>() : 0;
    record["attempts"] = attempts + 1;
}

// True when `stored` is what reading back the text of `written` gives, as
// comparing the two texts would find, without writing either out (a large
// body is compared in place): the same kinds with object members in the same
// order, integers apart from reals, a real that has no text (NaN, infinity)
// read back as null.
bool readsBackAs(const Json& stored, const Json& written) {
    if (written.is_number_float() && !std::isfinite(written.get<double>())) {
        return stored.is_null();
    }
    if (written.is_number_integer()) {
        // Signed and unsigned integers of one value have one text.
        return stored.is_number_integer() && stored == written;
    }
    if (stored.type() != written.type()) {
        return false;
    }
    switch (written.type()) {
        case Json::value_t::object: {
            if (stored.size() != written.size()) {
                return false;
            }
            auto s = stored.begin();
            for (auto w = written.begin(); w != written.end(); ++w, ++s) {
                if (s.key() != w.key() || !readsBackAs(*s, *w)) {
                    return false;
                }
            }
            return true;
        }
        case Json::value_t::array:
            return std::equal(stored.begin(), stored.end(), written.begin(), written.end(), readsBackAs);
        case Json::value_t::number_float: {
            const double s = stored.get<double>();
            const double w = written.get<double>();
            return s == w && std::signbit(s) == std::signbit(w);
        }
        case Json::value_t::string:
        case Json::value_t::boolean:
        case Json::value_t::null:
            return stored == written;
        default:
            // No text reads back as a binary or discarded value.
            return false;
    }
}

// Raises the local-save error unless the record reads back exactly as written.
void confirmStored(const std::optional<Json>& stored, const Json& record) {
    if (!stored || !readsBackAs(*stored, record)) {
        throw DataFormatException(QStringLiteral("本机请求保存未确认，请保留原稿后重试"), DataOperation::pendingRecord);
    }
}

bool validOperationRecord(const Json& record, const QString& key) {
    return record.is_object() && record.contains("schema") && record["schema"].is_number_integer() &&
           record["schema"].get<qint64>() == 1 && record.contains("key") && record["key"].is_string() &&
           json::toQt(record["key"].get<std::string>()) == key && record.contains("requestId") &&
           record["requestId"].is_string() && !record["requestId"].get<std::string>().empty() &&
           record.contains("rejected") && record["rejected"].is_boolean() && record.contains("body") &&
           record["body"].is_object() && record.contains("kind") && record["kind"].is_string() &&
           record.contains("attempts") && record["attempts"].is_number_integer() &&
           record["attempts"].get<qint64>() >= 0;
}

// Writes the record and gives it back as the database now holds it; raises the
// local-save error unless it reads back exactly as written.
Json storeRecordIn(AccountDocumentTransaction& batch, const QString& collection, const QString& key,
                   const Json& record) {
    batch.put(collection, key, record);
    std::optional<Json> stored = batch.get(collection, key);
    confirmStored(stored, record);
    return std::move(*stored);
}

std::optional<Json> recordIn(AccountDocumentTransaction& batch, const PendingRecordPolicy& policy,
                             const QString& key) {
    std::optional<Json> record = batch.get(policy.collection, key);
    if (record && policy.readable && !policy.readable(*record, key)) {
        throwUnreadablePendingRecord();
    }
    return record;
}

std::vector<Json> recordsIn(AccountDocumentTransaction& batch, const PendingRecordPolicy& policy) {
    std::vector<Json> records = batch.list(policy.collection);
    if (!policy.keyOf) {
        return records;
    }
    for (const Json& record : records) {
        // Each record must also be the one stored under its own key.
        const std::optional<QString> key = policy.keyOf(record);
        if (!key || recordIn(batch, policy, *key) != record) {
            throwUnreadablePendingRecord();
        }
    }
    return records;
}

}  // namespace

PendingRecordPolicy operationRecordPolicy(QString collection) {
    return {.collection = std::move(collection),
            .readable = validOperationRecord,
            .keyOf = [](const Json& record) -> std::optional<QString> {
                const auto key = record.is_object() ? record.find("key") : record.end();
                if (key == record.end() || !key->is_string()) {
                    return std::nullopt;
                }
                return json::toQt(key->get<std::string>());
            }};
}

PendingOperationStore::PendingOperationStore(std::shared_ptr<AccountDocumentStore> documents, QString collection)
    : PendingOperationStore(std::move(documents), operationRecordPolicy(std::move(collection))) {}

PendingOperationStore::PendingOperationStore(std::shared_ptr<AccountDocumentStore> documents,
                                             PendingRecordPolicy policy)
    : documents_(std::move(documents)), policy_(std::move(policy)) {}

PendingOperationStore::Release PendingOperationStore::acquire(const QString& key) const {
    const QString lock =
        json::dump(Json::array({json::toStd(documents_->userId()), json::toStd(policy_.collection), json::toStd(key)}));
    QSet<QString>& locks = pendingOperationLocks();
    if (locks.contains(lock)) {
        throw UserApiException(QStringLiteral("上次操作正在处理中，请稍候"));
    }
    locks.insert(lock);
    return [lock] { pendingOperationLocks().remove(lock); };
}

QCoro::Task<std::optional<Json>> PendingOperationStore::get(QString key) const {
    // Decoded and checked on the database worker, so a large body costs the UI thread nothing. The
    // batch holds no owner of the documents: the worker never lets the last one go.
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto reading = documents->transaction(
        [policy = policy_, key = std::move(key)](AccountDocumentTransaction& batch) {
            return recordIn(batch, policy, key);
        });
    co_return co_await std::move(reading);
}

QCoro::Task<std::vector<Json>> PendingOperationStore::list() const {
    // One transaction: a record settled meanwhile cannot come between the listing and its checks.
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto listing = documents->transaction(
        [policy = policy_](AccountDocumentTransaction& batch) { return recordsIn(batch, policy); });
    co_return co_await std::move(listing);
}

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
    record["requestId"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
    record["body"] = std::move(body);
    if (version) {
        record["version"] = std::move(*version);
    }
    record["attempts"] = 0;
    record["rejected"] = false;
    record["createdAt"] = QDateTime::currentMSecsSinceEpoch();
    // The record as read back: plain JSON values only, the caller's own copy.
    auto storing = store(std::move(key), std::move(record));
    co_return co_await std::move(storing);
}

QCoro::Task<Json> PendingOperationStore::attempted(QString key, Json record) const {
    countAttempt(record);
    auto storing = store(std::move(key), std::move(record));
    co_return co_await std::move(storing);
}

QCoro::Task<> PendingOperationStore::rejected(QString key, Json record, UserApiException error) const {
    record["rejected"] = true;
    record["errorCode"] = error.errorCode() ? Json(json::toStd(*error.errorCode())) : Json();
    auto storing = put(key, std::move(record));
    co_await std::move(storing);
}

QCoro::Task<> PendingOperationStore::put(QString key, Json record) const {
    auto storing = store(std::move(key), std::move(record));
    co_await std::move(storing);
}

QCoro::Task<Json> PendingOperationStore::store(QString key, Json record) const {
    // Written and read back in one trip to the database worker, where the record
    // is encoded, decoded, compared and freed: a large body costs the UI thread nothing.
    const std::shared_ptr<AccountDocumentStore> documents = documents_;
    auto storing = documents->transaction(
        [collection = policy_.collection, key = std::move(key),
         record = std::move(record)](AccountDocumentTransaction& batch) {
            return storeRecordIn(batch, collection, key, record);
        });
    co_return co_await std::move(storing);
}

QCoro::Task<> PendingOperationStore::complete(QString key, Json record) const {
    auto deleting = removeIfUnchanged(std::move(key), std::move(record));
    const bool deleted = co_await std::move(deleting);
    if (!deleted) {
        throwChangedPendingRecord();
    }
}

QCoro::Task<bool> PendingOperationStore::removeIfUnchanged(QString key, Json record) const {
    auto deleting = documents_->deleteIfUnchanged(policy_.collection, std::move(key), std::move(record));
    co_return co_await std::move(deleting);
}

QCoro::Task<> PendingOperationStore::remove(QString key) const {
    auto removing = documents_->remove(policy_.collection, std::move(key));
    co_await std::move(removing);
}

std::optional<Json> PendingOperationStore::getIn(AccountDocumentTransaction& batch, const QString& key) const {
    return recordIn(batch, policy_, key);
}

std::vector<Json> PendingOperationStore::listIn(AccountDocumentTransaction& batch) const {
    return recordsIn(batch, policy_);
}

void PendingOperationStore::putIn(AccountDocumentTransaction& batch, const QString& key, const Json& record) const {
    batch.put(policy_.collection, key, record);
}

Json PendingOperationStore::attemptedIn(AccountDocumentTransaction& batch, const QString& key, Json record) const {
    countAttempt(record);
    return storeRecordIn(batch, policy_.collection, key, record);
}

void PendingOperationStore::completeIn(AccountDocumentTransaction& batch, const QString& key,
                                       const Json& record) const {
    if (!batch.removeIfUnchanged(policy_.collection, key, record)) {
        throwChangedPendingRecord();
    }
}

void PendingOperationStore::removeIn(AccountDocumentTransaction& batch, const QString& key) const {
    batch.remove(policy_.collection, key);
}

}  // namespace verdane
