#include "core/database/account_document_store.h"

#include "core/error/data_format_exception.h"

#include <QDateTime>

namespace verdane {
namespace {

const QString documentsTable =
    QString::fromUtf8(AccountDocumentsTable::tableName.data(), AccountDocumentsTable::tableName.size());

Condition documentKey(const QString& userId, const QString& collection, const QString& documentId) {
    return where(QStringLiteral("user_id = ? AND collection = ? AND document_id = ?"),
                 {userId, collection, documentId});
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
    auto read = database_->selectOne(database_->accountDocumentsTable(), documentKey(userId_, collection, documentId));
    const std::optional<AccountDocumentRow> row = co_await std::move(read);
    if (!row) {
        co_return std::nullopt;
    }
    co_return decode(row->json);
}

QCoro::Task<> AccountDocumentStore::put(QString collection, QString documentId, Json document) {
    requireUser();
    auto write = database_->upsert(
        database_->accountDocumentsTable(),
        AccountDocumentsTableCompanion::insert(userId_, std::move(collection), std::move(documentId), encode(document),
                                               QDateTime::currentMSecsSinceEpoch()));
    co_await std::move(write);
}

QCoro::Task<> AccountDocumentStore::remove(QString collection, QString documentId) {
    auto write = database_->remove(database_->accountDocumentsTable(), documentKey(userId_, collection, documentId));
    co_await std::move(write);
}

QCoro::Task<std::vector<Json>> AccountDocumentStore::list(QString collection) {
    auto read = database_->select(database_->accountDocumentsTable(), Query{collectionOf(userId_, collection)});
    const std::vector<AccountDocumentRow> rows = co_await std::move(read);
    std::vector<Json> documents;
    documents.reserve(rows.size());
    for (const AccountDocumentRow& row : rows) {
        documents.push_back(decode(row.json));
    }
    co_return documents;
}

QCoro::Task<> AccountDocumentStore::replace(QString collection, std::map<QString, Json> documents) {
    std::vector<AccountDocumentsTableCompanion> rows;
    rows.reserve(documents.size());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [documentId, document] : documents) {
        rows.push_back(AccountDocumentsTableCompanion::insert(userId_, collection, documentId, encode(document), now));
    }
    const AccountDocumentsTable table = database_->accountDocumentsTable();
    auto write =
        database_->transaction([table, userId = userId_, collection, rows = std::move(rows)](DatabaseSession& s) {
            s.remove(table, collectionOf(userId, collection));
            if (userId.isEmpty()) {
                throw StateError(QStringLiteral("未登录"));
            }
            for (const AccountDocumentsTableCompanion& row : rows) {
                s.insert(table, row, InsertMode::insertOrReplace);
            }
        });
    co_await std::move(write);
}

QCoro::Task<bool> AccountDocumentStore::deleteIfUnchanged(QString collection, QString documentId, Json document) {
    Condition unchanged = documentKey(userId_, collection, documentId);
    unchanged.sql += QStringLiteral(" AND json = ?");
    unchanged.args.push_back(encode(document));
    auto write = database_->remove(database_->accountDocumentsTable(), std::move(unchanged));
    const int deleted = co_await std::move(write);
    co_return deleted == 1;
}

}  // namespace verdane
