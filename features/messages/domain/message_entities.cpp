/*
 * Gives typed access to conversation JSON while the stored object stays as it came. Factories
 * check for an object through objectJson, and getters then read fields on demand through the
 * shared inbox and attachment helpers. A message builds its attachment list anew at each call, and
 * attachmentRecords turns such a list back into plain JSON for sending.
 */
#include "features/messages/domain/message_entities.h"

#include "core/network/api/user_api.h"
#include "features/messages/domain/message_inbox.h"
#include "features/messages/domain/message_validation.h"

namespace verdane {

MessageAttachment MessageAttachment::fromJson(const Json& value) { return MessageAttachment(objectJson(value)); }

// Keeps the order of the array and skips elements that are not objects, so one bad entry does not
// lose the rest: [{...}, null, {...}] gives two attachments. The constructor is called directly
// because is_object has already been checked here.
std::vector<MessageAttachment> MessageAttachment::listFromJson(const Json& values) {
    std::vector<MessageAttachment> attachments;
    if (!values.is_array()) {
        return attachments;
    }
    for (const Json& value : values) {
        if (value.is_object()) {
            attachments.push_back(MessageAttachment(value));
        }
    }
    return attachments;
}

QString MessageAttachment::mediaId() const { return attachmentText(json_, "mediaId"); }
QString MessageAttachment::type() const { return attachmentText(json_, "type"); }
QString MessageAttachment::fileName() const { return attachmentText(json_, "filename"); }
qint64 MessageAttachment::byteSize() const { return attachmentByteSize(json_); }
bool MessageAttachment::namesFileAndType() const {
    // The null default makes a missing key fail is_string just as a mistyped one does.
    return json_.value("filename", Json()).is_string() && json_.value("mimeType", Json()).is_string();
}

std::vector<Json> attachmentRecords(const std::vector<MessageAttachment>& attachments) {
    std::vector<Json> records;
    records.reserve(attachments.size());
    for (const MessageAttachment& attachment : attachments) {
        records.push_back(attachment.toJson());
    }
    return records;
}

AttachmentUsage AttachmentUsage::fromJson(const Json& value) { return AttachmentUsage(objectJson(value)); }

qint64 AttachmentUsage::remainingBytes() const {
    // Wrapped under "byteSize" so that the room left is read by the same rules as an attachment's
    // size. tellsRemaining guards the const operator[], which needs the key to exist.
    return tellsRemaining() ? attachmentByteSize(Json{{"byteSize", json_["remainingBytes"]}}) : 0;
}

ThreadMessage ThreadMessage::fromJson(const Json& value) { return ThreadMessage(objectJson(value)); }

qint64 ThreadMessage::sequence() const { return inboxNumber(json_, "sequence"); }
qint64 ThreadMessage::createdAt() const { return inboxNumber(json_, "createdAt"); }
QString ThreadMessage::senderType() const { return inboxText(json_, "senderType"); }
QString ThreadMessage::senderName() const { return inboxText(json_, "senderName"); }
QString ThreadMessage::bodyMarkdown() const { return inboxText(json_, "bodyMarkdown"); }
std::vector<MessageAttachment> ThreadMessage::attachments() const {
    // A missing list arrives as null, which listFromJson turns into an empty vector.
    return MessageAttachment::listFromJson(json_.value("attachments", Json()));
}

MessageThread MessageThread::fromJson(const Json& value) { return MessageThread(objectJson(value)); }

QString MessageThread::subject() const { return inboxText(json_, "subject"); }
QString MessageThread::businessType() const { return inboxText(json_, "businessType"); }
QString MessageThread::businessId() const { return inboxText(json_, "businessId"); }
// Read as a JSON value: nlohmann's value() with a bool default throws on any other type.
bool MessageThread::canReply() const { return json_.value("canReply", Json()) == true; }
qint64 MessageThread::readSequence() const { return inboxNumber(json_, "readSequence"); }
bool MessageThread::sameLastSequence(const MessageThread& other) const {
    // Compares JSON values, not inboxNumber results, so an absent sequence differs from 0 but
    // equals an explicit null.
    return json_.value("lastSequence", Json()) == other.json_.value("lastSequence", Json());
}

}  // namespace verdane
