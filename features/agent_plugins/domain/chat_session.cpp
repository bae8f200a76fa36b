/*
 * Converts chat sessions and their messages to JSON and back. A session reads its messages through
 * the message reader, so one bad message fails the whole session. Times are kept as ISO text with
 * milliseconds in both directions.
 */
#include "features/agent_plugins/domain/chat_session.h"

#include "core/error/platform_errors.h"

namespace verdane {
namespace {

[[noreturn]] void badSession(const char* key) {
    throw FormatException(QStringLiteral("Invalid chat session: ") + QString::fromLatin1(key));
}

// The result refers into the given object and is valid only as long as that object is. The
// presence check must come first, because indexing a constant JSON object with a missing key is
// undefined.
const Json& sessionField(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) {
        badSession(key);
    }
    return object[key];
}

QString sessionText(const Json& object, const char* key) {
    const Json& value = sessionField(object, key);
    if (!value.is_string()) {
        badSession(key);
    }
    return QString::fromStdString(value.get<std::string>());
}

// Text that is no ISO date fails like a value of the wrong type, so a time returned from here is
// valid.
QDateTime sessionTime(const Json& value, const char* key) {
    if (!value.is_string()) {
        badSession(key);
    }
    const QDateTime time = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
    if (!time.isValid()) {
        badSession(key);
    }
    return time;
}

std::string sessionTimeText(const QDateTime& time) { return time.toString(Qt::ISODateWithMs).toStdString(); }

}  // namespace

// A message without a time is written with an explicit null, which the reader takes back as no
// time.
Json ChatMessage::toJson() const {
    return Json{{"role", role.toStdString()},
                {"content", content.toStdString()},
                {"timestamp", timestamp ? Json(sessionTimeText(*timestamp)) : Json()}};
}

// Role and content are required. The two text reads also establish that the value is an object
// before the timestamp is looked up.
ChatMessage ChatMessage::fromJson(const Json& value) {
    ChatMessage message{sessionText(value, "role"), sessionText(value, "content"), std::nullopt};
    if (value.contains("timestamp") && !value["timestamp"].is_null()) {
        message.timestamp = sessionTime(value["timestamp"], "timestamp");
    }
    return message;
}

Json ChatSession::toJson() const {
    Json list = Json::array();
    for (const ChatMessage& message : messages) {
        list.push_back(message.toJson());
    }
    return Json{{"id", id.toStdString()},
                {"title", title.toStdString()},
                {"messages", std::move(list)},
                {"createdAt", sessionTimeText(createdAt)},
                {"questionCount", questionCount}};
}

ChatSession ChatSession::fromJson(const Json& value) {
    ChatSession session;
    session.id = sessionText(value, "id");
    session.title = sessionText(value, "title");
    const Json& messages = sessionField(value, "messages");
    if (!messages.is_array()) {
        badSession("messages");
    }
    qint64 questions = 0;
    for (const Json& element : messages) {
        session.messages.append(ChatMessage::fromJson(element));
        questions += session.messages.back().role == QLatin1String("user") ? 1 : 0;
    }
    session.createdAt = sessionTime(sessionField(value, "createdAt"), "createdAt");
    qint64 stored = 0;
    // The stored count may be absent or null and then counts as 0; a value that is no integer
    // fails the read.
    if (value.contains("questionCount") && !value["questionCount"].is_null()) {
        if (!value["questionCount"].is_number_integer()) {
            badSession("questionCount");
        }
        stored = value["questionCount"].get<qint64>();
    }
    // The larger count wins: a stored 2 with three user messages gives 3, while a stored 5 with
    // the same three stays 5.
    session.questionCount = std::max(stored, questions);
    return session;
}

}  // namespace verdane
