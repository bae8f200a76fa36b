/*
 * Turns the bytes of an agent's event stream into text pieces and its error texts into exceptions.
 * next() pulls a chunk only while no piece is queued, splits it into lines and passes them to
 * line(), which hands data values to payload(). payload() returns nothing: it queues a piece, sets
 * ended_ or stores failure_, and next() acts on these three. Queued pieces go out before a stored
 * failure or the end mark is reported.
 */
#include "features/agent_plugins/infrastructure/agent_sse_decoder.h"

#include "core/json/json.h"
#include "core/json/json_text.h"

#include <QRegularExpression>

namespace verdane {
namespace {

// The first of "message", "error" and "content" that is not null, as text.
std::optional<QString> firstMessage(const Json& object) {
    for (const char* key : {"message", "error", "content"}) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) {
            return json::textForm(*it);
        }
    }
    return std::nullopt;
}

}  // namespace

// Passes repeat because removing one prefix can uncover another that stands earlier in the list:
// "请求失败: Exception: X" loses "请求失败: " in the first pass and "Exception: " in the second; the third
// finds nothing and ends the loop.
QString agentErrorMessage(const QString& error) {
    static const QStringList prefixes{QStringLiteral("Exception: "), QStringLiteral("AppException: "),
                                      QStringLiteral("获取助手回复失败: "), QStringLiteral("请求失败: ")};
    QString text = error;
    bool removed = true;
    while (removed) {
        removed = false;
        for (const QString& prefix : prefixes) {
            if (text.startsWith(prefix)) {
                text.remove(0, prefix.size());
                removed = true;
            }
        }
    }
    return text.trimmed();
}

bool isDailySummaryNoActionsMessage(const QString& message) {
    // The English phrases are matched in lower case, and a day word must occur beside a phrase:
    // "No actions today" matches, "No action found" does not.
    const QString text = agentErrorMessage(message).toLower();
    const auto any = [&text](std::initializer_list<const char*> parts) {
        return std::any_of(parts.begin(), parts.end(), [&text](const char* p) { return text.contains(QString::fromUtf8(p)); });
    };
    if ((text.contains(QStringLiteral("今天")) || text.contains(QStringLiteral("今日"))) &&
        any({"没有记录任何行为", "没有任何行为记录", "尚未记录任何行为", "无行为记录"})) {
        return true;
    }
    return text.contains(QStringLiteral("today")) &&
           any({"no action", "haven't recorded any action", "have not recorded any action"});
}

QString agentErrorMessageFromResponseBody(const QString& body) {
    QString text = body.trimmed();
    if (text.isEmpty()) {
        return QStringLiteral("智能体请求失败");
    }
    // The list of lines is made once, so replacing text inside the loop does not disturb it. The
    // last non-empty value wins: "event: error" followed by data: {"message":"X"} ends as X.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (line.startsWith(QLatin1String("data:"))) {
            const QString data = line.mid(5).trimmed();
            if (!data.isEmpty()) {
                text = data;
            }
        }
    }
    const std::optional<Json> parsed = json::parse(text);
    if (parsed && parsed->is_object()) {
        return firstMessage(*parsed).value_or(text);
    }
    if (parsed && parsed->is_string()) {
        const QString inner = QString::fromStdString(parsed->get<std::string>()).trimmed();
        return inner.isEmpty() ? text : inner;
    }
    return text;
}

// Returns the exception instead of throwing it, so payload() can hold it back until the pieces
// ahead of it are handed out.
std::exception_ptr agentStreamException(const QString& message, const std::optional<QString>& code) {
    QString text = message.trimmed();
    if (text.isEmpty()) {
        text = QStringLiteral("智能体请求失败");
    }
    if (code == QStringLiteral("NO_ACTIONS_TODAY") || isDailySummaryNoActionsMessage(text)) {
        return std::make_exception_ptr(DailySummaryUnavailableException(text));
    }
    return std::make_exception_ptr(BusinessException(text));
}

// The body must not be null: it is dereferenced here. body_ is declared before reader_, so it is
// already set when the reader is built from it.
AgentSseDecoder::AgentSseDecoder(std::shared_ptr<ByteStream> body, bool noActionsInText)
    : body_(std::move(body)), reader_(std::make_unique<ByteStreamReader>(*body_)), noActionsInText_(noActionsInText) {}

AgentSseDecoder::~AgentSseDecoder() { cancel(); }

void AgentSseDecoder::cancel() {
    ended_ = true;
    if (body_) {
        body_->cancel();
    }
}

QCoro::Task<std::optional<QString>> AgentSseDecoder::next() {
    while (pieces_.empty() && !failure_) {
        if (ended_) {
            co_return std::nullopt;
        }
        auto reading = reader_->next();
        std::optional<QByteArray> chunk;
        try {
            chunk = co_await std::move(reading);
        } catch (...) {
            cancel();
            throw;
        }
        // Bytes that stop without an end mark count as a broken connection, not as the end, so a
        // cut text is not taken for a whole one.
        if (!chunk) {
            cancel();
            throw NetworkException(QStringLiteral("智能体连接意外中断"));
        }
        if (!lines_.feed(*chunk)) {
            cancel();
            throw FormatException(QStringLiteral("Invalid UTF-8 in the agent stream"));
        }
        // Lines behind an end mark or a failure in the same chunk are not parsed.
        while (!ended_ && !failure_) {
            const std::optional<EventStreamLine> read = lines_.next();
            if (!read) {
                break;
            }
            line(*read);
        }
        if (lines_.overLimit()) {
            cancel();
            throw NetworkException(QStringLiteral("智能体连接中断，请检查网络后重试"));
        }
    }
    if (!pieces_.empty()) {
        QString piece = std::move(pieces_.front());
        pieces_.pop_front();
        co_return piece;
    }
    cancel();
    std::rethrow_exception(failure_);
}

void AgentSseDecoder::line(const EventStreamLine& line) {
    const auto value = [&line] { return QString::fromUtf8(line.value.data(), qsizetype(line.value.size())).trimmed(); };
    if (line.kind == EventStreamLine::Kind::eventEnd) {
        // The name holds for the data lines up to the event's end; without the reset the next
        // unnamed event would inherit "error" or "thinking".
        eventName_.reset();
    } else if (line.name == "event") {
        eventName_ = value();
    } else if (line.name == "data") {
        payload(value());
    }
}

void AgentSseDecoder::payload(const QString& text) {
    const bool errorEvent = eventName_ == QStringLiteral("error");
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object()) {
        // Text that is not JSON is the piece itself, and a JSON null becomes empty and is dropped,
        // except in an error event, which fails even without text.
        const QString piece = !parsed ? text : (parsed->is_null() ? QString() : json::textForm(*parsed).trimmed());
        if (piece == QLatin1String("[DONE]")) {
            ended_ = true;
        } else if ((noActionsInText_ && isDailySummaryNoActionsMessage(piece)) || errorEvent) {
            failure_ = agentStreamException(piece);
        } else if (!piece.isEmpty()) {
            pieces_.push_back(piece);
        }
        return;
    }
    const Json& object = *parsed;
    // A missing key reads as a null value, so the checks below need no separate test for presence.
    const auto at = [&object](const char* key) -> const Json& {
        static const Json none;
        const auto it = object.find(key);
        return it == object.end() ? none : *it;
    };
    if (eventName_ == QStringLiteral("thinking") || at("type") == "thinking") {
        return;
    }
    if (at("done") == true) {
        ended_ = true;
        return;
    }
    const QString message = at("message").is_null() ? QString() : json::textForm(at("message"));
    // Tested whatever noActionsInText_ says; that flag governs only payloads that are not objects.
    if (isDailySummaryNoActionsMessage(message)) {
        failure_ = agentStreamException(message);
        return;
    }
    const Json& code = at("code");
    // Only a numeric code can fail the stream by itself: 500 does, 200 does not. A text code
    // merely helps to choose the exception type.
    const bool failedCode = code.is_number() && code.get<double>() != 200;
    if (errorEvent || object.contains("error") || failedCode) {
        failure_ = agentStreamException(firstMessage(object).value_or(QStringLiteral("智能体请求失败")),
                                        code.is_null() ? std::nullopt : std::optional(json::textForm(code)));
        return;
    }
    if (!at("content").is_null()) {
        // Not trimmed here, since spaces at the edges of a piece separate words once the pieces
        // are joined.
        const QString content = json::textForm(at("content"));
        if (!content.isEmpty()) {
            pieces_.push_back(content);
        }
    }
}

}  // namespace verdane
