#pragma once
// One JSON object kept in a StorageService so that a reader always sees the
// whole previous or the whole new version, even when a write stops half-way.
// The object is stored base64-encoded in chunks under a fresh id; a journal
// (K + ".writing") names the old and new chunk sets before anything else is
// written; the head (K + ".head") is switched last. Any damage is reported as
// AuthStorageCorruption; replaceDamaged() is the explicit way out.
//
// Lifetimes: an operation needs nothing of its caller. It works on its own
// copy of the document (the store and the key), kept until the operation
// ends, so the document may be destroyed while operations it started wait
// for the lock or run, and the store (which owns the lock) lives until the
// last of them ends.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace verdane {

class StorageService;

// The stored state as raw texts, to recognise it again in replaceDamaged().
struct DocumentVersion {
    std::optional<QString> head;
    std::optional<QString> journal;
    bool operator==(const DocumentVersion&) const = default;
};

class AtomicProtectedDocument {
public:
    static constexpr int chunkLength = 960;
    static constexpr int maxChunks = 512;

    AtomicProtectedDocument(std::shared_ptr<StorageService> store, QString key);

    // The document, or nullopt when none is stored. Recovers an interrupted write first.
    QCoro::Task<std::optional<Json>> read();
    // Replaces the document atomically. Recovers an interrupted write first.
    QCoro::Task<> write(Json document);
    // The stored head and journal texts, without validation or recovery.
    QCoro::Task<DocumentVersion> version();
    // True when a damaged document matching `expected` was replaced by `document`.
    QCoro::Task<bool> replaceDamaged(Json document, DocumentVersion expected);

    struct Head {
        QString id;
        int count = 0;
        qint64 bytes = 0;
    };

private:
    // Runs `step` on a copy of this document under the document lock.
    template <typename Step>
    auto locked(Step step) -> std::invoke_result_t<Step&, AtomicProtectedDocument&>;
    template <typename Step>
    static auto runLocked(std::shared_ptr<AtomicProtectedDocument> document, Step step)
        -> std::invoke_result_t<Step&, AtomicProtectedDocument&>;

    QCoro::Task<std::optional<QString>> text(QString key);
    QCoro::Task<DocumentVersion> readVersion();
    QCoro::Task<std::optional<Head>> readHead();
    QCoro::Task<Json> readPayload(Head head);
    QCoro::Task<std::optional<Json>> readSteps();
    QCoro::Task<> writeSteps(Json document);
    QCoro::Task<bool> replaceSteps(Json document, DocumentVersion expected);
    QCoro::Task<> recover();
    QCoro::Task<> removeChunks(Head head);
    QCoro::Task<> innerWrite(Json document, std::optional<Head> previous, bool repair);
    QString chunkKey(const QString& id, int index) const;

    std::shared_ptr<StorageService> store_;
    QString key_;
};

}  // namespace verdane
