/*
 * Keeps one account's offline queue in SQLite: operation rows hold the requests, while account
 * documents hold failure diagnostics and notes of image copies to clean up. The work runs as
 * lambdas on a database session, mostly through the free functions here, with copies of the
 * tables, the user id and one clock reading. A record enters through saveDraft and is marked
 * FROZEN by freeze or freezeNextBatch when it is handed over for sending. It then leaves through
 * acknowledge or takes an error through fail. Checks against a stored draft share the transaction
 * of the write they guard.
 */
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include "core/database/id_chunks.h"
#include "core/error/platform_errors.h"
#include "features/offline_records/domain/offline_operation_conflict.h"

#include <QDateTime>

namespace verdane {

// Lists the record ids written inside a practice entry's payload, actions first, then commitments.
// Actions holding actionId a1 and commitments holding commitmentId c1 give a1, c1. Other kinds
// give an empty list without parsing their payload. Removal uses these ids to find records that
// depend on something inside the entry.
QStringList offlineNestedRecordIds(const OfflineOperation& operation) {
    QStringList ids;
    if (operation.entityType != OfflineEntityType::practiceEntry) {
        return ids;
    }
    const Json payload = operation.payload();
    for (const auto& [list, key] : {std::pair{"actions", "actionId"}, std::pair{"commitments", "commitmentId"}}) {
        const auto found = payload.find(list);
        if (found == payload.end() || !found->is_array()) {
            continue;
        }
        for (const Json& element : *found) {
            if (element.is_object() && element.contains(key) && element[key].is_string()) {
                ids.push_back(json::toQt(element[key].get<std::string>()));
            }
        }
    }
    return ids;
}

// A queue reading taken before a batch is chosen, with what is needed to tell later whether it
// still holds. listAhead fills it; freezeSelectedBatch uses it or reads the queue again.
struct OfflineQueueListing {
    // The ids this reading skipped. A freeze whose list differs, even just in order, cannot use
    // the reading.
    QStringList leftOut;
    // Of the read; none (the default) when a write came between its statements.
    WriteMark mark;
    std::vector<OfflineOperation> operations;
};

namespace offline_queue_detail {

// The two tables one queue transaction touches, copied onto the worker.
struct OfflineQueueTables {
    OfflineOperationsTable operations;
    AccountDocumentsTable documents;
    QString userId;
    // Read from the clock once per call, so the rows and documents written in one transaction
    // carry the same time.
    qint64 now = 0;
};

struct OfflineDraft {
    Json payload;
    Json projection;
    QString recordId;
    OfflineEntityType type;
    OfflineDraftOptions options;
};

}  // namespace offline_queue_detail
namespace {

using offline_queue_detail::OfflineDraft;
using offline_queue_detail::OfflineQueueTables;

const QString offlineQueueTableName =
    QString::fromUtf8(OfflineOperationsTable::tableName.data(), OfflineOperationsTable::tableName.size());

const QString kDraftChanged = QStringLiteral("OFFLINE_DRAFT_CHANGED");
const QString kRequestFrozen = QStringLiteral("OFFLINE_REQUEST_FROZEN");

Condition offlineOperationKey(const QString& userId, const QString& operationId) {
    return where(QStringLiteral("user_id = ? AND operation_id = ?"), {userId, operationId});
}

Condition offlineDocumentKey(const QString& userId, const QString& collection, const QString& documentId) {
    return where(QStringLiteral("user_id = ? AND collection = ? AND document_id = ?"),
                 {userId, collection, documentId});
}

// The list when `text` is a compact JSON list of plain strings (no escapes, no
// control characters, no spaces), as offlineListText writes most lists; none
// for anything else, which the parser reads.
std::optional<QStringList> offlinePlainTextList(QStringView text) {
    // The brackets must be the first and last characters, and end is the index of the closing one.
    // For ["a","b"], 9 characters long, end is 8: the first pass takes a and stops at 4, the comma
    // moves it to 5, and the second pass takes b and stops at 8.
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']') {
        return std::nullopt;
    }
    QStringList list;
    qsizetype at = 1;
    const qsizetype end = text.size() - 1;
    while (at < end) {
        if (text[at] != u'"') {
            return std::nullopt;
        }
        const qsizetype first = at + 1;
        qsizetype last = first;
        while (last < end && text[last] != u'"') {
            // An escape needs decoding, and JSON forbids raw control characters in a string, so
            // both are left to the parser.
            if (text[last] == u'\\' || text[last].unicode() < 0x20) {
                return std::nullopt;
            }
            ++last;
        }
        if (last == end) {
            return std::nullopt;
        }
        list.push_back(text.sliced(first, last - first).toString());
        at = last + 1;
        if (at < end) {
            // A comma must come next, and not directly before the closing bracket: ["a",] is not
            // accepted here.
            if (text[at] != u',' || at + 1 == end) {
                return std::nullopt;
            }
            ++at;
        }
    }
    return list;
}

// Reads a stored list in steps from cheap to costly: the empty list, the plain scanner, then the
// JSON parser. The first two are shortcuts for well-formed text, so FormatException comes only
// from the last step, for text that is no list or a list with an element that is not text.
QStringList offlineTextList(const QString& text) {
    if (text == QLatin1String("[]")) {
        return {};  // what most rows hold, read without the parser
    }
    if (std::optional<QStringList> plain = offlinePlainTextList(text)) {
        return std::move(*plain);
    }
    const std::optional<Json> value = json::parse(text);
    if (!value || !value->is_array()) {
        throw FormatException(QStringLiteral("Offline operation list is not a JSON list"));
    }
    QStringList list;
    for (const Json& element : *value) {
        if (!element.is_string()) {
            throw FormatException(QStringLiteral("Offline operation list holds a value that is not text"));
        }
        list.push_back(json::toQt(element.get<std::string>()));
    }
    return list;
}

QString offlineListText(const QStringList& list) { return json::dump(json::fromStringList(list)); }

// Unwraps the document that putOfflineDiagnostic writes. An event that is absent or not an object
// counts as no diagnostic, so it does not keep the operation itself from being read.
std::optional<NetworkDiagnostic> offlineDiagnosticOf(const Json& document) {
    if (!document.is_object() || !document.contains("event") || !document["event"].is_object()) {
        return std::nullopt;
    }
    return NetworkDiagnostic::fromJson(document["event"]);
}

// Builds the operation from its row; the diagnostic is passed in because it lives in the documents
// table. An unknown kind or state, or a malformed list, raises an error, so one such row fails a
// whole listing. The stored error code is not carried over.
OfflineOperation offlineOperationOf(const OfflineOperationRow& row, std::optional<NetworkDiagnostic> diagnostic) {
    OfflineOperation operation;
    operation.operationId = row.operationId;
    operation.entityType = parseOfflineEntityType(row.entityType);
    operation.recordId = row.recordId;
    operation.payloadJson = row.payloadJson;
    operation.projectionJson = row.projectionJson;
    operation.state = parseOfflineOperationState(row.state);
    operation.createdAtMs = row.createdAtMs;
    operation.updatedAtMs = row.updatedAtMs;
    operation.attemptedAtMs = row.attemptedAtMs;
    operation.retryAtMs = row.retryAtMs;
    operation.errorMessage = row.errorMessage;
    operation.diagnostic = std::move(diagnostic);
    operation.dependencyIds = offlineTextList(row.dependencyIdsJson);
    operation.attachments = offlineTextList(row.attachmentsJson);
    return operation;
}

std::optional<NetworkDiagnostic> readOfflineDiagnostic(DatabaseSession& s, const OfflineQueueTables& t,
                                                       const QString& operationId) {
    const std::optional<AccountDocumentRow> row =
        s.selectOne(t.documents, offlineDocumentKey(t.userId, offlineDiagnosticsCollection, operationId));
    if (!row) {
        return std::nullopt;
    }
    const std::optional<Json> document = json::parse(row->json);
    return document ? offlineDiagnosticOf(*document) : std::nullopt;
}

std::optional<OfflineOperation> readOfflineOperation(DatabaseSession& s, const OfflineQueueTables& t,
                                                     const QString& operationId) {
    std::optional<OfflineOperationRow> row = s.selectOne(t.operations, offlineOperationKey(t.userId, operationId));
    if (!row) {
        return std::nullopt;
    }
    return offlineOperationOf(*row, readOfflineDiagnostic(s, t, operationId));
}

// The rows of these operations of the user, by id, read a chunk of ids per statement.
std::map<QString, OfflineOperationRow> readOfflineRows(DatabaseSession& s, const OfflineQueueTables& t,
                                                       const QStringList& operationIds) {
    std::map<QString, OfflineOperationRow> rows;
    // SQLite caps the variables one statement can bind, so a long id list is split.
    for (const SqlArgs& chunk : idChunks(operationIds)) {
        for (OfflineOperationRow& row :
             s.select(t.operations, Query{equals("user_id", t.userId) && isIn("operation_id", chunk)})) {
            QString id = row.operationId;
            rows.insert_or_assign(std::move(id), std::move(row));
        }
    }
    return rows;
}

// The diagnostics kept for these operations, by operation id, as readOfflineDiagnostic reads one.
std::map<QString, NetworkDiagnostic> readOfflineDiagnostics(DatabaseSession& s, const OfflineQueueTables& t,
                                                            const QStringList& operationIds) {
    std::map<QString, NetworkDiagnostic> diagnostics;
    for (const SqlArgs& chunk : idChunks(operationIds)) {
        for (const AccountDocumentRow& row :
             s.select(t.documents, Query{where(QStringLiteral("user_id = ? AND collection = ?"),
                                               {t.userId, offlineDiagnosticsCollection}) &&
                                         isIn("document_id", chunk)})) {
            const std::optional<Json> document = json::parse(row.json);
            if (std::optional<NetworkDiagnostic> diagnostic =
                    document ? offlineDiagnosticOf(*document) : std::nullopt) {
                diagnostics.insert_or_assign(row.documentId, std::move(*diagnostic));
            }
        }
    }
    return diagnostics;
}

// The user's operations in queue order, but those of `leftOut`: they are not even read.
std::vector<OfflineOperation> listOfflineOperations(DatabaseSession& s, const OfflineQueueTables& t,
                                                    const QStringList& leftOut = {}) {
    std::map<QString, NetworkDiagnostic> diagnostics;
    for (const AccountDocumentRow& row :
         s.select(t.documents, Query{where(QStringLiteral("user_id = ? AND collection = ?"),
                                           {t.userId, offlineDiagnosticsCollection})})) {
        const std::optional<Json> document = json::parse(row.json);
        if (!document || !document->is_object() || !(*document)["operationId"].is_string()) {
            continue;
        }
        if (std::optional<NetworkDiagnostic> diagnostic = offlineDiagnosticOf(*document)) {
            diagnostics.insert_or_assign(json::toQt((*document)["operationId"].get<std::string>()),
                                         std::move(*diagnostic));
        }
    }
    // Each chunk adds its own NOT condition joined by AND, so a row is listed only when its id is
    // in none of the chunks.
    Condition listed = equals("user_id", t.userId);
    for (const SqlArgs& chunk : idChunks(leftOut)) {
        const Condition in = isIn("operation_id", chunk);
        listed = listed && where(QStringLiteral("NOT (%1)").arg(in.sql), in.args);
    }
    // Creation time decides the order and the id breaks ties, so rows created in the same
    // millisecond keep a stable order. The statement in acknowledgeOfflineOperations sorts the
    // same way.
    const std::vector<OfflineOperationRow> rows =
        s.select(t.operations, Query{listed, QStringLiteral("created_at_ms ASC, operation_id ASC")});
    // Reserved up front: an operation is large, and a growing vector would move
    // the listing and touch fresh memory at every doubling.
    std::vector<OfflineOperation> operations;
    operations.reserve(rows.size());
    for (const OfflineOperationRow& row : rows) {
        const auto diagnostic = diagnostics.find(row.operationId);
        operations.push_back(offlineOperationOf(
            row, diagnostic == diagnostics.end() ? std::nullopt : std::optional(diagnostic->second)));
    }
    return operations;
}

void putOfflineDocument(DatabaseSession& s, const OfflineQueueTables& t, const QString& collection,
                        const QString& documentId, const Json& document) {
    s.upsert(t.documents,
             AccountDocumentsTableCompanion::insert(t.userId, collection, documentId, json::dump(document), t.now));
}

void removeOfflineDocument(DatabaseSession& s, const OfflineQueueTables& t, const QString& collection,
                           const QString& documentId) {
    s.remove(t.documents, offlineDocumentKey(t.userId, collection, documentId));
}

// Stores the sanitized form only. Without a diagnostic, or when sanitizing leaves none, nothing is
// written and an earlier diagnostic of the operation stays.
void putOfflineDiagnostic(DatabaseSession& s, const OfflineQueueTables& t, const QString& operationId,
                          const std::optional<NetworkDiagnostic>& diagnostic) {
    if (!diagnostic) {
        return;
    }
    const std::optional<NetworkDiagnostic> sanitized = diagnostic->sanitized();
    if (!sanitized) {
        return;
    }
    putOfflineDocument(s, t, offlineDiagnosticsCollection, operationId,
                       Json{{"operationId", json::toStd(operationId)}, {"event", sanitized->toJson()}});
}

// Deletes no file: each path is noted in a document whose id is the path, within the transaction
// that lets go of it, and OfflineImageStore::cleanReleased deletes the file later. Were the file
// deleted here and the transaction then undone, the queue would list an image that is gone. A path
// released twice leaves one note.
void releaseOfflineImages(DatabaseSession& s, const OfflineQueueTables& t, const QStringList& paths) {
    for (const QString& path : paths) {
        putOfflineDocument(s, t, localImageCleanupCollection, path, Json{{"path", json::toStd(path)}});
    }
}

[[noreturn]] void throwQueueChanged() {
    throw OfflineOperationConflict(QStringLiteral("OFFLINE_QUEUE_CHANGED"),
                                   QStringLiteral("待同步内容已变化，请重新读取"));
}

// The ids a record carries: its own and those written in it.
QStringList offlineCarriedIds(const OfflineOperation& operation) {
    return QStringList{operation.recordId} + offlineNestedRecordIds(operation);
}

// Shared by deleteDraft and discardRefused, which first check that the operation may go. It
// refuses while another queued operation depends on the record or, for a practice entry, on an
// action or commitment inside it: an entry carrying a1 cannot go while a queued commitment lists
// a1 as a dependency. The check covers the whole queue and comes before the first write.
void removeOfflineOperation(DatabaseSession& s, const OfflineQueueTables& t, const OfflineOperation& operation) {
    const QStringList carried = offlineCarriedIds(operation);
    for (const OfflineOperation& other : listOfflineOperations(s, t)) {
        if (other.operationId == operation.operationId) {
            continue;
        }
        for (const QString& dependency : other.dependencyIds) {
            if (carried.contains(dependency)) {
                throw OfflineOperationConflict(QStringLiteral("OFFLINE_RECORD_REFERENCED"),
                                               QStringLiteral("其他本地记录仍引用此记录，请先取消关联或处理相关记录"));
            }
        }
    }
    // The image paths are known only from the operation's row, so they are noted for clean-up in
    // the same transaction that deletes it.
    releaseOfflineImages(s, t, operation.attachments);
    removeOfflineDocument(s, t, offlineDiagnosticsCollection, operation.operationId);
    s.remove(t.operations, offlineOperationKey(t.userId, operation.operationId));
}

// Inserts the draft's row or replaces it, with the refusals placed before any write. An existing
// row may be replaced if it was never sent, is not frozen and keeps its kind, or if it is BLOCKED,
// of the same kind and the caller asks to revise it. Either way the result is QUEUED without
// attempt time, retry time or error.
void saveOfflineDraft(DatabaseSession& s, const OfflineQueueTables& t, const OfflineDraft& draft) {
    const QString payloadText = json::dump(draft.payload);
    const qint64 createdAt = draft.payload["createdAt"].get<qint64>();
    std::optional<OfflineOperation> existing = readOfflineOperation(s, t, draft.recordId);
    if (draft.options.requireExisting && !existing) {
        throw OfflineOperationConflict(kDraftChanged,
                                       QStringLiteral("这条本地记录已同步或更新，请保留输入并重新读取后编辑"));
    }
    // The texts are compared character for character: an editor that read version A is refused
    // once version B is stored. A missing draft also fails here, even without requireExisting.
    if (draft.options.expectedPayloadJson &&
        (!existing || existing->payloadJson != *draft.options.expectedPayloadJson)) {
        throw OfflineOperationConflict(kDraftChanged,
                                       QStringLiteral("这条本地记录已同步或更新，请保留输入并重新读取后编辑"));
    }
    // Needed for a BLOCKED record that was sent, since its attempt time would trip the next check.
    // A BLOCKED record without an attempt time passes that check without the flag.
    const bool revisesRefusal = draft.options.reviseRefused && existing &&
                                existing->state == OfflineOperationState::blocked && existing->entityType == draft.type;
    if (existing && !revisesRefusal &&
        (existing->attemptedAtMs || existing->state == OfflineOperationState::frozen ||
         existing->entityType != draft.type)) {
        throw OfflineOperationConflict(kRequestFrozen, QStringLiteral("该请求已发送，正在确认结果，请勿修改原请求"));
    }
    // The creation time decides the queue position and the expiry, so an edit must repeat the
    // value first saved.
    if (existing && existing->createdAtMs != createdAt) {
        throw OfflineOperationConflict(QStringLiteral("OFFLINE_CREATED_AT_IMMUTABLE"),
                                       QStringLiteral("修改本地记录不能改变实际创建时间"));
    }
    if (existing) {
        // Only dropped paths are released: going from p1, p2 to p2, p3 hands p1 to the clean-up,
        // while p2 stays in use.
        QStringList released;
        for (const QString& path : existing->attachments) {
            if (!draft.options.attachments.contains(path)) {
                released.push_back(path);
            }
        }
        releaseOfflineImages(s, t, released);
    }
    // Keeps the first of repeated ids in the given order: a, b, a becomes a, b.
    QStringList dependencies;
    for (const QString& id : draft.options.dependencyIds) {
        if (!dependencies.contains(id)) {
            dependencies.push_back(id);
        }
    }
    // The record id serves as the operation id too, so saving the same record again replaces its
    // row instead of queueing a second request.
    OfflineOperationsTableCompanion row =
        OfflineOperationsTableCompanion::insert(t.userId, draft.recordId, wireName(draft.type), draft.recordId,
                                                payloadText, json::dump(draft.projection), createdAt, t.now);
    row.state = storedName(OfflineOperationState::queued);
    row.dependencyIdsJson = offlineListText(dependencies);
    row.attachmentsJson = offlineListText(draft.options.attachments);
    // Only a refused record the user revises loses its earlier send; any other
    // existing draft was never sent (refused above).
    row.attemptedAtMs = OptInt{};
    row.retryAtMs = OptInt{};
    row.errorCode = OptText{};
    row.errorMessage = OptText{};
    s.insert(t.operations, row, InsertMode::insertOrReplace);
    // The old diagnostic belongs to the version being replaced, so it goes along with the error
    // columns.
    removeOfflineDocument(s, t, offlineDiagnosticsCollection, draft.recordId);
}

// Sets the operations' rows FROZEN, a chunk of ids per statement: first send
// time kept or set to now, error cleared.
void markOfflineFrozen(DatabaseSession& s, const OfflineQueueTables& t, const QStringList& operationIds) {
    const QString frozenState = storedName(OfflineOperationState::frozen);
    for (const SqlArgs& chunk : idChunks(operationIds)) {
        SqlArgs args{frozenState, t.now, t.now, t.userId};
        args.insert(args.end(), chunk.begin(), chunk.end());
        // COALESCE keeps the first send time over later attempts: with now at 900, an empty
        // attempted_at_ms becomes 900, while 400 stays 400. The last argument names the table
        // written, which the constructor's tablesUpdated handler looks for.
        s.customStatement(QStringLiteral("UPDATE offline_operations SET state = ?, attempted_at_ms = "
                                         "COALESCE(attempted_at_ms, ?), updated_at_ms = ?, error_code = NULL, "
                                         "error_message = NULL WHERE user_id = ? AND ") +
                              isIn("operation_id", chunk).sql,
                          args, {offlineQueueTableName});
    }
}

// An operation as markOfflineFrozen leaves it.
OfflineOperation frozenOfflineOperation(OfflineOperation operation, qint64 now) {
    // Applies in memory the changes that the UPDATE in markOfflineFrozen makes, which spares a
    // second read; a column added there must be mirrored here. Both leave the retry time alone.
    operation.state = OfflineOperationState::frozen;
    operation.attemptedAtMs = operation.attemptedAtMs.value_or(now);
    operation.updatedAtMs = now;
    operation.errorMessage = std::nullopt;
    return operation;
}

// Marks the operations FROZEN and answers them in the given order as they now stand.
std::vector<OfflineOperation> freezeOfflineOperations(DatabaseSession& s, const OfflineQueueTables& t,
                                                      const QStringList& operationIds) {
    const std::map<QString, OfflineOperationRow> rows = readOfflineRows(s, t, operationIds);
    // All ids are checked before the first write: one that is missing or BLOCKED refuses the whole
    // batch. One already FROZEN is accepted, so a batch can be frozen again for another attempt.
    for (const QString& id : operationIds) {
        const auto row = rows.find(id);
        if (row == rows.end() || parseOfflineOperationState(row->second.state) == OfflineOperationState::blocked) {
            throwQueueChanged();
        }
    }
    markOfflineFrozen(s, t, operationIds);
    const std::map<QString, NetworkDiagnostic> diagnostics = readOfflineDiagnostics(s, t, operationIds);
    std::vector<OfflineOperation> frozen;
    frozen.reserve(std::size_t(operationIds.size()));
    for (const QString& id : operationIds) {
        const auto diagnostic = diagnostics.find(id);
        frozen.push_back(frozenOfflineOperation(
            offlineOperationOf(rows.at(id),
                               diagnostic == diagnostics.end() ? std::nullopt : std::optional(diagnostic->second)),
            t.now));
    }
    return frozen;
}

// The queue as it stands, the batch `select` picks from it and that batch frozen:
// the rows are read once, and nothing can change between the choice and the freeze.
// A listing read ahead counts only while nothing at all was written since, which
// the mark shows; the freeze's transaction holds the file from that check on.
OfflineBatchFreeze freezeSelectedBatch(DatabaseSession& s, const OfflineQueueTables& t,
                                       const OfflineQueueStore::BatchSelector& select, const QStringList& leftOut,
                                       OfflineQueueListing* listedAhead) {
    OfflineBatchFreeze batch;
    // A default mark means a write overlapped the early reading. Otherwise the reading counts only
    // if it left out the same ids and the mark has not moved since; in any other case the queue is
    // read again here.
    if (listedAhead && listedAhead->mark != WriteMark{} && listedAhead->leftOut == leftOut &&
        listedAhead->mark == s.writeMark()) {
        batch.listed = std::move(listedAhead->operations);
    } else {
        batch.listed = listOfflineOperations(s, t, leftOut);
    }
    // The selector sees the whole listing and the same time the freeze will store. Unlike
    // freezeOfflineOperations, no state check follows, so the selector must leave out BLOCKED
    // operations itself.
    batch.selected = select(batch.listed, t.now);
    QStringList ids;
    for (const OfflineOperation& operation : batch.selected) {
        ids.push_back(operation.operationId);
    }
    markOfflineFrozen(s, t, ids);
    batch.frozen.reserve(batch.selected.size());
    for (const OfflineOperation& operation : batch.selected) {
        batch.frozen.push_back(frozenOfflineOperation(operation, t.now));
    }
    return batch;
}

// Removes the acknowledged operations with their diagnostics, releasing their
// image copies in queue order.
void acknowledgeOfflineOperations(DatabaseSession& s, const OfflineQueueTables& t, const QStringList& operationIds) {
    const QSet<QString> acknowledged(operationIds.begin(), operationIds.end());
    // The queue is read in place: only the acknowledged rows' attachments are taken out of it.
    QStringList present;
    QStringList attachmentTexts;
    s.forEachRow(QStringLiteral("SELECT operation_id, attachments_json FROM offline_operations WHERE user_id = ? "
                                "ORDER BY created_at_ms ASC, operation_id ASC"),
                 {t.userId}, [&](const SqliteStatement& row) {
                     QString id = std::get<QString>(row.column(0));
                     // Attachment texts are copied for acknowledged rows only and parsed after the
                     // loop, so the clean-up notes are written once this reading has ended.
                     if (acknowledged.contains(id)) {
                         attachmentTexts.push_back(std::get<QString>(row.column(1)));
                         present.push_back(std::move(id));
                     }
                 });
    for (const QString& attachments : attachmentTexts) {
        releaseOfflineImages(s, t, offlineTextList(attachments));
    }
    for (const SqlArgs& chunk : idChunks(present)) {
        s.remove(t.documents,
                 where(QStringLiteral("user_id = ? AND collection = ?"), {t.userId, offlineDiagnosticsCollection}) &&
                     isIn("document_id", chunk));
    }
    // Ids without a row match nothing, so acknowledging an operation twice raises no error.
    for (const SqlArgs& chunk : idChunks(operationIds)) {
        s.remove(t.operations, equals("user_id", t.userId) && isIn("operation_id", chunk));
    }
}

// Refuses a draft whose payload lacks its own record id under the kind's key or an integer
// createdAt. A goal g1 needs goalId "g1"; an empty record id never passes. saveOfflineDraft relies
// on this when it reads createdAt without a check.
void checkOfflineDraft(const Json& payload, const QString& recordId, OfflineEntityType type) {
    const std::string key = json::toStd(recordIdKey(type));
    const bool idMatches = !recordId.isEmpty() && payload.is_object() && payload.contains(key) &&
                           payload[key].is_string() && json::toQt(payload[key].get<std::string>()) == recordId;
    const bool createdAtValid =
        payload.is_object() && payload.contains("createdAt") && payload["createdAt"].is_number_integer();
    if (!idMatches || !createdAtValid) {
        throw ArgumentError(QStringLiteral("新建记录必须包含稳定 ID 和毫秒 createdAt"));
    }
}

}  // namespace

OfflineQueueStore::OfflineQueueStore(std::shared_ptr<AppDatabase> database, QString userId, Clock clock,
                                     QObject* parent)
    : QObject(parent),
      database_(std::move(database)),
      userId_(std::move(userId)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })) {
    if (userId_.isEmpty()) {
        throw ArgumentError(QStringLiteral("userId: must not be empty"));
    }
    connect(database_.get(), &AppDatabase::tablesUpdated, this, [this](const QStringList& tables) {
        // Writes that touch only the documents, such as a clean-up note, are not a change of the
        // queue. A write for another account in the same database does count, since only the table
        // name is compared.
        if (tables.contains(offlineQueueTableName)) {
            Q_EMIT changed();
        }
    });
}

// Evaluated in a lambda's capture list, on the caller's side: the lambda takes copies and does not
// touch the store, and the clock is read when the lambda is made, not when the transaction starts.
#define VERDANE_OFFLINE_TABLES \
    OfflineQueueTables { database_->offlineOperationsTable(), database_->accountDocumentsTable(), userId_, clock_() }

QCoro::Task<std::vector<OfflineOperation>> OfflineQueueStore::list() {
    auto reading =
        database_->run([t = VERDANE_OFFLINE_TABLES](DatabaseSession& s) { return listOfflineOperations(s, t); });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<OfflineOperation>> OfflineQueueStore::get(QString operationId) {
    auto reading = database_->run([t = VERDANE_OFFLINE_TABLES, operationId](DatabaseSession& s) {
        return readOfflineOperation(s, t, operationId);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> OfflineQueueStore::saveDraft(Json payload, Json projection, QString recordId, OfflineEntityType type,
                                           OfflineDraftOptions options) {
    checkOfflineDraft(payload, recordId, type);
    OfflineDraft draft{std::move(payload), std::move(projection), std::move(recordId), type, std::move(options)};
    auto writing = database_->transaction(
        [t = VERDANE_OFFLINE_TABLES, draft = std::move(draft)](DatabaseSession& s) { saveOfflineDraft(s, t, draft); });
    co_await std::move(writing);
}

QCoro::Task<std::vector<OfflineOperation>> OfflineQueueStore::freeze(QStringList operationIds) {
    auto writing = database_->transaction([t = VERDANE_OFFLINE_TABLES, operationIds](DatabaseSession& s) {
        return freezeOfflineOperations(s, t, operationIds);
    });
    co_return co_await std::move(writing);
}

// Takes the choice as a function so that reading, choosing and freezing share one transaction;
// freeze takes ids chosen earlier and has to check that they still hold. A null listedAhead means
// a fresh reading.
QCoro::Task<OfflineBatchFreeze> OfflineQueueStore::freezeNextBatch(BatchSelector select, QStringList leftOut,
                                                                   std::shared_ptr<OfflineQueueListing> listedAhead) {
    auto writing = database_->transaction([t = VERDANE_OFFLINE_TABLES, select = std::move(select), leftOut,
                                           listedAhead = std::move(listedAhead)](DatabaseSession& s) {
        return freezeSelectedBatch(s, t, select, leftOut, listedAhead.get());
    });
    co_return co_await std::move(writing);
}

QCoro::Task<std::shared_ptr<OfflineQueueListing>> OfflineQueueStore::listAhead(QStringList leftOut) {
    auto reading = database_->run([t = VERDANE_OFFLINE_TABLES, leftOut = std::move(leftOut)](DatabaseSession& s) {
        auto listing = std::make_shared<OfflineQueueListing>();
        // A write can fall between the statements of this reading. Comparing the mark before and
        // after detects it: if they differ, listing->mark stays at its default and
        // freezeSelectedBatch ignores the listing.
        const WriteMark before = s.writeMark();
        listing->operations = listOfflineOperations(s, t, leftOut);
        if (s.writeMark() == before) {
            listing->mark = before;
        }
        listing->leftOut = leftOut;
        return listing;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<bool> OfflineQueueStore::isEmpty() {
    auto reading = database_->run([t = VERDANE_OFFLINE_TABLES](DatabaseSession& s) {
        // Operations in any state count, BLOCKED ones included; one row is enough to answer.
        return s.customSelect(QStringLiteral("SELECT 1 FROM offline_operations WHERE user_id = ? LIMIT 1"), {t.userId})
            .rows.empty();
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> OfflineQueueStore::fail(QStringList operationIds, QString errorCode,
                                      std::optional<NetworkDiagnostic> diagnostic, QString message,
                                      OfflineFailOptions options) {
    auto writing = database_->transaction(
        [t = VERDANE_OFFLINE_TABLES, operationIds, errorCode, diagnostic, message, options](DatabaseSession& s) {
            for (const QString& id : operationIds) {
                putOfflineDiagnostic(s, t, id, diagnostic);
                OfflineOperationsTableCompanion update;
                const bool neverCreated = options.confirmedNeverCreated.contains(id);
                // blocked wins over the rest. Otherwise an id confirmed as never created returns
                // to QUEUED if requeueNeverSent is set, and the others become FROZEN. With blocked
                // false and the flag set, a confirmed r1 is QUEUED and an unconfirmed r2 FROZEN.
                update.state = storedName(options.blocked                            ? OfflineOperationState::blocked
                                          : neverCreated && options.requeueNeverSent ? OfflineOperationState::queued
                                                                                     : OfflineOperationState::frozen);
                if (neverCreated) {
                    // Without an attempt time the record counts as never sent, so canEdit allows
                    // changes again unless the state is FROZEN.
                    update.attemptedAtMs = OptInt{};
                }
                // Written for each failed id, whatever its new state: at now 1000 a retryAfter
                // count of 5000 gives 6000.
                update.retryAtMs = OptInt(t.now + options.retryAfter.count());
                update.errorCode = OptText(errorCode);
                update.errorMessage = OptText(message);
                update.updatedAtMs = t.now;
                s.update(t.operations, update, offlineOperationKey(t.userId, id));
            }
        });
    co_await std::move(writing);
}

// Stores the error and the diagnostic but leaves the state, attempt time and retry time alone, so
// a draft never sent can still be edited. updatedAtMs moves, which makes attachUploadedImage
// answer false for a copy read earlier.
QCoro::Task<> OfflineQueueStore::failBeforeSend(QStringList operationIds, QString errorCode,
                                                std::optional<NetworkDiagnostic> diagnostic, QString message) {
    auto writing = database_->transaction(
        [t = VERDANE_OFFLINE_TABLES, operationIds, errorCode, diagnostic, message](DatabaseSession& s) {
            for (const QString& id : operationIds) {
                putOfflineDiagnostic(s, t, id, diagnostic);
                OfflineOperationsTableCompanion update;
                update.errorCode = OptText(errorCode);
                update.errorMessage = OptText(message);
                update.updatedAtMs = t.now;
                s.update(t.operations, update, offlineOperationKey(t.userId, id));
            }
        });
    co_await std::move(writing);
}

QCoro::Task<> OfflineQueueStore::retry(QString operationId) {
    auto reading = get(operationId);
    const std::optional<OfflineOperation> operation = co_await std::move(reading);
    if (!operation) {
        co_return;
    }
    OfflineOperationsTableCompanion update;
    // An operation sent before returns to FROZEN, since the service may already hold it and its
    // request must not change; one never sent becomes QUEUED. Either way a BLOCKED state is
    // lifted.
    update.state = storedName(operation->attemptedAtMs ? OfflineOperationState::frozen : OfflineOperationState::queued);
    update.retryAtMs = OptInt{};
    update.errorCode = OptText{};
    update.errorMessage = OptText{};
    auto writing = database_->update(database_->offlineOperationsTable(), std::move(update),
                                     offlineOperationKey(userId_, operationId));
    co_await std::move(writing);
}

QCoro::Task<> OfflineQueueStore::acknowledge(QStringList operationIds, ApplyAction apply) {
    auto writing = database_->transaction(
        [t = VERDANE_OFFLINE_TABLES, operationIds, apply = std::move(apply)](DatabaseSession& s) {
            // Runs first and in the same transaction, so what it writes through the session and
            // the removal from the queue are committed together.
            if (apply) {
                apply(s);
            }
            acknowledgeOfflineOperations(s, t, operationIds);
        });
    co_await std::move(writing);
}

// Swaps a draft's local image path for the name of its upload, in both payload and projection, and
// saves the draft anew. Answers false without writing when the draft is gone, sent or frozen, no
// longer lists the path, or differs from the copy the caller read.
QCoro::Task<bool> OfflineQueueStore::attachUploadedImage(OfflineOperation operation, QString localPath,
                                                         QString objectName) {
    auto writing =
        database_->transaction([t = VERDANE_OFFLINE_TABLES, operation, localPath, objectName](DatabaseSession& s) {
            const std::optional<OfflineOperation> current = readOfflineOperation(s, t, operation.operationId);
            // An edit of the projection or attachments alone leaves the payload text equal, so
            // updatedAtMs is compared as well.
            if (!current || current->attemptedAtMs || current->state == OfflineOperationState::frozen ||
                current->payloadJson != operation.payloadJson || current->updatedAtMs != operation.updatedAtMs ||
                !current->attachments.contains(localPath)) {
                return false;
            }
            Json payload = current->payload();
            Json projection = current->projection();
            QStringList remaining = current->attachments;
            remaining.removeAll(localPath);
            const std::string path = json::toStd(localPath);
            const auto appendName = [&objectName](Json& target) {
                if (!target.contains("imageNames") || !target["imageNames"].is_array()) {
                    target["imageNames"] = Json::array();
                }
                target["imageNames"].push_back(json::toStd(objectName));
            };
            if (current->entityType == OfflineEntityType::practiceEntry) {
                // Local paths are recorded per action only in the projection, so the action is
                // found there by path and its actionId leads to the matching action in the
                // payload: p1 shown by action a1 puts the name into the payload's a1. Both
                // searches need exactly one match, or the name could reach the wrong action.
                Json* shown = nullptr;
                int holders = 0;
                if (projection.contains("actions") && projection["actions"].is_array()) {
                    for (Json& action : projection["actions"]) {
                        if (!action.is_object() || !action.contains("localImagePaths") ||
                            !action["localImagePaths"].is_array()) {
                            continue;
                        }
                        const Json& paths = action["localImagePaths"];
                        if (std::find(paths.begin(), paths.end(), Json(path)) != paths.end()) {
                            shown = &action;
                            ++holders;
                        }
                    }
                }
                // holders is tested first because shown is null when no action lists the path.
                if (holders != 1 || !(*shown)["actionId"].is_string()) {
                    throw StateError(QStringLiteral("The image belongs to no single action of the practice entry"));
                }
                const Json actionId = (*shown)["actionId"];
                Json* sent = nullptr;
                int matches = 0;
                if (payload.contains("actions") && payload["actions"].is_array()) {
                    for (Json& action : payload["actions"]) {
                        if (action.is_object() && action.contains("actionId") && action["actionId"] == actionId) {
                            sent = &action;
                            ++matches;
                        }
                    }
                }
                if (matches != 1) {
                    throw StateError(QStringLiteral("The practice entry does not send the action of the image"));
                }
                // The payload's list is extended first and then copied over the projection's, so
                // both hold the same names.
                appendName(*sent);
                (*shown)["imageNames"] = (*sent)["imageNames"];
                Json kept = Json::array();
                for (const Json& other : (*shown)["localImagePaths"]) {
                    if (other != Json(path)) {
                        kept.push_back(other);
                    }
                }
                (*shown)["localImagePaths"] = kept;
            } else {
                appendName(payload);
                projection["imageNames"] = payload["imageNames"];
                projection["localImagePaths"] = json::fromStringList(remaining);
            }
            OfflineDraftOptions options;
            // localPath is absent from these attachments, so saveOfflineDraft hands the local copy
            // to the clean-up. No expected payload is passed, as the row was read and compared in
            // this same transaction.
            options.attachments = remaining;
            options.dependencyIds = current->dependencyIds;
            saveOfflineDraft(s, t,
                             OfflineDraft{std::move(payload), std::move(projection), current->recordId,
                                          current->entityType, std::move(options)});
            return true;
        });
    co_return co_await std::move(writing);
}

QCoro::Task<> OfflineQueueStore::deleteDraft(QString operationId) {
    auto writing = database_->transaction([t = VERDANE_OFFLINE_TABLES, operationId](DatabaseSession& s) {
        const std::optional<OfflineOperation> operation = readOfflineOperation(s, t, operationId);
        if (!operation) {
            return;
        }
        // Deleting an operation that is FROZEN or has an attempt time could drop a request the
        // service has already accepted. A BLOCKED one that was sent goes through discardRefused
        // instead.
        if (!operation->canEdit()) {
            throw OfflineOperationConflict(kRequestFrozen,
                                           QStringLiteral("该请求的服务端结果尚未明确，确认后才能删除"));
        }
        removeOfflineOperation(s, t, *operation);
    });
    co_await std::move(writing);
}

QCoro::Task<> OfflineQueueStore::discardRefused(QString operationId) {
    auto writing = database_->transaction([t = VERDANE_OFFLINE_TABLES, operationId](DatabaseSession& s) {
        const std::optional<OfflineOperation> operation = readOfflineOperation(s, t, operationId);
        if (!operation) {
            return;
        }
        // Only the state counts here: a BLOCKED operation may be dropped even after it was sent,
        // as its result is no longer open. A QUEUED draft is turned away and goes through
        // deleteDraft.
        if (operation->state != OfflineOperationState::blocked) {
            throw OfflineOperationConflict(kRequestFrozen,
                                           QStringLiteral("该请求的服务端结果尚未明确，确认后才能删除"));
        }
        removeOfflineOperation(s, t, *operation);
    });
    co_await std::move(writing);
}

#undef VERDANE_OFFLINE_TABLES

}  // namespace verdane
