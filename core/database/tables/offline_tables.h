/*
 * Describes three SQL tables, each as a row struct with plain members, a companion with the same
 * members wrapped in Value, and a table struct whose columns tuple ties the two to SQL columns.
 * Each insert factory asks for exactly the columns that have neither a default nor orNull, so the
 * rest falls to the column's declaration. A new column therefore has to appear in the row, the
 * companion and the tuple, and in insert when it has no default and may not be null. The table
 * structs are declared ahead because rows and companions name them in their Table alias.
 */
#pragma once
// The offline write queue, the per-account JSON documents and the image cache index.
#include "core/database/table.h"

namespace verdane {

// ---- offline_operations

struct OfflineOperationsTable;
// A row holds plain values, so the columns that may be null need the Opt types here; the other
// members have no way to say that a value is missing.
struct OfflineOperationRow {
    using Table = OfflineOperationsTable;
    QString userId;
    QString operationId;
    QString entityType;
    QString recordId;
    QString payloadJson;
    QString projectionJson;
    QString state;
    QString dependencyIdsJson;
    QString attachmentsJson;
    qint64 createdAtMs;
    qint64 updatedAtMs;
    // From here to errorMessage the members match the four columns declared with orNull; the type
    // here and that call have to change together.
    OptInt attemptedAtMs;
    OptInt retryAtMs;
    OptText errorCode;
    OptText errorMessage;
    // The comparison covers every member, so two rows that differ in nothing but updatedAtMs are
    // unequal.
    bool operator==(const OfflineOperationRow&) const = default;
};
struct OfflineOperationsTableCompanion {
    using Table = OfflineOperationsTable;
    Value<QString> userId{};
    Value<QString> operationId{};
    Value<QString> entityType{};
    Value<QString> recordId{};
    Value<QString> payloadJson{};
    Value<QString> projectionJson{};
    Value<QString> state{};
    Value<QString> dependencyIdsJson{};
    Value<QString> attachmentsJson{};
    Value<qint64> createdAtMs{};
    Value<qint64> updatedAtMs{};
    // The optional sits inside the Value, so null belongs to the column's own type and the wrapper
    // is used as for the other members.
    Value<OptInt> attemptedAtMs{};
    Value<OptInt> retryAtMs{};
    Value<OptText> errorCode{};
    Value<OptText> errorMessage{};
    // Has no counterpart in the row struct and no entry in the columns tuple, and insert leaves it
    // at its initial Value.
    Value<qint64> rowid{};
    // Leaves out state, the two JSON lists and the nullable columns. Both times must come from the
    // caller, since these columns have no default, unlike the times of image_cache.
    static OfflineOperationsTableCompanion insert(QString userId, QString operationId, QString entityType,
                                                  QString recordId, QString payloadJson, QString projectionJson,
                                                  qint64 createdAtMs, qint64 updatedAtMs) {
        // Designated initializers must follow the order in which the members are declared; the
        // members skipped here keep their {} initializer. Reordering the struct means reordering
        // this list too.
        return {.userId = std::move(userId),
                .operationId = std::move(operationId),
                .entityType = std::move(entityType),
                .recordId = std::move(recordId),
                .payloadJson = std::move(payloadJson),
                .projectionJson = std::move(projectionJson),
                .createdAtMs = createdAtMs,
                .updatedAtMs = updatedAtMs};
    }
};
struct OfflineOperationsTable : Table<OfflineOperationsTable, OfflineOperationRow, OfflineOperationsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "offline_operations";
    static constexpr std::string_view rowClassName = "OfflineOperationRow";
    static constexpr std::string_view companionClassName = "OfflineOperationsTableCompanion";
    // The pair is the key: two users may each have an operation with the same id, but one user
    // cannot have it twice. The names are the SQL names and must match those given in columns.
    static constexpr std::array<std::string_view, 2> primaryKey{"user_id", "operation_id"};
    using E = OfflineOperationRow;
    using C = OfflineOperationsTableCompanion;
    // Each entry joins a row member, the companion member of the same name, and a column with its
    // SQL name first and its member name second. A default is SQL text, so a string carries its
    // own single quotes: "'QUEUED'" is a string literal in SQL, while QUEUED without them would be
    // read as an identifier. The default '[]' makes a row inserted without the JSON lists hold an
    // empty array, which still parses as JSON.
    static constexpr auto columns = std::make_tuple(
        column(&E::userId, &C::userId, textColumn("user_id", "userId")),
        column(&E::operationId, &C::operationId, textColumn("operation_id", "operationId")),
        column(&E::entityType, &C::entityType, textColumn("entity_type", "entityType")),
        column(&E::recordId, &C::recordId, textColumn("record_id", "recordId")),
        column(&E::payloadJson, &C::payloadJson, textColumn("payload_json", "payloadJson")),
        column(&E::projectionJson, &C::projectionJson, textColumn("projection_json", "projectionJson")),
        column(&E::state, &C::state, textColumn("state", "state").withDefault("'QUEUED'")),
        column(&E::dependencyIdsJson, &C::dependencyIdsJson,
               textColumn("dependency_ids_json", "dependencyIdsJson").withDefault("'[]'")),
        column(&E::attachmentsJson, &C::attachmentsJson,
               textColumn("attachments_json", "attachmentsJson").withDefault("'[]'")),
        column(&E::createdAtMs, &C::createdAtMs, integerColumn("created_at_ms", "createdAtMs")),
        column(&E::updatedAtMs, &C::updatedAtMs, integerColumn("updated_at_ms", "updatedAtMs")),
        column(&E::attemptedAtMs, &C::attemptedAtMs, integerColumn("attempted_at_ms", "attemptedAtMs").orNull()),
        column(&E::retryAtMs, &C::retryAtMs, integerColumn("retry_at_ms", "retryAtMs").orNull()),
        column(&E::errorCode, &C::errorCode, textColumn("error_code", "errorCode").orNull()),
        column(&E::errorMessage, &C::errorMessage, textColumn("error_message", "errorMessage").orNull()));
};

// ---- account_documents

struct AccountDocumentsTable;
// No member is optional and no column of this table has a default, so a document is complete from
// its first insert on.
struct AccountDocumentRow {
    using Table = AccountDocumentsTable;
    QString userId;
    QString collection;
    QString documentId;
    QString json;
    qint64 updatedAtMs;
    bool operator==(const AccountDocumentRow&) const = default;
};
struct AccountDocumentsTableCompanion {
    using Table = AccountDocumentsTable;
    Value<QString> userId{};
    Value<QString> collection{};
    Value<QString> documentId{};
    Value<QString> json{};
    Value<qint64> updatedAtMs{};
    Value<qint64> rowid{};
    // Takes all five columns, because none of them can be left to the database.
    static AccountDocumentsTableCompanion insert(QString userId, QString collection, QString documentId, QString json,
                                                 qint64 updatedAtMs) {
        return {.userId = std::move(userId),
                .collection = std::move(collection),
                .documentId = std::move(documentId),
                .json = std::move(json),
                .updatedAtMs = updatedAtMs};
    }
};
struct AccountDocumentsTable : Table<AccountDocumentsTable, AccountDocumentRow, AccountDocumentsTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "account_documents";
    static constexpr std::string_view rowClassName = "AccountDocumentRow";
    static constexpr std::string_view companionClassName = "AccountDocumentsTableCompanion";
    // All three parts are needed to name one document: the id "a" may stand in two collections of
    // one user, and in the same collection for two users.
    static constexpr std::array<std::string_view, 3> primaryKey{"user_id", "collection", "document_id"};
    using E = AccountDocumentRow;
    using C = AccountDocumentsTableCompanion;
    static constexpr auto columns =
        std::make_tuple(column(&E::userId, &C::userId, textColumn("user_id", "userId")),
                        column(&E::collection, &C::collection, textColumn("collection", "collection")),
                        column(&E::documentId, &C::documentId, textColumn("document_id", "documentId")),
                        column(&E::json, &C::json, textColumn("json", "json")),
                        column(&E::updatedAtMs, &C::updatedAtMs, integerColumn("updated_at_ms", "updatedAtMs")));
};

// ---- image_cache

struct ImageCacheTable;
// Carries no user id, so an entry belongs to no particular account.
struct ImageCacheEntity {
    using Table = ImageCacheTable;
    QString imageName;
    QString localPath;
    OptText originalUrl;
    QDateTime cachedAt;
    QDateTime lastAccessAt;
    qint64 fileSize;
    QString bucketType;
    bool operator==(const ImageCacheEntity&) const = default;
};
struct ImageCacheTableCompanion {
    using Table = ImageCacheTable;
    Value<QString> imageName{};
    Value<QString> localPath{};
    Value<OptText> originalUrl{};
    Value<QDateTime> cachedAt{};
    Value<QDateTime> lastAccessAt{};
    Value<qint64> fileSize{};
    Value<QString> bucketType{};
    Value<qint64> rowid{};
    // Two names are enough for a valid row: originalUrl may be null, both times default to now,
    // fileSize to 0 and bucketType to 'actions'.
    static ImageCacheTableCompanion insert(QString imageName, QString localPath) {
        return {.imageName = std::move(imageName), .localPath = std::move(localPath)};
    }
};
struct ImageCacheTable : Table<ImageCacheTable, ImageCacheEntity, ImageCacheTableCompanion> {
    using Table::Table;
    static constexpr std::string_view tableName = "image_cache";
    static constexpr std::string_view rowClassName = "ImageCacheEntity";
    static constexpr std::string_view companionClassName = "ImageCacheTableCompanion";
    // The name alone is the key. The same imageName under two values of bucketType is therefore
    // one row and not two.
    static constexpr std::array<std::string_view, 1> primaryKey{"image_name"};
    using E = ImageCacheEntity;
    using C = ImageCacheTableCompanion;
    // The times here are time columns, not integer milliseconds as in the other two tables. A row
    // inserted without a size reads 0, so 0 does not tell an unknown size from an empty file. The
    // '0' default needs no inner quotes, being a number, while 'actions' does.
    static constexpr auto columns = std::make_tuple(
        column(&E::imageName, &C::imageName, textColumn("image_name", "imageName").maxLength(255)),
        column(&E::localPath, &C::localPath, textColumn("local_path", "localPath").maxLength(500)),
        column(&E::originalUrl, &C::originalUrl, textColumn("original_url", "originalUrl").orNull().maxLength(1000)),
        column(&E::cachedAt, &C::cachedAt, timeColumn("cached_at", "cachedAt").defaultNow()),
        column(&E::lastAccessAt, &C::lastAccessAt, timeColumn("last_access_at", "lastAccessAt").defaultNow()),
        column(&E::fileSize, &C::fileSize, integerColumn("file_size", "fileSize").withDefault("0")),
        column(&E::bucketType, &C::bucketType,
               textColumn("bucket_type", "bucketType").withDefault("'actions'").maxLength(50)));
};

}  // namespace verdane
