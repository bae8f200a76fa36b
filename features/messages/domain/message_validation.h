#pragma once
// The rules a message must meet before it is journaled and sent, and which
// failures of a journaled request count as a definite refusal.
#include "core/json/json.h"
#include "core/network/api/user_api_exception.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

inline constexpr qsizetype kMessageBodyLimit = 50000;
inline constexpr qsizetype kMessageSubjectLimit = 150;
inline constexpr int kMessageAttachmentLimit = 8;
inline constexpr qint64 kMessageAttachmentsTotalBytes = 20971520;
inline constexpr qint64 kMessageAttachmentBytes = 10485760;

// Throws a UserApiException with only a message for the first rule broken:
// body length, subject length, HTML tags, attachment count/duplicates/size,
// references to attachments that are not listed. Lengths are UTF-16 units.
void validateMessage(const QString& body, const std::vector<Json>& attachments,
                     const std::optional<QString>& subject);

// A 4xx answer whose code is none of the "still deciding" codes.
bool definitelyRejected(const UserApiException& error);

// The attachment's size in whole bytes (0 when it carries none).
qint64 attachmentByteSize(const Json& attachment);
QString attachmentText(const Json& attachment, const char* key);

}  // namespace verdane
