/*
 * Judges what the service answered to a sync. The receipt is checked by two routes that share one
 * element test, offlineConfirmedId: acceptedOfflineSyncData and then validateOfflineSyncReceipt
 * work on a parsed document and throw, while checkedOfflineSyncText walks the raw text once and
 * returns nothing when it cannot accept it. A rule changed in one route has to change in the
 * other, or the two give different verdicts. For failed sends, judgeOfflineSyncFailure derives
 * code, message and flags, and offlineSyncFailingSet spreads failing ids along dependencies.
 * Nothing is remembered between calls.
 */
#include "features/offline_records/application/offline_sync_engine_receipt.h"

#include "core/error/platform_errors.h"
#include "core/json/json_text_reader.h"
#include "core/network/http/http_client_exception.h"

#include <algorithm>
#include <span>

namespace verdane {
namespace {

// Shared by the list checks on the document route, so a wrong count, a foreign id and a bad time
// all read the same to the user.
const QString kReceiptIncomplete = QStringLiteral("同步回执的记录 ID、归属或时间不完整");

// Strings come out without quotes and integers in decimal, so an owner sent as 42 or as "42" both
// match the user id "42". Other values become their JSON text.
QString offlineReceiptText(const Json& value) {
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    if (value.is_number_integer()) {
        return QString::number(value.get<qint64>());
    }
    return json::toQt(value.dump());
}

// A receipt's element as the checks read it, from a document.
class OfflineReceiptElement {
public:
    // Only a reference is kept, so the element must outlive this wrapper. Its contains and value
    // mirror what offlineConfirmedId asks of ObjectFields, which lets one template serve both
    // routes.
    explicit OfflineReceiptElement(const Json& element) : element_(element) {}
    bool contains(std::string_view key) const { return element_.contains(key); }
    const Json& value(std::string_view key) const {
        // An absent key reads as this shared null, so callers can test the type at once without
        // asking first whether the key is there.
        static const Json null;
        const auto found = element_.find(key);
        return found == element_.end() ? null : *found;
    }

private:
    const Json& element_;
};

// Being a set, it counts records and not operations: two frozen operations on the same record
// expect one element in the receipt.
QSet<QString> offlineSentIds(OfflineEntityType type, const std::vector<OfflineOperation>& frozen) {
    QSet<QString> sent;
    for (const OfflineOperation& operation : frozen) {
        if (operation.entityType == type) {
            sent.insert(operation.recordId);
        }
    }
    return sent;
}

// The sent record an element confirms: its id, with integer times, owned by
// this user (a goal may leave its owner out); nothing otherwise.
template <typename Element>
std::optional<QString> offlineConfirmedId(const Element& element, OfflineEntityType type, std::string_view idKey,
                                          const QSet<QString>& sent, const QString& userId) {
    const Json& idValue = element.value(idKey);
    // The type is tested before the conversion because get<std::string> throws on another type,
    // and a bad id should only mean "not confirmed".
    if (!idValue.is_string()) {
        return std::nullopt;
    }
    QString id = json::toQt(idValue.get<std::string>());
    const bool timesValid = element.value("createdAt").is_number_integer() && element.value("syncedAt").is_number_integer();
    // Only an absent owner is excused, and only for goals; a goal with "userId": null is still
    // refused below.
    const bool goalWithoutUser = type == OfflineEntityType::goal && !element.contains("userId");
    // Null is excluded first because offlineReceiptText would turn it into the text "null" and
    // compare that as if it were an id.
    const bool ownerValid = goalWithoutUser || (element.contains("userId") && !element.value("userId").is_null() &&
                                                offlineReceiptText(element.value("userId")) == userId);
    if (!sent.contains(id) || !timesValid || !ownerValid) {
        return std::nullopt;
    }
    return id;
}

void validateOfflineReceiptList(const Json& data, OfflineEntityType type, const std::vector<OfflineOperation>& frozen,
                                const QString& userId) {
    const QSet<QString> sent = offlineSentIds(type, frozen);
    const auto list = data.find(offlineSyncListName(type));
    // The list must be present even when nothing of this kind was sent; an empty array is then the
    // one accepted form.
    if (list == data.end() || !list->is_array() || list->size() != std::size_t(sent.size())) {
        throw FormatException(kReceiptIncomplete);
    }
    const std::string idKey = json::toStd(recordIdKey(type));
    QSet<QString> confirmed;
    for (const Json& element : *list) {
        std::optional<QString> id;
        if (element.is_object()) {
            id = offlineConfirmedId(OfflineReceiptElement(element), type, idKey, sent, userId);
        }
        if (!id) {
            throw FormatException(kReceiptIncomplete);
        }
        confirmed.insert(*id);
    }
    // Catches duplicates that the size test lets through: with a and b sent, the list [a, a] has
    // two elements but confirms one record.
    if (confirmed.size() != sent.size()) {
        throw FormatException(kReceiptIncomplete);
    }
}

// A receipt's list read from the text at `at` into `elements`, each element
// confirming a different sent record and handed to `reader` (when given) in the
// same walk; past the list, or null when the checks would refuse it or the
// reader leaves it.
const json_text::Byte* offlineCheckedListText(const json_text::Byte* at, const json_text::Byte* end,
                                              OfflineEntityType type, const std::vector<OfflineOperation>& frozen,
                                              const QString& userId, std::vector<std::string_view>& elements,
                                              OfflineReceiptTextReader* reader) {
    using namespace json_text;
    // The byte is read without a bounds test, so `at` must stand on the first byte of a value
    // before `end`.
    if (*at != '[') {
        return nullptr;
    }
    const QSet<QString> sent = offlineSentIds(type, frozen);
    const std::string idKey = json::toStd(recordIdKey(type));
    const std::string_view checkKeys[] = {idKey, "createdAt", "syncedAt", "userId"};
    // A reader's keys replace the check's keys and are not added to them. A non-empty list must
    // therefore itself name the record id, createdAt, syncedAt and userId, which
    // offlineConfirmedId reads from the same fields. An empty list, as for goals, falls back to
    // checkKeys.
    const std::span<const std::string_view> readKeys =
        reader != nullptr ? reader->keys(type) : std::span<const std::string_view>();
    ObjectFields fields(readKeys.empty() ? std::span<const std::string_view>(checkKeys) : readKeys);
    // The same list can be walked twice when its key is repeated, so both the texts and the
    // reader's records of the earlier walk are dropped here.
    elements.clear();
    elements.reserve(std::size_t(sent.size()));
    if (reader != nullptr) {
        reader->restart(type);
    }
    QSet<QString> confirmed;
    // Returning null from the callback reports a refusal; otherwise it returns the position just
    // past the element.
    const Byte* past = arrayElements(at, end, [&](const Byte* element) -> const Byte* {
        const Byte* elementEnd = fields.read(element, end);
        if (elementEnd == nullptr) {
            return nullptr;
        }
        std::optional<QString> id = offlineConfirmedId(fields, type, idKey, sent, userId);
        if (!id) {
            return nullptr;
        }
        confirmed.insert(*id);
        // This is a view into the answer's own bytes, so the collected elements are valid only as
        // long as that text is.
        const std::string_view text(reinterpret_cast<const char*>(element), std::size_t(elementEnd - element));
        // The reader comes after the id check, so it is never handed an element that failed it.
        if (reader != nullptr && !reader->element(type, fields, text)) {
            return nullptr;
        }
        elements.push_back(text);
        return elementEnd;
    });
    // Both counts are needed. With a and b sent, [a, b, a] confirms two records but has three
    // elements, while [a, a] has two elements but confirms one.
    if (past == nullptr || elements.size() != std::size_t(sent.size()) || confirmed.size() != sent.size()) {
        return nullptr;
    }
    return past;
}

}  // namespace

std::string offlineSyncListName(OfflineEntityType type) {
    switch (type) {
        case OfflineEntityType::goal:
            return "goals";
        case OfflineEntityType::action:
            return "actions";
        case OfflineEntityType::commitment:
            return "commitments";
        case OfflineEntityType::practiceEntry:
            return "entries";
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new kind is not handled above.
    return {};
}

const Json& acceptedOfflineSyncData(const Json& answer) {
    // Each test guards the one after it: the number is fetched only once it is known to be an
    // integer, so a "code" of "200" as a string is refused and not converted.
    if (!answer.is_object() || !answer.contains("code") || !answer["code"].is_number_integer() ||
        answer["code"].get<qint64>() != 200 || !answer.contains("data") || !answer["data"].is_object()) {
        throw FormatException(QStringLiteral("同步响应不完整，请保留原请求重试"));
    }
    return answer["data"];
}

void validateOfflineSyncReceipt(const Json& data, const std::vector<OfflineOperation>& frozen, const QString& userId,
                                bool practiceEntry) {
    if (practiceEntry) {
        // A practice entry is sent alone, so only the first frozen operation is compared; `frozen`
        // must not be empty, since front() is undefined on an empty vector.
        const bool complete = data.contains("entryId") && data["entryId"].is_string() &&
                              json::toQt(data["entryId"].get<std::string>()) == frozen.front().recordId &&
                              data.contains("syncedAt") && data["syncedAt"].is_number_integer();
        if (!complete) {
            throw FormatException(QStringLiteral("练习同步回执不完整"));
        }
        return;
    }
    // All three lists are required whatever was sent: a batch of goals alone still needs empty
    // "actions" and "commitments" arrays.
    for (const OfflineEntityType type :
         {OfflineEntityType::goal, OfflineEntityType::action, OfflineEntityType::commitment}) {
        validateOfflineReceiptList(data, type, frozen, userId);
    }
}

std::optional<OfflineReceiptLists> checkedOfflineSyncText(std::string_view answer,
                                                          const std::vector<OfflineOperation>& frozen,
                                                          const QString& userId, OfflineReceiptTextReader* reader) {
    using namespace json_text;
    const Byte* const end = bytesOf(answer) + answer.size();
    const Byte* at = skipSpace(bytesOf(answer), end);
    if (at == end || *at != '{') {
        return std::nullopt;
    }
    // One walk over the answer: its "code" kept, its "data" and the lists in it
    // checked where they stand. A repeated key counts by its last value, so a
    // later "data" or list starts over.
    std::pair<const Byte*, const Byte*> code;
    bool dataObject = false;
    OfflineReceiptLists receipt;
    // The flags, `lists`, `listKeys` and `types` share one index, so their order has to stay the
    // same: 0 goals, 1 actions, 2 commitments.
    bool listed[3] = {};
    std::vector<std::string_view>* lists[] = {&receipt.goals, &receipt.actions, &receipt.commitments};
    const std::string_view listKeys[] = {"goals", "actions", "commitments"};
    const OfflineEntityType types[] = {OfflineEntityType::goal, OfflineEntityType::action,
                                       OfflineEntityType::commitment};
    const auto dataMember = [&](std::string_view key, const Byte* value) -> const Byte* {
        if (key.find('\\') != std::string_view::npos) {
            return nullptr;
        }
        const auto found = std::find(std::begin(listKeys), std::end(listKeys), key);
        if (found == std::end(listKeys)) {
            return valueEnd(value, end);
        }
        const std::size_t index = std::size_t(found - std::begin(listKeys));
        listed[index] = true;
        return offlineCheckedListText(value, end, types[index], frozen, userId, *lists[index], reader);
    };
    at = objectMembers(at, end, [&](std::string_view key, const Byte* value) -> const Byte* {
        if (key.find('\\') != std::string_view::npos) {
            return nullptr;
        }
        if (key == "data") {
            // Set anew for each "data", so an object followed by "data": null ends as false and
            // the answer is refused.
            dataObject = *value == '{';
            if (!dataObject) {
                return valueEnd(value, end);
            }
            // Lists seen in an earlier "data" must not count for this one; otherwise a last "data"
            // without "goals" would pass on the strength of the first.
            std::fill(std::begin(listed), std::end(listed), false);
            return objectMembers(value, end, dataMember);
        }
        const Byte* past = valueEnd(value, end);
        if (key == "code") {
            code = {value, past};
        }
        return past;
    });
    // Besides the three lists, this requires that only white space follows the closing brace.
    if (at == nullptr || skipSpace(at, end) != end || code.first == nullptr || code.second == nullptr ||
        !dataObject || !(listed[0] && listed[1] && listed[2])) {
        return std::nullopt;
    }
    // The code is judged after the walk because a later "code" may have replaced the first one.
    const std::optional<Json> codeValue = valueOf(code.first, code.second);
    if (!codeValue || !codeValue->is_number_integer() || codeValue->get<qint64>() != 200) {
        return std::nullopt;
    }
    return receipt;
}

OfflineSyncFailure judgeOfflineSyncFailure(const HttpClientException& failure) {
    const std::optional<HttpResponse>& response = failure.response();
    // Zero stands for no response at all and matches none of the status tests below.
    const int status = response ? response->statusCode : 0;
    Json body;
    if (response) {
        // Raw bytes are parsed here, and unreadable ones become a null document, which then counts
        // as no answer from the service.
        const auto* bytes = std::get_if<QByteArray>(&response->data);
        body = bytes ? json::parse(std::string_view(bytes->constData(), size_t(bytes->size()))).value_or(Json())
                     : response->json();
    }
    OfflineSyncFailure judged;
    if (body.is_object()) {
        // An object body shows that the service answered, so a missing errorCode means rejected;
        // without such a body the outcome is unconfirmed.
        judged.code =
            body.contains("errorCode") ? offlineReceiptText(body["errorCode"]) : QStringLiteral("SYNC_REJECTED");
    } else {
        judged.code = QStringLiteral("SYNC_UNCONFIRMED");
    }
    // The order decides the text: a 503 or 401 shows the fixed message even if the body has its
    // own, while the code above still comes from the body.
    if (status >= 500) {
        judged.message =
            QStringLiteral("服务器暂时无法同步，记录已保留。请稍后重试；持续失败可复制错误详情联系技术支持。");
    } else if (status == 401) {
        judged.message = QStringLiteral("登录状态需要更新，请恢复登录后重试。本机记录仍保留。");
    } else if (body.is_object()) {
        judged.message = body.contains("message") && !body["message"].is_null() ? offlineReceiptText(body["message"])
                                                                                : QStringLiteral("同步未完成");
    } else {
        judged.message = QStringLiteral("网络中断，正在确认同步结果");
    }
    judged.blocking = status == 400 || status == 403 || status == 404 || status == 409;
    const Json data = body.is_object() && body.contains("data") ? body["data"] : Json();
    // Only the JSON value true counts; the string "true" does not.
    judged.rolledBack = data.is_object() && data.contains("rolledBack") && data["rolledBack"] == true;
    // failingIds stays unset without a rollback or an `errors` list. With both, entries lacking a
    // string recordId are skipped, so the list can be set and yet empty.
    if (judged.rolledBack && data.contains("errors") && data["errors"].is_array()) {
        QStringList ids;
        for (const Json& error : data["errors"]) {
            if (error.is_object() && error.contains("recordId") && error["recordId"].is_string()) {
                ids.push_back(json::toQt(error["recordId"].get<std::string>()));
            }
        }
        judged.failingIds = ids;
    }
    return judged;
}

// Repeats passes because a dependent may be listed before what it depends on. With A failing and
// the list C (needs B), B (needs A), the first pass adds B, the second C, and the third adds
// nothing and ends the loop. Ids are only ever added, so circular dependencies end too.
QSet<QString> offlineSyncFailingSet(const QStringList& failingIds, const std::vector<OfflineOperation>& listed) {
    QSet<QString> failing(failingIds.begin(), failingIds.end());
    bool grew = true;
    while (grew) {
        grew = false;
        for (const OfflineOperation& operation : listed) {
            if (failing.contains(operation.recordId)) {
                continue;
            }
            for (const QString& dependency : operation.dependencyIds) {
                if (failing.contains(dependency)) {
                    failing.insert(operation.recordId);
                    grew = true;
                    break;
                }
            }
        }
    }
    return failing;
}

}  // namespace verdane
