/*
 * Turns the feed's JSON into a SyncChangesAnswer, or throws one and the same format error for
 * whatever is wrong with it. Nothing partial gets out, so a caller can store the cursor without
 * checking it again.
 */
#include "features/foreground_sync/domain/sync_changes_answer.h"

#include "core/error/data_format_exception.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {

namespace {

[[noreturn]] void rejectSyncAnswer() {
    throw DataFormatException(QStringLiteral("Invalid sync response"), DataOperation::apiObject);
}

// Accepts "0" or up to 19 digits without a leading zero; "007" and an empty text fail. Nineteen
// digits can exceed a signed 64-bit integer, so the cursor stays text.
bool isSyncCursor(const QString& cursor) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("0|[1-9][0-9]{0,18}"));
    return pattern.match(cursor).hasMatch();
}

}  // namespace

SyncChangesAnswer SyncChangesAnswer::fromJson(const Json& data) {
    if (!data.is_object()) {
        rejectSyncAnswer();
    }
    const auto cursor = data.find("cursor");
    const auto reset = data.find("resetRequired");
    const auto domains = data.find("changedDomains");
    if (cursor == data.end() || !cursor->is_string() || reset == data.end() || !reset->is_boolean() ||
        domains == data.end() || !domains->is_array()) {
        rejectSyncAnswer();
    }
    SyncChangesAnswer answer;
    answer.cursor = json::toQt(cursor->get<std::string>());
    if (!isSyncCursor(answer.cursor)) {
        rejectSyncAnswer();
    }
    answer.resetRequired = reset->get<bool>();
    // One entry that isn't text rejects the whole answer.
    for (const Json& domain : *domains) {
        if (!domain.is_string()) {
            rejectSyncAnswer();
        }
        answer.changedDomains.append(json::toQt(domain.get<std::string>()));
    }
    return answer;
}

}  // namespace verdane
