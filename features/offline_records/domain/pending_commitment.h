#pragma once
// The request body of a commitment still waiting in the offline queue, as its
// editor reads and changes it. It keeps the queued object whole, unknown keys
// included: an edit writes only the content, the deadline and the action link,
// so the creation time, the id and every other field stay as they were.
// Anything but an object is refused with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class PendingCommitment {
public:
    static PendingCommitment fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // "" when it holds no text.
    QString content() const;
    // Epoch ms, when it is an integer.
    std::optional<qint64> deadlineAt() const;
    // It belongs to an action (a non-null "actionId").
    bool hasAction() const;
    // This body with the new content and deadline; `independent` unlinks it from its action.
    PendingCommitment edited(const QString& content, qint64 deadlineAtMs, bool independent) const;

    bool operator==(const PendingCommitment&) const = default;

private:
    explicit PendingCommitment(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
