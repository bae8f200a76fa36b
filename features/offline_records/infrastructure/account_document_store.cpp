/*
 * Keeps JSON objects per account in the account documents table, addressed by collection and
 * document id. Reads and writes go through the shared database and are limited to the store's user
 * id; put and replace refuse an empty one. Documents pass through encode on the way in and decode
 * on the way out, and deleteIfUnchanged depends on encode giving the same text for the same
 * document. The changed signal reports a write to the table, whichever account or collection it
 * touched.
 */
#include "features/offline_records/infrastructure/account_document_store.h"

#include "core/error/data_format_exception.h"

#include <QDateTime>

namespace verdane {
namespace {

const QString documentsTable = QString::fromUtf8(AccountDocumentsTable::tableName.data(), AccountDocumentsTable::tableName.size());

Condition documentKey(const QString& userId, const QString& collection, const QString& documentId) {
    return where(QStringLiteral("user_id = ? AND collection = ? AND document_id = ?"), {userId, collection, documentId});
}

Condition collectionOf(const QString& userId, const QString& collection) {
    return where(QStringLiteral("user_id = ? AND collection = ?"), {userId, collection});
}

}  // namespace

AccountDocumentStore::AccountDocumentStore(std::shared_ptr<AppDatabase> database, QString userId, QObject* parent)
    : QObject(parent), database_(std::move(database)), userId_(std::move(userId)) {
    connect(database_.get(), &AppDatabase::tablesUpdated, this, [this](const QStringList& tables) {
        if (tables.contains(documentsTable)) {
            Q_EMIT changed();
        }
    });
}

// Text that does not parse and JSON other than an object raise the same error, so callers of get
// and list receive objects only.
Json AccountDocumentStore::decode(const QString& text) {
    std::optional<Json> value = json::parse(text);
    if (!value || !value->is_object()) {
        throw DataFormatException(QStringLiteral("无法读取这条本机记录"), DataOperation::localDocument);
    }
    return std::move(*value);
}

QString AccountDocumentStore::encode(const Json& document) { return json::dump(document); }

void AccountDocumentStore::requireUser() const {
    if (userId_.isEmpty()) {
        throw StateError(QStringLiteral("未登录"));
    }
}

QCoro::Task<std::optional<Json>> AccountDocumentStore::get(QString collection, QString documentId) {
    // The coroutine holds its own reference to the database, which therefore outlives the wait
    // even if this store is destroyed; no member is read after it.
    auto database = database_;
    const std::optional<AccountDocumentRow> row =
        co_await database->selectOne(database->accountDocumentsTable(), documentKey(userId_, collection, documentId));
    if (!row) {
        co_return std::nullopt;
    }
    co_return decode(row->json);
}

QCoro::Task<> AccountDocumentStore::put(QString collection, QString documentId, Json document) {
    requireUser();
    auto database = database_;
    co_await database->upsert(database->accountDocumentsTable(),
                              AccountDocumentsTableCompanion::insert(userId_, std::move(collection), std::move(documentId),
                                                                     encode(document),
                                                                     QDateTime::currentMSecsSinceEpoch()));
}

QCoro::Task<> AccountDocumentStore::remove(QString collection, QString documentId) {
    auto database = database_;
    co_await database->remove(database->accountDocumentsTable(), documentKey(userId_, collection, documentId));
}

QCoro::Task<std::vector<Json>> AccountDocumentStore::list(QString collection) {
    auto database = database_;
    const std::vector<AccountDocumentRow> rows =
        co_await database->select(database->accountDocumentsTable(), Query{collectionOf(userId_, collection)});
    std::vector<Json> documents;
    documents.reserve(rows.size());
    for (const AccountDocumentRow& row : rows) {
        // One unreadable document fails the whole list.
        documents.push_back(decode(row.json));
    }
    co_return documents;
}

QCoro::Task<> AccountDocumentStore::replace(QString collection, std::map<QString, Json> documents) {
    auto database = database_;
    std::vector<AccountDocumentsTableCompanion> rows;
    rows.reserve(documents.size());
    // The rows are encoded before the transaction starts, so a document that cannot be encoded
    // leaves the stored collection untouched. They share one write time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [documentId, document] : documents) {
        rows.push_back(AccountDocumentsTableCompanion::insert(userId_, collection, documentId, encode(document), now));
    }
    const AccountDocumentsTable table = database->accountDocumentsTable();
    co_await database->transaction([table, userId = userId_, collection, rows = std::move(rows)](DatabaseSession& s) {
        // Deleting first drops documents absent from the new map: with a and b stored and b and c
        // given, a goes, b is rewritten and c is added. An empty map clears the collection.
        s.remove(table, collectionOf(userId, collection));
        if (userId.isEmpty()) {
            throw StateError(QStringLiteral("未登录"));
        }
        for (const AccountDocumentsTableCompanion& row : rows) {
            s.insert(table, row, InsertMode::insertOrReplace);
        }
    });
}

QCoro::Task<bool> AccountDocumentStore::deleteIfUnchanged(QString collection, QString documentId, Json document) {
    auto database = database_;
    Condition unchanged = documentKey(userId_, collection, documentId);
    // The stored text joins the key, so check and delete are one statement and no write can slip
    // in between. A document that changed or is gone matches no row: the count is 0 and the answer
    // false.
    unchanged.sql += QStringLiteral(" AND json = ?");
    unchanged.args.push_back(encode(document));
    const int deleted = co_await database->remove(database->accountDocumentsTable(), unchanged);
    co_return deleted == 1;
}

}  // namespace verdane
