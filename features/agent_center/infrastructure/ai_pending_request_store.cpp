/*
 * Keeps a journal of chat requests in local storage, as a list of JSON texts under a key made of
 * API base and user. Changes wait for their turn in the user's chain, then read the whole list,
 * alter it and write it back with a check. Older entries lie under a legacy key that names no API
 * base; find shows them too, until confirmEnvironment copies one into the current list and records
 * a claim for its id. An entry that fails the strict reading stops the operation before anything
 * is written, so the stored list stays as it was.
 */
#include "features/agent_center/infrastructure/ai_pending_request_store.h"

#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/storage/operation_chain.h"
#include "core/storage/storage_service.h"

#include <algorithm>
#include <map>

namespace verdane {
namespace {

const QString kUnreadable = QStringLiteral("本机待确认请求无法读取；原文件已保留");
const QString kIncomplete = QStringLiteral("本机待确认请求不完整；原文件已保留");
const QString kCourseIncomplete = QStringLiteral("课程费用确认不完整；原文件已保留");
const QString kNotConfirmed = QStringLiteral("本机请求保存未确认，请保留原稿后重试");

// One chain per user (its legacy key) for the whole process, whatever the server.
OperationChain& chatJournalChain(const QString& legacyKey) {
    // std::map does not move its elements, so a returned reference stays valid when a chain for
    // another user is added.
    static std::map<QString, OperationChain> chains;
    return chains[legacyKey];
}

void sortNewestFirst(QList<PendingAiChatRequest>& requests) {
    std::stable_sort(requests.begin(), requests.end(),
                     [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
}

// Checks the raw JSON before fromJson sees it, because that reader is lenient: it would turn a bad
// time into 1970 without complaint.
PendingAiChatRequest strictEntry(const QString& text) {
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed) {
        throw FormatException(QStringLiteral("本机待确认请求无法解析：") + text.left(40));
    }
    if (!parsed->is_object()) {
        throw FormatException(kUnreadable);
    }
    const Json& object = *parsed;
    for (const char* key : {"requestId", "agentCode", "message", "createdAt"}) {
        if (!ai_json::field(object, key).is_string()) {
            throw FormatException(kIncomplete);
        }
    }
    // Indexing a const object with a missing key is undefined in the JSON library, so this relies
    // on the loop above having found both strings. The message is trimmed only for this test; the
    // request keeps it unchanged.
    if (QString::fromStdString(object["message"].get<std::string>()).trimmed().isEmpty() ||
        !pendingRequestTime(object["createdAt"])) {
        throw FormatException(kIncomplete);
    }
    PendingAiChatRequest request = PendingAiChatRequest::fromJson(object);
    if (!request.courseFieldsConsistent()) {
        throw FormatException(kCourseIncomplete);
    }
    if (request.requestId.isEmpty() || request.agentCode.isEmpty()) {
        throw FormatException(kIncomplete);
    }
    return request;
}

QStringList textsOf(const QList<PendingAiChatRequest>& requests) {
    QStringList texts;
    for (const PendingAiChatRequest& request : requests) {
        texts.append(json::dump(request.toJson()));
    }
    return texts;
}

bool holds(const QList<PendingAiChatRequest>& requests, const QString& requestId) {
    return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.requestId == requestId; });
}

}  // namespace

AiPendingRequestStore::AiPendingRequestStore(std::shared_ptr<StorageService> storage, std::optional<QString> userId,
                                             QString apiBase)
    : storage_(std::move(storage)), userId_(std::move(userId)), apiBase_(std::move(apiBase)) {}

// Encoding the pair as a JSON array keeps its parts apart, whatever characters they contain. No
// user gives null, which differs from an empty user id, although legacyKey treats both as guest.
QString AiPendingRequestStore::key() const {
    const Json scope = Json::array({apiBase_.toStdString(), userId_ ? Json(userId_->toStdString()) : Json()});
    return QStringLiteral("ai.chat.pending.v2:") + json::dump(scope);
}

// Names the user but not the API base, so a legacy entry does not tell which server it was sent
// to. The same text also selects the user's chain.
QString AiPendingRequestStore::legacyKey() const {
    if (!userId_ || userId_->isEmpty()) {
        return QStringLiteral("guest_pending_ai_chat_requests_v1");
    }
    return QStringLiteral("user_") + *userId_ + QStringLiteral("_pending_ai_chat_requests_v1");
}

// Nothing stored reads as an empty list. One bad entry fails the whole read; skipping it would let
// the next write erase it.
QCoro::Task<QList<PendingAiChatRequest>> AiPendingRequestStore::readKey(QString key) const {
    const auto storage = storage_;
    auto reading = storage->get<QStringList>(key);
    const std::optional<QStringList> texts = co_await std::move(reading);
    QList<PendingAiChatRequest> requests;
    for (const QString& text : texts.value_or(QStringList{})) {
        requests.append(strictEntry(text));
    }
    sortNewestFirst(requests);
    co_return requests;
}

// The object maps a request id to the API base that claimed it. Damaged text throws instead of
// counting as empty, since that would bring claimed legacy entries back.
QCoro::Task<Json> AiPendingRequestStore::claims() const {
    const auto storage = storage_;
    auto reading = storage->get<QString>(claimsKey());
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) {
        co_return Json::object();
    }
    const std::optional<Json> parsed = json::parse(*text);
    if (!parsed) {
        throw FormatException(QStringLiteral("旧请求恢复标记无法解析"));
    }
    if (!parsed->is_object()) {
        throw FormatException(QStringLiteral("旧请求恢复标记无法读取"));
    }
    co_return *parsed;
}

QCoro::Task<QList<PendingAiChatRequest>> AiPendingRequestStore::unclaimedLegacy() const {
    auto claiming = claims();
    const Json claimed = co_await std::move(claiming);
    auto reading = readKey(legacyKey());
    QList<PendingAiChatRequest> legacy = co_await std::move(reading);
    // Only the presence of the id matters, not the base stored with it. The legacy list itself is
    // not rewritten; claimed entries are just filtered out on reading.
    legacy.removeIf([&claimed](const auto& r) { return claimed.contains(r.requestId.toStdString()); });
    co_return legacy;
}

QCoro::Task<std::optional<PendingAiChatRequest>> AiPendingRequestStore::find(
    QString agentCode, std::optional<QString> conversationId) const {
    auto reading = readKey(key());
    QList<PendingAiChatRequest> merged = co_await std::move(reading);
    auto legacyReading = unclaimedLegacy();
    const QList<PendingAiChatRequest> legacy = co_await std::move(legacyReading);
    const QList<PendingAiChatRequest> current = merged;
    // Legacy entries are added behind the current ones without sorting again, so a match in the
    // current list wins even over a newer legacy one. An id in both lists is taken from the
    // current list.
    for (const PendingAiChatRequest& entry : legacy) {
        if (!holds(current, entry.requestId)) {
            merged.append(entry);
        }
    }
    for (const PendingAiChatRequest& entry : merged) {
        // An absent conversation id matches only entries that have none; it is not a wildcard.
        if (entry.agentCode == agentCode && entry.conversationId == conversationId) {
            co_return entry;
        }
    }
    co_return std::nullopt;
}

// Must run within the user's turn, as it replaces the whole list. It then reads the list back and
// compares text and order, so a save that did not take effect raises an error.
QCoro::Task<> AiPendingRequestStore::write(QList<PendingAiChatRequest> requests) const {
    const auto storage = storage_;
    const QStringList texts = textsOf(requests);
    auto writing = storage->set(key(), texts);
    co_await std::move(writing);
    auto reading = storage->get<QStringList>(key());
    const std::optional<QStringList> stored = co_await std::move(reading);
    if (!stored || *stored != texts) {
        throw CacheException(kNotConfirmed);
    }
}

QCoro::Task<> AiPendingRequestStore::upsert(PendingAiChatRequest request) const {
    // The turn covers reading and writing together; without it, two overlapping changes could
    // start from the same list and the later write would drop the earlier one. The Locked methods
    // expect the turn to be held and do not join the chain themselves.
    OperationChain::Turn turn = chatJournalChain(legacyKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto running = upsertLocked(std::move(request));
    co_await std::move(running);
}

QCoro::Task<> AiPendingRequestStore::upsertLocked(PendingAiChatRequest request) const {
    auto legacyReading = unclaimedLegacy();
    const QList<PendingAiChatRequest> legacy = co_await std::move(legacyReading);
    // An id still waiting in the legacy list must go through confirmEnvironment first; storing it
    // here would tie it to this API base unconfirmed.
    if (holds(legacy, request.requestId)) {
        throw CacheException(QStringLiteral(
            "旧请求的原环境尚未核实，原稿已保留，请先查询原请求或联系技术支持。"));
    }
    auto reading = readKey(key());
    QList<PendingAiChatRequest> current = co_await std::move(reading);
    const auto same = std::find_if(current.begin(), current.end(),
                                   [&request](const auto& r) { return r.requestId == request.requestId; });
    // A known id is replaced in place, even when the list is full. The limit applies only to new
    // ids: with kLimit entries stored, a further one is refused and nothing is dropped to make
    // room.
    if (same != current.end()) {
        *same = request;
    } else if (current.size() >= kLimit) {
        throw CacheException(QStringLiteral("待确认的聊天请求已满，请先恢复已有请求。原稿已保留。"));
    } else {
        current.append(request);
    }
    sortNewestFirst(current);
    auto writing = write(current);
    co_await std::move(writing);
}

QCoro::Task<> AiPendingRequestStore::remove(QString requestId) const {
    OperationChain::Turn turn = chatJournalChain(legacyKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto running = removeLocked(std::move(requestId));
    co_await std::move(running);
}

// Touches only the current list, so an unclaimed legacy entry with this id stays. An unknown id is
// no error; the same list is written again.
QCoro::Task<> AiPendingRequestStore::removeLocked(QString requestId) const {
    auto reading = readKey(key());
    QList<PendingAiChatRequest> current = co_await std::move(reading);
    current.removeIf([&requestId](const auto& r) { return r.requestId == requestId; });
    auto writing = write(current);
    co_await std::move(writing);
}

QCoro::Task<> AiPendingRequestStore::confirmEnvironment(QString requestId, QString agentCode) const {
    OperationChain::Turn turn = chatJournalChain(legacyKey()).join();
    auto myTurn = turn.ready();
    co_await myTurn;
    auto running = confirmLocked(std::move(requestId), std::move(agentCode));
    co_await std::move(running);
}

QCoro::Task<> AiPendingRequestStore::confirmLocked(QString requestId, QString agentCode) const {
    auto legacyReading = unclaimedLegacy();
    const QList<PendingAiChatRequest> legacy = co_await std::move(legacyReading);
    const auto match = std::find_if(legacy.begin(), legacy.end(), [&](const auto& r) {
        return r.requestId == requestId && r.agentCode == agentCode;
    });
    // Ends quietly when id and agent code do not both match, which includes an entry that was
    // claimed before.
    if (match == legacy.end()) {
        co_return;
    }
    auto reading = readKey(key());
    QList<PendingAiChatRequest> current = co_await std::move(reading);
    // The copy is saved before the claim. If the work stops in between, the entry is in both
    // lists, find shows it once, and a repeated call skips the copy and completes the claim. In
    // the reverse order the entry would be hidden without having been copied.
    if (!holds(current, requestId)) {
        current.append(*match);
        auto writing = write(current);
        co_await std::move(writing);
    }
    auto claimReading = claims();
    // The new claim is added to the full object just read, so claims for other requests survive
    // the write.
    Json claimed = co_await std::move(claimReading);
    claimed[requestId.toStdString()] = apiBase_.toStdString();
    const QString text = json::dump(claimed);
    const auto storage = storage_;
    auto storing = storage->set(claimsKey(), text);
    co_await std::move(storing);
    auto checking = storage->get<QString>(claimsKey());
    const std::optional<QString> stored = co_await std::move(checking);
    // A missing value also counts as different from the text, so it raises the error as well.
    if (stored != text) {
        throw CacheException(kNotConfirmed);
    }
}

}  // namespace verdane
