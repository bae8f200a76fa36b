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

// Whether one of `attachments` carries the file name.
bool listsAttachmentNamed(const std::vector<Json>& attachments, const QString& fileName);
// A file of `size` bytes may join `attachments`: within the room `usage` leaves
// ("remainingBytes", when it says) and the 20 MiB of one message. Throws a
// UserApiException otherwise.
void checkAttachmentRoom(qint64 size, const std::vector<Json>& attachments, const std::optional<Json>& usage);
// A report of `size` bytes may join `attachments` as one more of at most 8 within 20 MiB.
void checkReportRoom(qint64 size, const std::vector<Json>& attachments);

}  // namespace verdane
