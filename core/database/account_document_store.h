#pragma once
// Small JSON documents of one account in the local database, addressed by a
// collection name and a document id. Every statement is bound to the owner key
// given at construction: a user id, or a wider scope such as the JSON text of
// [API base, user id]. `changed` stands in for a watched query: it fires after
// every committed write to the documents table, by any store. `watch` narrows
// that to the writes of this owner to some collections, by any store.
#include "core/database/app_database.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace verdane {

// The documents of one account inside one transaction, on the database
// worker. A throw from the batch rolls back every step of it.
class AccountDocumentTransaction {
public:
    AccountDocumentTransaction(DatabaseSession& session, AccountDocumentsTable table, QString userId);

    std::optional<Json> get(const QString& collection, const QString& documentId);
    // Every document of the collection, in the order they were first written.
    std::vector<Json> list(const QString& collection);
    // The same list; a document found in `stored` by its id, which the caller
    // knows to be stored exactly so (written in this batch, say), is moved out
    // of it instead of being read and decoded again.
    std::vector<Json> listKnown(const QString& collection, std::map<QString, Json>& stored);
    void put(const QString& collection, const QString& documentId, const Json& document);
    void remove(const QString& collection, const QString& documentId);
    // Deletes the document only while its stored text is exactly the encoding
    // of `document`. True when deleted.
    bool removeIfUnchanged(const QString& collection, const QString& documentId, const Json& document);
    // Makes the collection hold exactly these documents. With `keepWrittenSince`
    // (epoch ms) a document written at or after it stays as it is, and the ids
    // of given documents it kept out are returned.
    std::set<QString> replace(const QString& collection, const std::map<QString, Json>& documents,
                              std::optional<qint64> keepWrittenSince = std::nullopt);
    // The same outcome as `replace`, but a document whose stored text already
    // is its encoding is not written again (it keeps its row and write time),
    // so a refresh that brings little new rewrites little.
    std::set<QString> replaceChanged(const QString& collection, const std::map<QString, Json>& documents,
                                     std::optional<qint64> keepWrittenSince = std::nullopt);

    // The collections this batch wrote to, so far.
    const QSet<QString>& writtenCollections() const { return written_; }

private:
    DatabaseSession& session_;
    AccountDocumentsTable table_;
    QString userId_;
    QSet<QString> written_;
};

// Tells every store of an owner which collections a committed write touched.
// Lives on the UI thread; stores announce after their writes completed.
class AccountDocumentWrites : public QObject {
    Q_OBJECT
public:
    static AccountDocumentWrites& instance();
    void announce(const QString& owner, const QSet<QString>& collections);

Q_SIGNALS:
    void written(const QString& owner, const QSet<QString>& collections);
};

class AccountDocumentStore : public QObject {
    Q_OBJECT
public:
    AccountDocumentStore(std::shared_ptr<AppDatabase> database, QString userId, QObject* parent = nullptr);

    const QString& userId() const { return userId_; }

    // The document, or none when it was never written.
    QCoro::Task<std::optional<Json>> get(QString collection, QString documentId);
    // Inserts or replaces the whole document.
    QCoro::Task<> put(QString collection, QString documentId, Json document);
    QCoro::Task<> remove(QString collection, QString documentId);
    // Every document of the collection, in the order they were first written.
    QCoro::Task<std::vector<Json>> list(QString collection);
    // Makes the collection hold exactly these documents, in one transaction;
    // documents written at or after `keepWrittenSince` (epoch ms) stay.
    QCoro::Task<> replace(QString collection, std::map<QString, Json> documents,
                          std::optional<qint64> keepWrittenSince = std::nullopt);
    // Runs `batch(AccountDocumentTransaction&)` on the database worker in one
    // transaction and gives back its result; `changed` fires once, after the commit.
    template <typename Batch>
    auto transaction(Batch batch) -> QCoro::Task<std::invoke_result_t<Batch&, AccountDocumentTransaction&>>;
    // Deletes the document only when its stored text is exactly the encoding of
    // `document` (same keys in the same order, same values). True when deleted.
    QCoro::Task<bool> deleteIfUnchanged(QString collection, QString documentId, Json document);

    // Calls `onChange` on the UI thread after every committed write of this
    // owner to one of `collections`, through any store, for as long as
    // `context` lives. Disconnect the returned connection to stop earlier.
    QMetaObject::Connection watch(QSet<QString> collections, const QObject* context, std::function<void()> onChange);

Q_SIGNALS:
    void changed();
    // After a committed write of this owner, by any store: the collections it touched.
    void collectionsChanged(const QSet<QString>& collections);

private:
    void requireUser() const;

    std::shared_ptr<AppDatabase> database_;
    QString userId_;
};

template <typename Batch>
auto AccountDocumentStore::transaction(Batch batch)
    -> QCoro::Task<std::invoke_result_t<Batch&, AccountDocumentTransaction&>> {
    using Result = std::invoke_result_t<Batch&, AccountDocumentTransaction&>;
    requireUser();
    // The store may be gone when the batch has run: the owner is announced from a copy.
    const QString owner = userId_;
    const std::shared_ptr<AppDatabase> database = database_;
    // The batch and what it holds (a downloaded snapshot, say) are released on
    // the worker once it ran, and the result comes back as a pointer: neither
    // is copied or freed on this thread, whatever copies of the call are made.
    auto held = std::make_shared<std::optional<Batch>>(std::move(batch));
    // Filled on the worker once the batch ran, read here after the commit.
    auto written = std::make_shared<QSet<QString>>();
    auto running = database->transaction([table = database->accountDocumentsTable(), userId = owner, held,
                                          written](DatabaseSession& session) {
        struct Release {
            std::shared_ptr<std::optional<Batch>> held;
            ~Release() { held->reset(); }
        } release{held};
        AccountDocumentTransaction documents(session, table, userId);
        if constexpr (std::is_void_v<Result>) {
            (**held)(documents);
            *written = documents.writtenCollections();
        } else {
            auto result = std::make_shared<Result>((**held)(documents));
            *written = documents.writtenCollections();
            return result;
        }
    });
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(running);
        AccountDocumentWrites::instance().announce(owner, *written);
    } else {
        const std::shared_ptr<Result> result = co_await std::move(running);
        AccountDocumentWrites::instance().announce(owner, *written);
        co_return std::move(*result);
    }
}

}  // namespace verdane
