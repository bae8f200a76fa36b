/*
 * Reads and edits the queued JSON body of a commitment through lookups that tolerate missing or
 * mistyped fields, and answers an edit as a new object.
 */
#include "features/offline_records/domain/pending_commitment.h"

#include "core/network/api/user_api.h"

namespace verdane {

PendingCommitment PendingCommitment::fromJson(const Json& value) { return PendingCommitment(objectJson(value)); }

QString PendingCommitment::content() const {
    const auto text = json_.find("content");
    return text != json_.end() && text->is_string() ? json::toQt(text->get<std::string>()) : QString();
}

std::optional<qint64> PendingCommitment::deadlineAt() const {
    const auto it = json_.find("deadlineAt");
    // A deadline of 1.5 or "1000" counts as none.
    return it != json_.end() && it->is_number_integer() ? std::optional(it->get<qint64>()) : std::nullopt;
}

// A missing key and an explicit null both mean no action; edited writes that null when it unlinks.
bool PendingCommitment::hasAction() const {
    const auto actionId = json_.find("actionId");
    return actionId != json_.end() && !actionId->is_null();
}

PendingCommitment PendingCommitment::edited(const QString& content, qint64 deadlineAtMs, bool independent) const {
    Json edited = json_;
    edited["content"] = json::toStd(content);
    edited["deadlineAt"] = deadlineAtMs;
    if (independent) {
        edited["actionId"] = nullptr;
    }
    return PendingCommitment(std::move(edited));
}

}  // namespace verdane
