#pragma once
// The values of a conversation over the service's JSON: a thread, one of its
// messages and a message's attachment. Each keeps the object it was made from,
// unknown keys included, so that what is stored or sent again is the service's
// record unchanged; the fields are read as tolerantly as the pages always read
// them (a missing or mistyped text is "", a number 0). Only what is not an
// object at all is refused, with DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

class MessageAttachment {
public:
    static MessageAttachment fromJson(const Json& value);
    static std::vector<MessageAttachment> listFromJson(const Json& values);

    const Json& toJson() const { return json_; }
    QString mediaId() const;
    QString type() const;
    bool isImage() const { return type() == QLatin1String("IMAGE"); }
    QString fileName() const;
    // In whole bytes, 0 when it carries none.
    qint64 byteSize() const;
    // Both the file name and the media type are texts: only then can it be saved.
    bool namesFileAndType() const;

    bool operator==(const MessageAttachment&) const = default;

private:
    explicit MessageAttachment(Json json) : json_(std::move(json)) {}
    Json json_;
};

// The records as the journal, the send request and the attachment rules take them.
std::vector<Json> attachmentRecords(const std::vector<MessageAttachment>& attachments);

// The service's attachment usage of the account.
class AttachmentUsage {
public:
    static AttachmentUsage fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // The answer says how much room is left (a null says so too, as none).
    bool tellsRemaining() const { return json_.contains("remainingBytes"); }
    // In whole bytes, 0 when it says none.
    qint64 remainingBytes() const;

private:
    explicit AttachmentUsage(Json json) : json_(std::move(json)) {}
    Json json_;
};

class ThreadMessage {
public:
    static ThreadMessage fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    qint64 sequence() const;
    qint64 createdAt() const;
    QString senderType() const;
    bool fromUser() const { return senderType() == QLatin1String("USER"); }
    bool fromSystem() const { return senderType() == QLatin1String("SYSTEM"); }
    QString senderName() const;
    QString bodyMarkdown() const;
    // The attachments that are objects; none when the list is missing.
    std::vector<MessageAttachment> attachments() const;

    bool operator==(const ThreadMessage&) const = default;

private:
    explicit ThreadMessage(Json json) : json_(std::move(json)) {}
    Json json_;
};

class MessageThread {
public:
    static MessageThread fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    QString subject() const;
    QString businessType() const;
    QString businessId() const;
    bool canReply() const;
    qint64 readSequence() const;
    // Whether both carry the same "lastSequence", absent ones included.
    bool sameLastSequence(const MessageThread& other) const;

    bool operator==(const MessageThread&) const = default;

private:
    explicit MessageThread(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
