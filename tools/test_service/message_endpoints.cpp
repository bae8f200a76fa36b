// Message threads, attachments and notifications of the signed-in user, kept
// in the state document "messages": {userId: {
//     "threads": {threadId: thread}, "messages": {threadId: [message]},
//     "sent": {requestId: answer}          (a replayed requestId answers like the first time),
//     "attachments": {mediaId: attachment object + "content"},
//     "notifications": [notification],      (a new user gets one unread notice)
//     "next": counter for ids}}
// A new conversation gets a reply from the staff and a MESSAGE_THREAD notification.
// State "messages_faults": {"dropAnswers": n}: the next n sends are carried out
// and their answers lost (the connection closes before the status line).
#include "endpoint_registry.h"
#include "envelope.h"
#include "practice_state.h"
#include "session_user.h"

#include <chrono>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Uploads are weighed against this limit per user, and the usage answer subtracts from it. Only
// the stored entries under "attachments" count, so deleting one gives its bytes back.
constexpr std::int64_t kAttachmentQuotaBytes = 52428800;

// Milliseconds since the Unix epoch. Threads and notifications are sorted by these values, so
// every timestamp written here has to keep the same unit.
std::int64_t messagesNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each handler with a valid session reaches the user's data through here, and the first call fills
// in the whole entry. That is why even the GET handlers run inside state.update: a plain read
// could not keep the entry just created. Later code indexes "threads", "sent", "attachments" and
// the rest without checking that they exist, so a new section must be added to this initial object
// as well.
Json& messagesOf(Json& document, const std::string& user) {
    if (!document.is_object()) {
        document = Json::object();
    }
    // Indexing inserts a null for an unknown user, which the next test turns into a full entry.
    // The reference stays good only while no other user is added to the document, because
    // ordered_json keeps its members in a vector that may move.
    Json& mine = document[user];
    if (!mine.is_object()) {
        mine = Json{{"threads", Json::object()},
                    {"messages", Json::object()},
                    {"sent", Json::object()},
                    {"attachments", Json::object()},
                    {"notifications", Json::array({Json{{"notificationId", "welcome-" + user},
                                                        {"title", "欢迎使用 Verdane"},
                                                        {"message", "这里会收到系统通知和客服消息。"},
                                                        {"createdAt", messagesNow()},
                                                        {"readAt", nullptr},
                                                        {"targetType", "SYSTEM_NOTICE"},
                                                        {"targetId", nullptr}}})},
                    {"next", 1}};
    }
    // A reference into the document, not a copy: changes made through it are changes to the state.
    return mine;
}

// One counter serves all prefixes, so a number is used once per user whatever it names. For a new
// user the first conversation takes t1 for the thread, m2 for the user's message, m3 for the staff
// reply and n4 for the notification.
std::string messagesNextId(Json& mine, const std::string& prefix) {
    const std::int64_t next = mine["next"].get<std::int64_t>();
    mine["next"] = next + 1;
    return prefix + std::to_string(next);
}

// Gives nullopt both for text that is not JSON, an empty body included, and for JSON that is not
// an object, such as a list. Callers can then index the result by key, but must still check the
// type of each field.
std::optional<Json> messagesBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        if (body.is_object()) {
            return body;
        }
    } catch (const Json::parse_error&) {
    }
    return std::nullopt;
}

// A missing, non-numeric or out-of-range value gives the fallback instead of an error. std::stoi
// stops at the first character that is not a digit, so "12abc" counts as 12. Negative numbers pass
// through; messagesPage raises a page below the first one.
int messagesIntParam(const ServiceRequest& request, const std::string& name, int fallback) {
    try {
        const std::string value = request.param(name);
        return value.empty() ? fallback : std::stoi(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

// One page of `rows` (page numbers from `firstPage`).
Json messagesPage(const std::vector<Json>& rows, int page, int size, int firstPage) {
    // Turns the caller's page number into an offset from zero. Thread and message lists count
    // pages from 1, notifications from 0; a page before the first is served as the first, though
    // "number" still repeats what was asked for.
    const int index = std::max(page - firstPage, 0);
    const int total = static_cast<int>(rows.size());
    // Rounds up, and counts an empty list as one page. With 45 rows and size 20 this is 64 / 20 =
    // 3, and the third page holds rows 40 to 44. With no rows the result is 1, so the first page
    // already reports "last" as true.
    const int pages = std::max((total + size - 1) / size, 1);
    Json content = Json::array();
    // A page beyond the end runs this loop zero times and answers with empty content and "last"
    // true.
    for (int i = index * size; i < std::min(total, (index + 1) * size); ++i) {
        content.push_back(rows[i]);
    }
    return Json{{"content", content},
                {"number", page},
                {"size", size},
                {"totalElements", total},
                {"totalPages", pages},
                {"last", index + 1 >= pages}};
}

// Adds a message to a thread and brings the thread's counters in line with it. The thread must
// already be in mine["threads"], since only the counters and the time are set here; messagesSend
// creates it first.
Json messagesAppend(Json& mine, const std::string& threadId, const std::string& senderType,
                    const std::string& senderName, const std::string& body, const Json& attachments) {
    // The list comes into being with the first message of a thread. The reference survives the
    // changes below because none of them adds a key to "messages" itself.
    Json& list = mine["messages"][threadId];
    if (!list.is_array()) {
        list = Json::array();
    }
    // Sequences run from 1 without gaps within a thread, as messages are only ever appended. The
    // message ids come from the shared counter and do skip numbers.
    const std::int64_t sequence = static_cast<std::int64_t>(list.size()) + 1;
    Json message{{"messageId", messagesNextId(mine, "m")},
                 {"sequence", sequence},
                 {"senderType", senderType},
                 {"senderName", senderName.empty() ? Json() : Json(senderName)},
                 {"createdAt", messagesNow()},
                 {"bodyMarkdown", body},
                 {"attachments", attachments}};
    list.push_back(message);
    Json& thread = mine["threads"][threadId];
    thread["lastSequence"] = sequence;
    thread["updatedAt"] = message["createdAt"];
    // Writing in a thread marks everything up to the user's own message as read. In a new
    // conversation the user's message gets sequence 1 and leaves 0 unread; the staff reply gets
    // sequence 2, readSequence stays 1, and 1 is unread.
    if (senderType == "USER") {
        thread["readSequence"] = sequence;
    }
    thread["unreadCount"] = sequence - thread.value("readSequence", std::int64_t{0});
    return message;
}

// The attachments named by `mediaIds`, without their content; none when one is unknown.
std::optional<Json> messagesAttachments(const Json& mine, const Json& mediaIds) {
    Json listed = Json::array();
    // A missing or null "mediaIds" means a message without attachments, not an error.
    if (!mediaIds.is_array()) {
        return listed;
    }
    for (const Json& id : mediaIds) {
        // One unknown id refuses the whole list, so a message is never stored with part of its
        // attachments.
        if (!id.is_string() || !mine["attachments"].contains(id.get<std::string>())) {
            return std::nullopt;
        }
        // Works on a copy, so erasing the content leaves the stored file whole. The message keeps
        // this copy, and its entry for the file therefore remains when the attachment is deleted
        // later.
        Json attachment = mine["attachments"][id.get<std::string>()];
        attachment.erase("content");
        listed.push_back(attachment);
    }
    return listed;
}

// Lists the user's threads, latest change first, in pages counted from 1. The unread filter runs
// before paging, so the totals in the answer count just the threads that passed it.
Answer messagesThreads(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const bool unreadOnly = request.param("unreadOnly") == "true";
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        std::vector<Json> rows;
        for (const auto& [id, thread] : mine["threads"].items()) {
            if (!unreadOnly || thread.value("unreadCount", 0) > 0) {
                rows.push_back(thread);
            }
        }
        // Sorting is needed because the threads are stored in order of creation, while
        // messagesAppend renews "updatedAt" with each message. Threads with equal times may come
        // out in either order.
        std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return a.value("updatedAt", std::int64_t{0}) > b.value("updatedAt", std::int64_t{0});
        });
        return envelopeAnswer(
            messagesPage(rows, messagesIntParam(request, "page", 1), messagesIntParam(request, "size", 20), 1));
    });
}

// Takes an answer that is already complete: the send has run and its state is stored before the
// fault counter is looked at. A client that resends the same requestId after the lost answer
// therefore gets the stored one, and no second message appears.
Answer messagesMaybeDropped(ServiceContext& context, Answer answer) {
    const bool drop = context.state.update("messages_faults", [](Json& faults) {
        // No fault document, or a counter at zero, leaves the answer as it is.
        if (!faults.is_object() || faults.value("dropAnswers", 0) <= 0) {
            return false;
        }
        faults["dropAnswers"] = faults["dropAnswers"].get<int>() - 1;
        return true;
    });
    if (drop) {
        // Zero bytes let through means that not even the status line reaches the client.
        answer.wire.dropAfterBytes = 0;
    }
    return answer;
}

// Serves both ways of sending: without a threadId it opens a conversation, with one it replies.
// The threadId arrives as captured from the path and is decoded here. All checks come before the
// first thread, message or id is made, so a refused send leaves no half-built conversation behind.
Answer messagesSend(const ServiceRequest& request, ServiceContext& context, std::optional<std::string> threadId) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = messagesBody(request);
    if (!body || !(*body)["requestId"].is_string() || !(*body)["bodyMarkdown"].is_string()) {
        return envelopeFailure(400, "参数错误", "MESSAGE_INVALID");
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string requestId = (*body)["requestId"].get<std::string>();
        // Comes before all checks that depend on the state, so a replay gets its first answer even
        // if an attachment was deleted or the thread closed in the meantime. The ids are kept per
        // user, not per thread. Refusals are not recorded, so a refused requestId can be sent
        // again with a corrected body.
        if (mine["sent"].contains(requestId)) {
            return envelopeAnswer(mine["sent"][requestId]);
        }
        // Resolved before a thread is created, because an unknown attachment must not leave an
        // empty thread behind.
        const std::optional<Json> attachments = messagesAttachments(mine, body->value("mediaIds", Json::array()));
        if (!attachments) {
            return envelopeFailure(400, "附件不存在", "MESSAGE_ATTACHMENT_UNKNOWN");
        }
        std::string id;
        if (threadId) {
            id = practice::decodedSegment(*threadId);
            if (!mine["threads"].contains(id)) {
                return envelopeFailure(404, "会话不存在", "MESSAGE_THREAD_NOT_FOUND");
            }
            // A thread without the "canReply" field counts as closed.
            if (!mine["threads"][id].value("canReply", false)) {
                return envelopeFailure(400, "此会话暂不开放回复", "MESSAGE_THREAD_CLOSED");
            }
        } else {
            // The subject is required only for a new conversation; a reply does not need one.
            if (!(*body)["subject"].is_string()) {
                return envelopeFailure(400, "参数错误: subject", "MESSAGE_INVALID");
            }
            id = messagesNextId(mine, "t");
            // The counters start at zero and the thread is stored before its first message, as
            // messagesAppend updates an existing thread.
            mine["threads"][id] = Json{{"threadId", id},
                                       {"subject", (*body)["subject"]},
                                       {"status", "OPEN"},
                                       {"canReply", true},
                                       {"businessType", nullptr},
                                       {"businessId", nullptr},
                                       {"lastSequence", 0},
                                       {"readSequence", 0},
                                       {"unreadCount", 0},
                                       {"updatedAt", messagesNow()}};
        }
        const Json message = messagesAppend(mine, id, "USER", "", (*body)["bodyMarkdown"].get<std::string>(), *attachments);
        // Only a new conversation gets the automatic staff reply and its notification. The order
        // matters: the user's message takes sequence 1 and the staff reply 2, which leaves the
        // thread with one unread message.
        if (!threadId) {
            messagesAppend(mine, id, "STAFF", "Verdane 支持",
                           "你好，我们已收到你的消息，会尽快处理。", Json::array());
            mine["notifications"].push_back(Json{{"notificationId", messagesNextId(mine, "n")},
                                                 {"title", "客服回复了你的消息"},
                                                 {"message", "Verdane 支持回复了你的会话"},
                                                 {"createdAt", messagesNow()},
                                                 {"readAt", nullptr},
                                                 {"targetType", "MESSAGE_THREAD"},
                                                 {"targetId", id}});
        }
        // Names the user's own message, not the staff reply that may follow it. For the first
        // conversation of a new user that is thread t1, message m2, sequence 1.
        const Json answer{{"threadId", id}, {"messageId", message["messageId"]}, {"sequence", message["sequence"]}};
        // Stored in the same update as the message, so that a replay finds the one whenever the
        // other exists.
        mine["sent"][requestId] = answer;
        return envelopeAnswer(answer);
    });
}

// Answers with the stored thread and its counters but without its messages, which messagesList
// serves. Looking at a thread does not mark it as read.
Answer messagesThread(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string id = practice::decodedSegment(request.captures.at(0));
        if (!mine["threads"].contains(id)) {
            return envelopeFailure(404, "会话不存在", "MESSAGE_THREAD_NOT_FOUND");
        }
        return envelopeAnswer(mine["threads"][id]);
    });
}

Answer messagesList(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string id = practice::decodedSegment(request.captures.at(0));
        if (!mine["threads"].contains(id)) {
            return envelopeFailure(404, "会话不存在", "MESSAGE_THREAD_NOT_FOUND");
        }
        std::vector<Json> rows;
        // The messages are in the order they were appended, which is ascending sequence, so no
        // sort is needed. A thread with no list yet gives an empty page.
        for (const Json& message : mine["messages"].value(id, Json::array())) {
            rows.push_back(message);
        }
        return envelopeAnswer(
            messagesPage(rows, messagesIntParam(request, "page", 1), messagesIntParam(request, "size", 50), 1));
    });
}

// Moves the user's read mark in a thread and works out the unread count again. It answers null on
// success.
Answer messagesRead(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const std::optional<Json> body = messagesBody(request);
    if (!body || !(*body)["throughSequence"].is_number_integer()) {
        return envelopeFailure(400, "参数错误", "MESSAGE_INVALID");
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string id = practice::decodedSegment(request.captures.at(0));
        if (!mine["threads"].contains(id)) {
            return envelopeFailure(404, "会话不存在", "MESSAGE_THREAD_NOT_FOUND");
        }
        Json& thread = mine["threads"][id];
        // Keeps the mark between its old place and the last message. With lastSequence 5 and
        // readSequence 3, a request for 9 gives 5 and 0 unread, while a request for 1 leaves 3 and
        // 2 unread. A late or repeated request thus never turns read messages back into unread
        // ones.
        const std::int64_t through =
            std::min((*body)["throughSequence"].get<std::int64_t>(), thread.value("lastSequence", std::int64_t{0}));
        thread["readSequence"] = std::max(through, thread.value("readSequence", std::int64_t{0}));
        thread["unreadCount"] = thread["lastSequence"].get<std::int64_t>() - thread["readSequence"].get<std::int64_t>();
        return envelopeAnswer(nullptr);
    });
}

// Adds up the sizes afresh on each call, so no running total has to be kept in step with uploads
// and deletions.
std::int64_t messagesUsedBytes(const Json& mine) {
    std::int64_t used = 0;
    for (const auto& [id, attachment] : mine["attachments"].items()) {
        used += attachment.value("byteSize", std::int64_t{0});
    }
    return used;
}

Answer messagesUpload(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const RequestPart* file = nullptr;
    // Parts with other names are passed over; if several are called "file", the last one counts.
    for (const RequestPart& part : request.parts) {
        if (part.name == "file") {
            file = &part;
        }
    }
    if (file == nullptr || file->content.empty()) {
        return envelopeFailure(400, "缺少文件", "MESSAGE_ATTACHMENT_INVALID");
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const auto size = static_cast<std::int64_t>(file->content.size());
        // A file that fills the quota exactly is still accepted. The check comes before an id is
        // taken or anything is stored.
        if (messagesUsedBytes(mine) + size > kAttachmentQuotaBytes) {
            return envelopeFailure(400, "附件空间不足", "MESSAGE_ATTACHMENT_QUOTA");
        }
        const std::string lower = [&] {
            std::string name = file->filename;
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            return name;
        }();
        // Type and MIME type follow from the ending of the file name, in any case, and not from
        // the content. "Photo.PNG" becomes an IMAGE with image/png, "scan.jpeg" an IMAGE with
        // image/jpeg, and "notes.pdf" a FILE with application/octet-stream.
        const bool png = lower.ends_with(".png");
        const bool image = png || lower.ends_with(".jpg") || lower.ends_with(".jpeg");
        const std::string id = messagesNextId(mine, "media-");
        Json attachment{{"mediaId", id},
                        {"type", image ? "IMAGE" : "FILE"},
                        {"filename", file->filename},
                        {"byteSize", size},
                        {"mimeType", png ? "image/png" : image ? "image/jpeg" : "application/octet-stream"}};
        // The content goes only into this second object, so the answer describes the file without
        // sending it back. It is kept as a binary value because messagesAttachment reads it with
        // get_binary.
        Json stored = attachment;
        stored["content"] = Json::binary(std::vector<std::uint8_t>(file->content.begin(), file->content.end()));
        mine["attachments"][id] = stored;
        return envelopeAnswer(attachment);
    });
}

Answer messagesUsage(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        return envelopeAnswer(Json{{"usedBytes", messagesUsedBytes(mine)},
                                   {"remainingBytes", kAttachmentQuotaBytes - messagesUsedBytes(mine)}});
    });
}

// Handles both download and deletion; the request method decides which. Either way an unknown id
// answers 404, so deleting the same attachment twice fails the second time.
Answer messagesAttachment(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string id = practice::decodedSegment(request.captures.at(0));
        if (!mine["attachments"].contains(id)) {
            return envelopeFailure(404, "附件不存在", "MESSAGE_ATTACHMENT_NOT_FOUND");
        }
        const Json& attachment = mine["attachments"][id];
        if (request.method == "DELETE") {
            // The reference taken above is not used past this point, as the erase ends its
            // validity. Messages that list the file keep their own description of it.
            mine["attachments"].erase(id);
            return envelopeAnswer(nullptr);
        }
        // A download is the bare file under its stored MIME type, not wrapped in the JSON envelope
        // like the other answers.
        Answer answer;
        answer.contentType = attachment["mimeType"].get<std::string>();
        const auto& bytes = attachment["content"].get_binary();
        answer.body.assign(bytes.begin(), bytes.end());
        return answer;
    });
}

// Lists notifications newest first. Pages count from 0 here, unlike those of threads and messages,
// which is why both the default page and the last argument of messagesPage are 0.
Answer notificationsList(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const bool unreadOnly = request.param("unreadOnly") == "true";
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        std::vector<Json> rows;
        for (const Json& notification : mine["notifications"]) {
            if (!unreadOnly || notification["readAt"].is_null()) {
                rows.push_back(notification);
            }
        }
        std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return a.value("createdAt", std::int64_t{0}) > b.value("createdAt", std::int64_t{0});
        });
        return envelopeAnswer(
            messagesPage(rows, messagesIntParam(request, "page", 0), messagesIntParam(request, "size", 20), 0));
    });
}

// A new user gets a count of 1 here, because messagesOf creates the entry with its unread notice.
Answer notificationsUnread(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        std::int64_t count = 0;
        for (const Json& notification : mine["notifications"]) {
            count += notification["readAt"].is_null() ? 1 : 0;
        }
        return envelopeAnswer(Json{{"count", count}});
    });
}

// Shared by the GET route, which returns the notification, and the POST route, which marks it as
// read and answers null.
Answer notificationsOne(const ServiceRequest& request, ServiceContext& context) {
    const auto user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    const bool marking = request.method == "POST";
    return context.state.update("messages", [&](Json& document) {
        Json& mine = messagesOf(document, *user);
        const std::string id = practice::decodedSegment(request.captures.at(0));
        for (Json& notification : mine["notifications"]) {
            if (notification["notificationId"] == id) {
                // Only the first marking sets the time; a repeat succeeds and keeps the earlier
                // "readAt".
                if (marking && notification["readAt"].is_null()) {
                    notification["readAt"] = messagesNow();
                }
                return envelopeAnswer(marking ? Json() : notification);
            }
        }
        return envelopeFailure(404, "通知不存在", "NOTIFICATION_NOT_FOUND");
    });
}

// The fixed paths "attachments/usage" and "notifications/unread-count" also fit the patterns for a
// single id, and they are listed ahead of them.
const EndpointRegistration messageEndpoints{
    {"GET", "/api/messages/threads", messagesThreads},
    {"POST", "/api/messages/threads",
     [](const ServiceRequest& request, ServiceContext& context) {
         // The send is an argument of the call, so it has finished by the time the fault is
         // considered.
         return messagesMaybeDropped(context, messagesSend(request, context, std::nullopt));
     }},
    {"GET", "/api/messages/threads/([^/]+)", messagesThread},
    {"GET", "/api/messages/threads/([^/]+)/messages", messagesList},
    {"POST", "/api/messages/threads/([^/]+)/messages",
     [](const ServiceRequest& request, ServiceContext& context) {
         return messagesMaybeDropped(context, messagesSend(request, context, request.captures.at(0)));
     }},
    {"POST", "/api/messages/threads/([^/]+)/read", messagesRead},
    {"POST", "/api/messages/attachments", messagesUpload},
    {"GET", "/api/messages/attachments/usage", messagesUsage},
    {"GET", "/api/messages/attachments/([^/]+)", messagesAttachment},
    {"DELETE", "/api/messages/attachments/([^/]+)", messagesAttachment},
    {"GET", "/api/notifications", notificationsList},
    {"GET", "/api/notifications/unread-count", notificationsUnread},
    {"GET", "/api/notifications/([^/]+)", notificationsOne},
    {"POST", "/api/notifications/([^/]+)/read", notificationsOne},
};

}  // namespace
}  // namespace verdane::test_service
