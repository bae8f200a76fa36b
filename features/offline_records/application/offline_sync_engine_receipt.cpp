#include "features/offline_records/application/offline_sync_engine_receipt.h"

#include "core/error/platform_errors.h"
#include "core/network/http/http_client_exception.h"

namespace verdane {
namespace {

const QString kReceiptIncomplete = QStringLiteral("同步回执的记录 ID、归属或时间不完整");

QString offlineReceiptText(const Json& value) {
    if (value.is_string()) {
        return json::toQt(value.get<std::string>());
    }
    if (value.is_number_integer()) {
        return QString::number(value.get<qint64>());
    }
    return json::toQt(value.dump());
}

void validateOfflineReceiptList(const Json& data, OfflineEntityType type, const std::vector<OfflineOperation>& frozen,
                                const QString& userId) {
    QSet<QString> sent;
    for (const OfflineOperation& operation : frozen) {
        if (operation.entityType == type) {
            sent.insert(operation.recordId);
        }
    }
    const auto list = data.find(offlineSyncListName(type));
    if (list == data.end() || !list->is_array() || list->size() != std::size_t(sent.size())) {
        throw FormatException(kReceiptIncomplete);
    }
    const std::string idKey = json::toStd(recordIdKey(type));
    QSet<QString> confirmed;
    for (const Json& element : *list) {
        if (!element.is_object() || !element.contains(idKey) || !element[idKey].is_string()) {
            throw FormatException(kReceiptIncomplete);
        }
        const QString id = json::toQt(element[idKey].get<std::string>());
        const bool timesValid = element.contains("createdAt") && element["createdAt"].is_number_integer() &&
                                element.contains("syncedAt") && element["syncedAt"].is_number_integer();
        const bool goalWithoutUser = type == OfflineEntityType::goal && !element.contains("userId");
        const bool ownerValid = goalWithoutUser || (element.contains("userId") && !element["userId"].is_null() &&
                                                    offlineReceiptText(element["userId"]) == userId);
        if (!sent.contains(id) || !timesValid || !ownerValid) {
            throw FormatException(kReceiptIncomplete);
        }
        confirmed.insert(id);
    }
    if (confirmed.size() != sent.size()) {
        throw FormatException(kReceiptIncomplete);
    }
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
    return {};
}

const Json& acceptedOfflineSyncData(const Json& answer) {
    if (!answer.is_object() || !answer.contains("code") || !answer["code"].is_number_integer() ||
        answer["code"].get<qint64>() != 200 || !answer.contains("data") || !answer["data"].is_object()) {
        throw FormatException(QStringLiteral("同步响应不完整，请保留原请求重试"));
    }
    return answer["data"];
}

void validateOfflineSyncReceipt(const Json& data, const std::vector<OfflineOperation>& frozen, const QString& userId,
                                bool practiceEntry) {
    if (practiceEntry) {
        const bool complete = data.contains("entryId") && data["entryId"].is_string() &&
                              json::toQt(data["entryId"].get<std::string>()) == frozen.front().recordId &&
                              data.contains("syncedAt") && data["syncedAt"].is_number_integer();
        if (!complete) {
            throw FormatException(QStringLiteral("练习同步回执不完整"));
        }
        return;
    }
    for (const OfflineEntityType type :
         {OfflineEntityType::goal, OfflineEntityType::action, OfflineEntityType::commitment}) {
        validateOfflineReceiptList(data, type, frozen, userId);
    }
}

OfflineSyncFailure judgeOfflineSyncFailure(const HttpClientException& failure) {
    const std::optional<HttpResponse>& response = failure.response();
    const int status = response ? response->statusCode : 0;
    Json body;
    if (response) {
        const auto* bytes = std::get_if<QByteArray>(&response->data);
        body = bytes ? json::parse(std::string_view(bytes->constData(), size_t(bytes->size()))).value_or(Json())
                     : response->json();
    }
    OfflineSyncFailure judged;
    if (body.is_object()) {
        judged.code =
            body.contains("errorCode") ? offlineReceiptText(body["errorCode"]) : QStringLiteral("SYNC_REJECTED");
    } else {
        judged.code = QStringLiteral("SYNC_UNCONFIRMED");
    }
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
    judged.rolledBack = data.is_object() && data.contains("rolledBack") && data["rolledBack"] == true;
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
