#pragma once
// Where page reads keep their recordings: documents {"responses": {key: answer}}
// of the account document store, opened for the account scope (the JSON text
// of [API base address, user id]), so that one user's or one server's answers
// are never replayed for another.
#include "core/json/json.h"
#include "core/network/snapshots/read_snapshot.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AccountDocumentStore;
class AppDatabase;

inline const QString kPageReadSnapshots = QStringLiteral("page_read_snapshots_v1");
inline const QString kImperativeReadSnapshots = QStringLiteral("imperative_read_snapshots_v1");

// Empty or "guest": nobody whose reads are kept.
bool isSignedOutUserId(const QString& userId);
// The JSON text of [baseUrl, userId].
QString readAccountScope(const QString& baseUrl, const QString& userId);

class ReadSnapshotStore {
public:
    explicit ReadSnapshotStore(std::shared_ptr<AccountDocumentStore> documents);
    // A store over `database` for the account scope of the user at that server.
    static ReadSnapshotStore forAccount(std::shared_ptr<AppDatabase> database, const QString& baseUrl,
                                        const QString& userId);

    const std::shared_ptr<AccountDocumentStore>& documents() const { return documents_; }

    // The stored "responses" when the document exists and they are an object.
    QCoro::Task<std::optional<Json>> responses(QString collection, QString documentId);
    static std::optional<Json> responsesIn(const std::optional<Json>& document);
    // Stores {"responses": recorded} unless nothing was recorded or the JSON
    // text equals that of `stored`. True when written.
    QCoro::Task<bool> storeIfChanged(QString collection, QString documentId, ReadSnapshot::Answers recorded,
                                     std::optional<Json> stored);
    QCoro::Task<> remove(QString collection, QString documentId);

    static ReadSnapshot::Answers answersOf(const Json& responses);
    static Json responsesJson(const ReadSnapshot::Answers& answers);

private:
    std::shared_ptr<AccountDocumentStore> documents_;
};

}  // namespace verdane
