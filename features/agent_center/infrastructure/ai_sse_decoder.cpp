/*
 * Turns the chunks of a server-sent event answer into checked AiStreamEvent values, handed out one
 * per call of next(). A chunk is decoded to text, split() cuts it into lines, line() collects the
 * event name and data, and a blank line makes endEvent() parse the JSON and emitEvent() queue the
 * result in ready_. Half a line or half an event stays in the members until the next chunk. The
 * stream must open with one meta event, whose ids the closing done event has to repeat. Calls of
 * next() share this state, so they must not overlap, and the decoder must outlive a suspended one.
 */
#include "features/agent_center/infrastructure/ai_sse_decoder.h"

#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "features/agent_center/infrastructure/ai_stream_failure.h"

#include <QCoroTimer>

namespace verdane {
namespace {

[[noreturn]] void networkFailure(const char* message) { throw NetworkException(QString::fromUtf8(message)); }

// A missing key reads as JSON null, so callers treat absent and null alike. The reference points
// into the object or to the static null; it must not outlive the object.
const Json& member(const Json& object, const char* key) {
    static const Json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

std::optional<QString> textOf(const Json& value) {
    return value.is_null() ? std::nullopt : std::optional(json::textForm(value));
}

// The bytes a UTF-16 unit stands for in UTF-8 (a surrogate pair is four).
qsizetype utf8Length(QChar unit) {
    // For example U+00E9 counts 2 and U+4E2D counts 3, while each half of a surrogate pair counts
    // 2, which gives 4 for the pair even when a chunk boundary separates the halves.
    const char16_t code = unit.unicode();
    return code < 0x80 ? 1 : (code < 0x800 || unit.isSurrogate()) ? 2 : 3;
}

// Only an explicit false, a zero, or a string other than "true" in any letter case means inactive:
// "TRUE" is active, "1" as a string is not, and a missing field counts as active.
bool thinkingActive(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>()).toLower() == QLatin1String("true");
    }
    if (value.is_number()) {
        return value.get<double>() != 0;
    }
    return true;
}

}  // namespace

// The reader is built on *body_, so the body must not be null and body_ has to be declared before
// reader_ in the class.
AiSseDecoder::AiSseDecoder(std::shared_ptr<ByteStream> body, std::shared_ptr<DiagnosticStore> diagnostics,
                           QString route)
    : body_(std::move(body)),
      reader_(std::make_unique<ByteStreamReader>(*body_)),
      diagnostics_(std::move(diagnostics)),
      route_(std::move(route)) {}

AiSseDecoder::~AiSseDecoder() { cancel(); }

// Can run more than once, for instance after done and again from the destructor, so the body's
// cancel has to tolerate repeats. Events already queued in ready_ stay available.
void AiSseDecoder::cancel() {
    finished_ = true;
    if (body_) {
        body_->cancel();
    }
}

QCoro::Task<std::optional<AiStreamEvent>> AiSseDecoder::next() {
    try {
        // Buffered chunks and events are handed out without waiting: after a
        // slice of such work the event loop gets a turn, so that a long answer
        // never holds the UI thread.
        if (!sinceTurn_.isValid()) {
            sinceTurn_.start();
        } else if (sinceTurn_.elapsed() >= kAiSseTurnMs) {
            auto turning = QCoro::sleepFor(std::chrono::milliseconds(0));
            co_await std::move(turning);
            sinceTurn_.restart();
        }
        while (ready_.empty()) {
            // Tested before finished_, so a stored parse failure is thrown again by later calls
            // too, although the first throw has cancelled the decoder.
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            if (finished_) {
                co_return std::nullopt;
            }
            auto reading = reader_->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            // After a done event finished_ ends the loop above, so a body that runs out here has
            // stopped before its completion receipt and counts as an interrupted connection.
            if (!chunk) {
                networkFailure("智能体连接意外中断");
            }
            const QString text = utf8_.decode(*chunk);
            if (utf8_.hasError()) {
                networkFailure("智能体连接中断，请检查网络后重试");
            }
            try {
                split(text);
            } catch (...) {
                // The events before the failure are handed out first.
                failure_ = std::current_exception();
            }
        }
    } catch (...) {
        cancel();
        throw;
    }
    AiStreamEvent event = std::move(ready_.front());
    ready_.pop_front();
    // done is the last event a caller gets: the queue is emptied and the body cancelled, so the
    // next call returns nothing.
    if (event.type == QLatin1String("done")) {
        ready_.clear();
        cancel();
    }
    co_return event;
}

void AiSseDecoder::split(const QString& text) {
    const QChar* at = text.constData();
    const QChar* const end = at + text.size();
    while (at < end && !finished_ && !failure_) {
        // A CR ends a line at once, and an LF right after it belongs to the same break. The flag
        // survives the chunk, so "\r" at the end of one and "\n" at the start of the next do not
        // produce a false blank line, which would end the event early.
        if (afterCr_) {
            afterCr_ = false;
            if (*at == u'\n') {
                ++at;
                continue;
            }
        }
        const QChar* stop = at;
        qsizetype bytes = 0;
        while (stop < end && *stop != u'\r' && *stop != u'\n') {
            bytes += utf8Length(*stop);
            ++stop;
        }
        pending_.append(at, stop - at);
        // Counted before the line is complete, so a line that never ends is refused once it passes
        // the limit instead of growing pending_ further.
        pendingBytes_ += bytes;
        if (pendingBytes_ > kAiSseLimit) {
            networkFailure("智能体连接中断，请检查网络后重试");
        }
        if (stop == end) {
            return;
        }
        afterCr_ = *stop == u'\r';
        at = stop + 1;
        const qsizetype lineBytes = std::exchange(pendingBytes_, 0);
        line(std::exchange(pending_, {}), lineBytes);
    }
}

void AiSseDecoder::line(const QString& text, qsizetype bytes) {
    if (text.isEmpty()) {
        endEvent();
        return;
    }
    if (text.startsWith(QLatin1String("event:"))) {
        eventName_ = text.mid(6).trimmed();
        return;
    }
    if (text.startsWith(QLatin1String("data:"))) {
        QString data = text.mid(5);
        if (data.startsWith(u' ')) {
            data.remove(0, 1);
        }
        // The field name and its space are one byte a character.
        dataSize_ += bytes - (text.size() - data.size()) + 1;
        if (dataSize_ > kAiSseLimit) {
            networkFailure("智能体连接中断，请检查网络后重试");
        }
        data_.append(std::move(data));
    }
}

void AiSseDecoder::endEvent() {
    // The name is taken even when no data follows, so it cannot carry over to the next event.
    const std::optional<QString> name = std::exchange(eventName_, std::nullopt);
    if (data_.isEmpty()) {
        return;
    }
    const QString text = data_.join(u'\n');
    data_.clear();
    dataSize_ = 0;
    const std::optional<Json> parsed = json::parse(text);
    if (!parsed) {
        networkFailure("智能体响应格式无效，请查询原请求结果");
    }
    if (!parsed->is_object()) {
        networkFailure("智能体响应格式无效");
    }
    const Json& object = *parsed;
    // An event line wins over the "type" field. An empty "event:" line still counts as a name, so
    // it is refused below rather than replaced by the field.
    const QString type = name ? *name : textOf(member(object, "type")).value_or(QString());
    if (type != QLatin1String("meta") && type != QLatin1String("thinking") && type != QLatin1String("message") &&
        type != QLatin1String("done") && type != QLatin1String("error")) {
        networkFailure("智能体响应类型已变化，原请求已保留");
    }
    emitEvent(object, type);
}

void AiSseDecoder::emitEvent(const Json& object, const QString& type) {
    // Handled before the identity check, so the service can report an error without having sent
    // meta first.
    if (type == QLatin1String("error")) {
        throw aiStreamFailure(object, route_, 200, diagnostics_);
    }
    if (type == QLatin1String("meta")) {
        for (const char* key : {"invocationId", "requestId", "conversationId", "agentCode"}) {
            if (!member(object, key).is_string()) {
                networkFailure("智能体响应身份无效");
            }
        }
        if (metaSeen_) {
            networkFailure("智能体响应身份无效");
        }
        metaSeen_ = true;
        invocationId_ = textOf(member(object, "invocationId"));
        conversationId_ = textOf(member(object, "conversationId"));
    } else if (!metaSeen_) {
        networkFailure("智能体响应缺少请求身份");
    }
    if (type == QLatin1String("message") && !member(object, "content").is_string()) {
        networkFailure("智能体回答格式无效");
    }
    if (type == QLatin1String("done")) {
        const bool confirmed = member(object, "done") == true &&
                               textOf(member(object, "invocationId")) == invocationId_ &&
                               member(object, "invocationId").is_string() &&
                               textOf(member(object, "conversationId")) == conversationId_;
        if (!confirmed) {
            networkFailure("完成回执与原请求不一致，请查询原请求结果");
        }
        for (const char* key : {"promptTokens", "completionTokens"}) {
            const Json& tokens = member(object, key);
            if (!tokens.is_null() && !tokens.is_number_integer()) {
                networkFailure("智能体连接中断，请检查网络后重试");
            }
        }
        ready_.push_back(AiStreamEvent{.type = type,
                                       .invocationId = textOf(member(object, "invocationId")),
                                       .conversationId = textOf(member(object, "conversationId"))});
        // Makes split() drop whatever follows in the chunk; the queued events before done are
        // still handed out in order.
        finished_ = true;
        return;
    }
    const Json& release = member(object, "releaseId");
    if (!release.is_null() && !release.is_number_integer()) {
        networkFailure("智能体连接中断，请检查网络后重试");
    }
    AiStreamEvent event{.type = type,
                        .content = type == QLatin1String("thinking") ? std::nullopt : textOf(member(object, "content")),
                        .invocationId = textOf(member(object, "invocationId")),
                        .requestId = textOf(member(object, "requestId")),
                        .conversationId = textOf(member(object, "conversationId"))};
    if (type == QLatin1String("thinking")) {
        event.active = thinkingActive(member(object, "active"));
    }
    ready_.push_back(std::move(event));
}

}  // namespace verdane
