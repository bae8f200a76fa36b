#pragma once
// One verified event of an agent's answer stream, and the failure the service
// reported for a request (its code and the identities it named).
#include "core/error/app_exceptions.h"
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

struct AiStreamEvent {
    // "meta", "thinking", "message" or "done".
    QString type;
    std::optional<QString> content;
    std::optional<QString> invocationId;
    std::optional<QString> requestId;
    std::optional<QString> conversationId;
    // Only on "thinking".
    std::optional<bool> active;
};

// The message ends with the reference of its diagnostic record; `details`
// holds only ids and limits of safe shapes.
class AiStreamException : public BusinessException {
public:
    AiStreamException(QString message, std::optional<QString> code, Json details)
        : BusinessException(std::move(message)), code_(std::move(code)), details_(std::move(details)) {}
    // An upper-case code or a three-digit status, as text.
    const std::optional<QString>& code() const { return code_; }
    const Json& details() const { return details_; }

private:
    std::optional<QString> code_;
    Json details_;
};

// Whether a course-chat code says the request was refused before it ran.
bool courseChatDefinitelyRejected(const std::optional<QString>& code);

}  // namespace verdane
