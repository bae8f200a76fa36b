#pragma once
// One user's Tavix form drafts in the key-value store, one entry per draft id:
// the JSON text of {"version": 1, "savedAt": UTC ISO time, "data": object}.
// Reads are answered from memory once a draft has been seen (the staged map),
// so a read always sees the last save, stage or remove of this store, also
// while the writes still wait in the store's one queue. Data crosses the
// store's boundary as a deep copy. Another user gets another store.
#include "core/json/json.h"
#include "core/storage/operation_chain.h"
#include "features/tavix/domain/tavix_form_drafts.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class TavixDraftStore : public TavixFormDrafts, public std::enable_shared_from_this<TavixDraftStore> {
public:
    // An empty user id stands for "guest". `clock` gives the time written as "savedAt".
    TavixDraftStore(std::shared_ptr<StorageService> storage, QString userId,
                    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); });

    // "tavix_form_draft_v1_" + base64url(user) + "_" + base64url(draft id), unpadded.
    static QString storageKey(const QString& userId, const QString& draftId);
    const QString& userId() const { return userId_; }

    // The draft's data object, or none; an unreadable entry reads as none and stays stored.
    QCoro::Task<std::optional<Json>> load(QString draftId) override;
    // Stages a copy at once, then writes it after every earlier operation.
    QCoro::Task<> save(QString draftId, Json data);
    // Stages "no draft" at once, then deletes the entry after every earlier operation.
    QCoro::Task<> remove(QString draftId) override;
    // Records the data in memory only.
    void stage(const QString& draftId, const Json& data);

private:
    static Json copyOf(const Json& data);

    std::shared_ptr<StorageService> storage_;
    QString userId_;
    std::function<QDateTime()> clock_;
    // Draft id -> data, or nullopt for "no draft"; an id not in the map is unseen.
    QHash<QString, std::optional<Json>> staged_;
    OperationChain queue_;
};

}  // namespace verdane
