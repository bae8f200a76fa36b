#pragma once
// The journal of writes that must survive a lost connection or a crash and must
// never be applied twice. The owner records a write under a key with a request
// id made here before sending it, resends it after any uncertain failure with
// the same request id, removes it only once the service confirmed it, and keeps
// it marked rejected when the service refused it for good (on any attempt, not
// only the first), so the user can review it. One store works on one collection
// of one account's documents. An in-process lock per key keeps two sends of the
// same operation apart.
//
// A feature whose records have a form of their own keeps them here through its
// policy (pending_record_policy.h): it writes its records with put, putIn and
// the removals, and they are stored exactly as given; begin, attempted and
// rejected write the journal's own form.
#include "core/database/account_document_store.h"
#include "core/json/json.h"
#include "core/network/api/pending_record_policy.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class UserApiException;

class PendingOperationStore {
public:
    using Release = std::function<void()>;

    // The journal's own records in `collection`.
    PendingOperationStore(std::shared_ptr<AccountDocumentStore> documents, QString collection);
    PendingOperationStore(std::shared_ptr<AccountDocumentStore> documents, PendingRecordPolicy policy);

    // Takes the key's lock at once or raises UserApiException "上次操作正在处理中，请稍候".
    Release acquire(const QString& key) const;
    // Runs `action` holding the key's lock; the lock is freed whatever happens.
    template <typename T>
    QCoro::Task<T> exclusive(QString key, std::function<QCoro::Task<T>()> action) const;

    QCoro::Task<std::optional<Json>> get(QString key) const;
    QCoro::Task<std::vector<Json>> list() const;
    QCoro::Task<Json> begin(QString key, QString kind, Json body, std::optional<Json> version = std::nullopt) const;
    QCoro::Task<Json> attempted(QString key, Json record) const;
    QCoro::Task<> rejected(QString key, Json record, UserApiException error) const;
    // Stores the record as given; raises the local-save error unless it reads back exactly so.
    QCoro::Task<> put(QString key, Json record) const;
    // Removes the record only while the stored one still equals `record`.
    QCoro::Task<> complete(QString key, Json record) const;
    // The same removal, telling whether it happened instead of raising.
    QCoro::Task<bool> removeIfUnchanged(QString key, Json record) const;
    QCoro::Task<> remove(QString key) const;

    // The same steps inside a batch of `documents()->transaction(...)`, so a
    // record leaves (or changes) together with the documents it stood for. They
    // run on the database worker and raise the same errors, which roll the whole
    // batch back.
    std::optional<Json> getIn(AccountDocumentTransaction& batch, const QString& key) const;
    // Every record, in the order they were first written; one not stored under its own key is unreadable.
    std::vector<Json> listIn(AccountDocumentTransaction& batch) const;
    void putIn(AccountDocumentTransaction& batch, const QString& key, const Json& record) const;
    Json attemptedIn(AccountDocumentTransaction& batch, const QString& key, Json record) const;
    void completeIn(AccountDocumentTransaction& batch, const QString& key, const Json& record) const;
    void removeIn(AccountDocumentTransaction& batch, const QString& key) const;

    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }
    const QString& collection() const { return policy_.collection; }

private:
    // Writes the record and gives it back as read from the database.
    QCoro::Task<Json> store(QString key, Json record) const;

    std::shared_ptr<AccountDocumentStore> documents_;
    PendingRecordPolicy policy_;
};

template <typename T>
QCoro::Task<T> PendingOperationStore::exclusive(QString key, std::function<QCoro::Task<T>()> action) const {
    const Release release = acquire(key);
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            auto running = action();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        release();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        std::optional<T> result;
        try {
            auto running = action();
            result.emplace(co_await std::move(running));
        } catch (...) {
            failure = std::current_exception();
        }
        release();
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return std::move(*result);
    }
}

}  // namespace verdane
