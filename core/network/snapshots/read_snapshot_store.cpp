/*
 * Moves a page read's recorded answers between an in-memory map and one JSON document of the
 * account document store. Loading goes through responses() and responsesIn(), and answersOf()
 * turns the result into the map that a replaying ReadSnapshot takes. After a new run,
 * storeIfChanged() compares the recorded map with the JSON loaded earlier. This class keeps no
 * copy of the answers, so the caller carries the loaded JSON from one call to the other.
 */
#include "core/network/snapshots/read_snapshot_store.h"

#include "core/database/account_document_store.h"

namespace verdane {

bool isSignedOutUserId(const QString& userId) { return userId.isEmpty() || userId == QLatin1String("guest"); }

QString readAccountScope(const QString& baseUrl, const QString& userId) {
    // The array keeps the two parts apart: "a" with "bc" gives ["a","bc"] and "ab" with "c" gives
    // ["ab","c"], where plain joining would give "abc" for both.
    return json::dump(Json::array({json::toStd(baseUrl), json::toStd(userId)}));
}

ReadSnapshotStore::ReadSnapshotStore(std::shared_ptr<AccountDocumentStore> documents)
    : documents_(std::move(documents)) {}

ReadSnapshotStore ReadSnapshotStore::forAccount(std::shared_ptr<AppDatabase> database, const QString& baseUrl,
                                                const QString& userId) {
    return ReadSnapshotStore(
        std::make_shared<AccountDocumentStore>(std::move(database), readAccountScope(baseUrl, userId)));
}

QCoro::Task<std::optional<Json>> ReadSnapshotStore::responses(QString collection, QString documentId) {
    auto read = documents_->get(collection, documentId);
    const std::optional<Json> document = co_await std::move(read);
    co_return responsesIn(document);
}

std::optional<Json> ReadSnapshotStore::responsesIn(const std::optional<Json>& document) {
    if (!document) {
        return std::nullopt;
    }
    auto found = document->find("responses");
    if (found == document->end() || !found->is_object()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<bool> ReadSnapshotStore::storeIfChanged(QString collection, QString documentId,
                                                    ReadSnapshot::Answers recorded, std::optional<Json> stored) {
    // An empty recording leaves an earlier document as it is instead of overwriting it with an
    // empty object.
    if (recorded.empty()) {
        co_return false;
    }
    Json responses = responsesJson(recorded);
    // Without a stored value there is nothing to compare, so a first recording goes on to the
    // write.
    if (stored && json::dump(*stored) == json::dump(responses)) {
        co_return false;
    }
    auto write = documents_->put(collection, documentId, Json{{"responses", std::move(responses)}});
    co_await std::move(write);
    co_return true;
}

QCoro::Task<> ReadSnapshotStore::remove(QString collection, QString documentId) {
    auto write = documents_->remove(collection, documentId);
    co_await std::move(write);
}

ReadSnapshot::Answers ReadSnapshotStore::answersOf(const Json& responses) {
    ReadSnapshot::Answers answers;
    for (auto it = responses.begin(); it != responses.end(); ++it) {
        answers.emplace(json::toQt(it.key()), it.value());
    }
    return answers;
}

Json ReadSnapshotStore::responsesJson(const ReadSnapshot::Answers& answers) {
    Json out = Json::object();
    for (const auto& [key, answer] : answers) {
        out[json::toStd(key)] = answer;
    }
    return out;
}

}  // namespace verdane
