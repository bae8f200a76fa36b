/*
 * Keeps JSON documents in one SQLite table, keyed by user, collection and document id. The store's
 * methods hand the database worker copies of what it needs, and single writes are announced
 * through AccountDocumentWrites once they are done. Each store of the same owner passes that on as
 * collectionsChanged, which watch narrows to chosen collections. A transaction works directly on
 * its session and notes the collections it touches in written_.
 */
#include "core/database/account_document_store.h"

#include "core/json/compact_json.h"
#include "core/error/data_format_exception.h"

#include <QDateTime>

namespace verdane {
namespace {

const QString documentsTable =
    QString::fromUtf8(AccountDocumentsTable::tableName.data(), AccountDocumentsTable::tableName.size());

// A document's stored text, handed to SQLite in the UTF-8 the encoder wrote.
SqlUtf8 encodeDocument(const Json& document) { return {compactJson(document)}; }

Condition documentKey(const QString& userId, const QString& collection, const QString& documentId) {
    return where(QStringLiteral("user_id = ? AND collection = ? AND document_id = ?"),
                 {userId, collection, documentId});
}

// Matches by stored text, not by JSON meaning: the row counts as unchanged only if its bytes equal
// the encoding of the given document. As part of the DELETE's own condition, the test leaves no
// gap in which another write could slip between check and deletion.
Condition unchangedDocument(const QString& userId, const QString& collection, const QString& documentId,
                            const Json& document) {
    Condition unchanged = documentKey(userId, collection, documentId);
    // Placeholders are matched by position, so the added condition and its argument must both go
    // last.
    unchanged.sql += QStringLiteral(" AND json = ?");
    unchanged.args.push_back(encodeDocument(document));
    return unchanged;
}

Condition collectionOf(const QString& userId, const QString& collection) {
    return where(QStringLiteral("user_id = ? AND collection = ?"), {userId, collection});
}

// Text that does not parse and JSON of another kind, such as [] or 3, end in the same exception,
// so callers can rely on getting an object.
Json decodeDocument(std::string_view text) {
    std::optional<Json> value = json::parse(text);
    if (!value || !value->is_object()) {
        throw DataFormatException(QStringLiteral("无法读取这条本机记录"), DataOperation::localDocument);
    }
    return std::move(*value);
}

// The row of one document: the companion's columns, with the text bound as UTF-8.
ColumnValues documentRow(const QString& userId, const QString& collection, const QString& documentId,
                         const Json& document, qint64 writtenAt) {
    ColumnValues values =
        columnMap(AccountDocumentsTableCompanion::insert(userId, collection, documentId, QString(), writtenAt));
    // The companion was given an empty text to hold the place; without this loop the row would be
    // stored without its document.
    for (ColumnValue& value : values) {
        if (value.column->sqlName == "json") {
            value.value = encodeDocument(document);
        }
    }
    return values;
}

// The stored document under its key, decoded from SQLite's own UTF-8; none when never written.
std::optional<Json> readDocument(DatabaseSession& session, const QString& userId, const QString& collection,
                                 const QString& documentId) {
    static const QString sql = QStringLiteral("SELECT json FROM ") + documentsTable +
                               QStringLiteral(" WHERE user_id = ? AND collection = ? AND document_id = ?");
    std::optional<Json> document;
    session.forEachRow(sql, {userId, collection, documentId}, [&document](const SqliteStatement& row) {
        document = decodeDocument(row.columnUtf8(0));
    });
    return document;
}

// The collection's documents in written order (a document keeps its row when
// it is written again, so rowid is the order of first writing): only their
// texts are read, each decoded from SQLite's own UTF-8 as its row comes.
std::vector<Json> listDocuments(DatabaseSession& session, const QString& userId, const QString& collection) {
    static const QString sql = QStringLiteral("SELECT json FROM ") + documentsTable +
                               QStringLiteral(" WHERE user_id = ? AND collection = ? ORDER BY rowid");
    std::vector<Json> documents;
    session.forEachRow(sql, {userId, collection}, [&documents](const SqliteStatement& row) {
        // Decoded inside the callback because SQLite's text buffer is only good until the
        // statement moves to the next row.
        documents.push_back(decodeDocument(row.columnUtf8(0)));
    });
    return documents;
}

// As listDocuments; a row whose id `stored` holds takes that document and its text is never read.
std::vector<Json> listKnownDocuments(DatabaseSession& session, const QString& userId, const QString& collection,
                                     std::map<QString, Json>& stored) {
    static const QString sql = QStringLiteral("SELECT document_id, json FROM ") + documentsTable +
                               QStringLiteral(" WHERE user_id = ? AND collection = ? ORDER BY rowid");
    std::vector<Json> documents;
    session.forEachRow(sql, {userId, collection}, [&](const SqliteStatement& row) {
        const std::string_view id = row.columnUtf8(0);
        // The map is used up as the rows come: a match is moved out and its entry erased, so what
        // is left at the end are ids without a row. Nothing compares a known document with its
        // row, so the caller must pass only documents that equal what is stored.
        const auto known = stored.find(QString::fromUtf8(id.data(), qsizetype(id.size())));
        if (known != stored.end()) {
            documents.push_back(std::move(known->second));
            stored.erase(known);
        } else {
            documents.push_back(decodeDocument(row.columnUtf8(1)));
        }
    });
    return documents;
}

// Called before rows are written, by put and by both replacements; reads and removals do not call
// it.
void requireDocumentUser(const QString& userId) {
    if (userId.isEmpty()) {
        throw StateError(QStringLiteral("未登录"));
    }
}

// Deletes the collection's rows, then writes the given documents. With a bound, rows written at or
// after it survive, and a given document under such an id is held back and its id returned.
// Example: bound 500, a written at 400, b at 600, both given: a is deleted and written anew, b
// keeps its stored text, and the result is {b}. Without a bound the result is empty.
std::set<QString> replaceCollection(DatabaseSession& session, const AccountDocumentsTable& table, const QString& userId,
                       const QString& collection, const std::map<QString, Json>& documents,
                       std::optional<qint64> keepWrittenSince) {
    requireDocumentUser(userId);
    Condition stale = collectionOf(userId, collection);
    if (keepWrittenSince) {
        stale.sql += QStringLiteral(" AND updated_at_ms < ?");
        stale.args.push_back(*keepWrittenSince);
    }
    session.remove(table, stale);
    std::set<QString> keptOut;
    std::set<QString> remaining;
    // Must follow the deletion: only then are the ids still present the ones the bound protects.
    // Read earlier, the list would include old rows, whose new documents would be held back
    // although the rows were then deleted.
    if (keepWrittenSince) {
        const SqlRows rows = session.customSelect(
            QStringLiteral("SELECT document_id FROM ") + documentsTable + QStringLiteral(" WHERE user_id = ? AND collection = ?"),
            {userId, collection});
        for (const std::vector<SqlValue>& row : rows.rows) {
            remaining.insert(std::get<QString>(row.front()));
        }
    }
    // One time for the whole batch, so a later bound treats all these documents alike.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [documentId, document] : documents) {
        if (remaining.contains(documentId)) {
            keptOut.insert(documentId);
            continue;
        }
        // Since the old rows are gone, these get new rowids in the map's order, so listing
        // afterwards gives them sorted by id and after the rows that survived.
        session.upsert(table, documentRow(userId, collection, documentId, document, now));
    }
    return keptOut;
}

// One read of the collection's stored rows decides each document: a given one
// whose stored text is its encoding stays untouched, one written since the
// bound is kept out, a stored one no longer given (and older) is deleted; the
// rest are written.
std::set<QString> replaceChangedCollection(DatabaseSession& session, const AccountDocumentsTable& table,
                                           const QString& userId, const QString& collection,
                                           const std::map<QString, Json>& documents,
                                           std::optional<qint64> keepWrittenSince) {
    requireDocumentUser(userId);
    static const QString sql = QStringLiteral("SELECT document_id, json, updated_at_ms FROM ") + documentsTable +
                               QStringLiteral(" WHERE user_id = ? AND collection = ?");
    std::set<QString> keptOut;
    std::set<QString> untouched;
    std::vector<QString> stale;
    session.forEachRow(sql, {userId, collection}, [&](const SqliteStatement& row) {
        const std::string_view id = row.columnUtf8(0);
        QString documentId = QString::fromUtf8(id.data(), qsizetype(id.size()));
        const SqlValue writtenAt = row.column(2);
        // The same border as the "<" in replaceCollection: with a bound of 500, a row written at
        // exactly 500 is recent. A time that is not stored as an integer counts as old.
        const bool recent = keepWrittenSince && std::holds_alternative<qint64>(writtenAt) &&
                            std::get<qint64>(writtenAt) >= *keepWrittenSince;
        const auto given = documents.find(documentId);
        // A recent row that was not given simply stays and is not reported, since keptOut names
        // only given documents that were not written.
        if (given == documents.end()) {
            if (!recent) {
                stale.push_back(std::move(documentId));
            }
        } else if (recent) {
            keptOut.insert(documentId);
            untouched.insert(std::move(documentId));
        } else if (compactJson(given->second) == row.columnUtf8(1)) {
            untouched.insert(std::move(documentId));
        }
    });
    // Deletions wait until the read is over, because changing a table while a SELECT is stepping
    // through it can affect which rows that SELECT still returns.
    for (const QString& documentId : stale) {
        session.remove(table, documentKey(userId, collection, documentId));
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const auto& [documentId, document] : documents) {
        // What gets written is the remainder: documents without a row and those whose older row
        // holds another text. The latter keep their place in the listing, unlike after
        // replaceCollection.
        if (!untouched.contains(documentId)) {
            session.upsert(table, documentRow(userId, collection, documentId, document, now));
        }
    }
    return keptOut;
}

}  // namespace

AccountDocumentTransaction::AccountDocumentTransaction(DatabaseSession& session, AccountDocumentsTable table,
                                                       QString userId)
    : session_(session), table_(std::move(table)), userId_(std::move(userId)) {}

std::optional<Json> AccountDocumentTransaction::get(const QString& collection, const QString& documentId) {
    return readDocument(session_, userId_, collection, documentId);
}

std::vector<Json> AccountDocumentTransaction::list(const QString& collection) {
    return listDocuments(session_, userId_, collection);
}

std::vector<Json> AccountDocumentTransaction::listKnown(const QString& collection, std::map<QString, Json>& stored) {
    return listKnownDocuments(session_, userId_, collection, stored);
}

void AccountDocumentTransaction::put(const QString& collection, const QString& documentId, const Json& document) {
    requireDocumentUser(userId_);
    written_.insert(collection);
    session_.upsert(table_, documentRow(userId_, collection, documentId, document, QDateTime::currentMSecsSinceEpoch()));
}

void AccountDocumentTransaction::remove(const QString& collection, const QString& documentId) {
    written_.insert(collection);
    session_.remove(table_, documentKey(userId_, collection, documentId));
}

bool AccountDocumentTransaction::removeIfUnchanged(const QString& collection, const QString& documentId,
                                                   const Json& document) {
    // Noted before the outcome is known, so the collection counts as written even if no row
    // matched; the store's deleteIfUnchanged announces only a real deletion.
    written_.insert(collection);
    // False covers both a row that is gone and one that holds another text; the caller cannot tell
    // them apart.
    return session_.remove(table_, unchangedDocument(userId_, collection, documentId, document)) == 1;
}

std::set<QString> AccountDocumentTransaction::replace(const QString& collection,
                                                      const std::map<QString, Json>& documents,
                                                      std::optional<qint64> keepWrittenSince) {
    written_.insert(collection);
    return replaceCollection(session_, table_, userId_, collection, documents, keepWrittenSince);
}

std::set<QString> AccountDocumentTransaction::replaceChanged(const QString& collection,
                                                             const std::map<QString, Json>& documents,
                                                             std::optional<qint64> keepWrittenSince) {
    written_.insert(collection);
    return replaceChangedCollection(session_, table_, userId_, collection, documents, keepWrittenSince);
}

// Shared by the whole process, so a write through one store also reaches the other stores of that
// owner.
AccountDocumentWrites& AccountDocumentWrites::instance() {
    static AccountDocumentWrites writes;
    return writes;
}

// An empty set raises no signal, so callers need not test for it first.
void AccountDocumentWrites::announce(const QString& owner, const QSet<QString>& collections) {
    if (!collections.isEmpty()) {
        Q_EMIT written(owner, collections);
    }
}

AccountDocumentStore::AccountDocumentStore(std::shared_ptr<AppDatabase> database, QString userId, QObject* parent)
    : QObject(parent), database_(std::move(database)), userId_(std::move(userId)) {
    // The coarser of the two signals: it follows any reported change to the table, whichever user
    // or collection was written. The connection below passes on only this owner's writes and names
    // their collections.
    connect(database_.get(), &AppDatabase::tablesUpdated, this, [this](const QStringList& tables) {
        if (tables.contains(documentsTable)) {
            Q_EMIT changed();
        }
    });
    connect(&AccountDocumentWrites::instance(), &AccountDocumentWrites::written, this,
            [this](const QString& owner, const QSet<QString>& collections) {
                if (owner == userId_) {
                    Q_EMIT collectionsChanged(collections);
                }
            });
}

// The callback runs once per announcement, even if several of its collections were written, and is
// not told which. The connection ends with the store or with the context, whichever goes first;
// the returned handle can end it sooner.
QMetaObject::Connection AccountDocumentStore::watch(QSet<QString> collections, const QObject* context,
                                                    std::function<void()> onChange) {
    return connect(this, &AccountDocumentStore::collectionsChanged, context,
                   [collections = std::move(collections), onChange = std::move(onChange)](
                       const QSet<QString>& written) {
                       if (written.intersects(collections)) {
                           onChange();
                       }
                   });
}

void AccountDocumentStore::requireUser() const { requireDocumentUser(userId_); }

// Read and decoded on the database worker, like `list`.
QCoro::Task<std::optional<Json>> AccountDocumentStore::get(QString collection, QString documentId) {
    // The user id is copied into the work, so the worker never reaches into the store from its own
    // thread.
    auto read = database_->run([userId = userId_, collection = std::move(collection),
                                documentId = std::move(documentId)](DatabaseSession& session) {
        return readDocument(session, userId, collection, documentId);
    });
    co_return co_await std::move(read);
}

// Encoded on the database worker: a large document costs the UI thread nothing.
// Like every write here, it needs nothing of the store once it has started: the
// store may be gone when the write is done, and the owner is announced from a copy.
QCoro::Task<> AccountDocumentStore::put(QString collection, QString documentId, Json document) {
    // Inside a coroutine the exception is kept in the task, so the caller meets it when awaiting,
    // not at the call.
    requireUser();
    const QString owner = userId_;
    const std::shared_ptr<AppDatabase> database = database_;
    // The collection is copied, not moved, because the announcement needs it again. The write time
    // is taken here, when the write is asked for, not when the worker reaches it: asked for at 490
    // and run at 510, the row says 490.
    auto write = database->run([table = database->accountDocumentsTable(), userId = owner, collection,
                                documentId = std::move(documentId), document = std::move(document),
                                writtenAt = QDateTime::currentMSecsSinceEpoch()](DatabaseSession& session) {
        session.upsert(table, documentRow(userId, collection, documentId, document, writtenAt));
    });
    co_await std::move(write);
    // Comes after the wait so that a listener reading again finds the new row; a failed write
    // throws at the wait and is never announced.
    AccountDocumentWrites::instance().announce(owner, {collection});
}

QCoro::Task<> AccountDocumentStore::remove(QString collection, QString documentId) {
    const QString owner = userId_;
    const std::shared_ptr<AppDatabase> database = database_;
    auto write = database->remove(database->accountDocumentsTable(), documentKey(owner, collection, documentId));
    co_await std::move(write);
    // Announced whether or not a row had this id, as the number of deleted rows is not looked at.
    AccountDocumentWrites::instance().announce(owner, {collection});
}

// Decoded on the database worker, so a large collection costs the UI thread nothing.
QCoro::Task<std::vector<Json>> AccountDocumentStore::list(QString collection) {
    auto read = database_->run([userId = userId_, collection = std::move(collection)](DatabaseSession& session) {
        return listDocuments(session, userId, collection);
    });
    co_return co_await std::move(read);
}

// The ids held back by the bound are dropped here; a caller that needs them can call replace on
// the batch in a transaction of its own and keep the result.
QCoro::Task<> AccountDocumentStore::replace(QString collection, std::map<QString, Json> documents,
                                            std::optional<qint64> keepWrittenSince) {
    auto write = transaction([collection = std::move(collection), documents = std::move(documents),
                              keepWrittenSince](AccountDocumentTransaction& batch) {
        batch.replace(collection, documents, keepWrittenSince);
    });
    co_await std::move(write);
}

QCoro::Task<bool> AccountDocumentStore::deleteIfUnchanged(QString collection, QString documentId, Json document) {
    const QString owner = userId_;
    const std::shared_ptr<AppDatabase> database = database_;
    // Unlike in put, the document is encoded here on the calling thread, as part of building the
    // condition.
    auto write = database->remove(database->accountDocumentsTable(),
                                  unchangedDocument(owner, collection, documentId, document));
    const int deleted = co_await std::move(write);
    // Zero means the row was gone or had been rewritten; nothing was deleted then, so listeners
    // are not woken.
    if (deleted == 1) {
        AccountDocumentWrites::instance().announce(owner, {collection});
    }
    co_return deleted == 1;
}

}  // namespace verdane
