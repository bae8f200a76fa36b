/*
 * Turns a queued operation into the texts shown for it and tells which records are refused or
 * expired. The functions keep no state: the time comes in as an argument, so an answer holds for
 * that moment only. The status is the first test that matches, which makes the order of the tests
 * part of the rule.
 */
#include "features/offline_records/presentation/offline_queue_texts.h"

namespace verdane {

namespace {

constexpr qint64 offlineQueueDayMs = 86400000;

}  // namespace

QString offlineQueueStatusText(const OfflineOperation& operation, qint64 nowMs) {
    if (operation.isExpiredAt(nowMs)) {
        return QStringLiteral("已超过首次上传期限；可复制备份，不能修改真实时间绕过限制");
    }
    // Tested before the blocked state, because the blocked text offers an edit and a record
    // already sent must not get that offer.
    if (operation.attemptedAtMs) {
        return QStringLiteral("请求已发送，等待确认；暂不能编辑或删除");
    }
    if (operation.state == OfflineOperationState::blocked) {
        return QStringLiteral("等待处理，可编辑后重新同步");
    }
    // Exactly 86400000 ms left still counts as a full day; 86399999 falls to the warning below.
    if (operation.createdAtMs + offlineOperationExpiryMs - nowMs >= offlineQueueDayMs) {
        return QStringLiteral("待同步，可以编辑和删除");
    }
    return QStringLiteral("待同步，距离上传期限不足 24 小时");
}

QString offlineQueueRecordTitle(const OfflineOperation& operation) {
    const Json projection = operation.projection();
    for (const char* key : {"title", "content", "note"}) {
        // An empty or non-string value passes on to the next key, so an empty title with the note
        // "run" gives "run".
        const auto it = projection.is_object() ? projection.find(key) : projection.end();
        if (it != projection.end() && it->is_string() && !it->get<std::string>().empty()) {
            return json::toQt(it->get<std::string>());
        }
    }
    return QStringLiteral("练习记录");
}

bool offlineQueueNeedsAttention(const std::vector<OfflineOperation>& operations, qint64 nowMs) {
    return std::any_of(operations.begin(), operations.end(), [nowMs](const OfflineOperation& operation) {
        return operation.state == OfflineOperationState::blocked || operation.isExpiredAt(nowMs);
    });
}

bool offlineQueueRefusedAfterSending(const OfflineOperation& operation) {
    return operation.state == OfflineOperationState::blocked && operation.attemptedAtMs.has_value();
}

QString offlineQueueBackupText(const OfflineOperation& operation) { return json::toQt(operation.payload().dump(2)); }

}  // namespace verdane
