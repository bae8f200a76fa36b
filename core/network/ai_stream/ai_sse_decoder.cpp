/*
 * Turns the bytes of a streamed answer into checked events. fill() feeds chunks of the body to
 * events_, readEvents() takes out the complete ones, handle() reads the JSON and settles the type,
 * and emitEvent() checks the event and queues it in ready_ for next() and nextBatch(). One meta
 * event must come before any other that is queued; its ids are kept, and the closing done event
 * has to repeat them. A failure in the middle of a chunk waits in failure_ until the events before
 * it are handed out, while finished_ stops further reading.
 */
#include "core/network/ai_stream/ai_sse_decoder.h"

#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "core/network/ai_stream/ai_event_json.h"
#include "core/network/ai_stream/ai_stream_failure.h"

#include <QCoroTimer>

#include <algorithm>
#include <cstdint>

namespace verdane {
namespace {

[[noreturn]] void networkFailure(const char* message) { throw NetworkException(QString::fromUtf8(message)); }

}  // namespace

// A type the stream knows, and its shared text.
struct AiSseDecoder::EventType {
    // The checks branch on the kind, and the text goes into the event. QStringLiteral keeps its
    // chars in static data, so copying the text for each event allocates nothing.
    enum Kind { message, thinking, meta, done, error } kind;
    QString text;
};

namespace {

// The type the stream knows by that name; nullopt for any other.
std::optional<AiSseDecoder::EventType> knownType(std::string_view type) {
    using Type = AiSseDecoder::EventType;
    // Names must match exactly, case included; for "Done" the result is nullopt and handle() ends
    // the stream.
    if (type == "message") {
        return Type{Type::message, QStringLiteral("message")};
    }
    if (type == "thinking") {
        return Type{Type::thinking, QStringLiteral("thinking")};
    }
    if (type == "meta") {
        return Type{Type::meta, QStringLiteral("meta")};
    }
    if (type == "done") {
        return Type{Type::done, QStringLiteral("done")};
    }
    if (type == "error") {
        return Type{Type::error, QStringLiteral("error")};
    }
    return std::nullopt;
}

}  // namespace

// One member of an event's object, as the small reader found it or as the
// general parser made it; a missing one reads as null.
class AiSseDecoder::EventValue {
public:
    // Takes the member's value. A text is a view of the event's data (or of
    // the parsed object) while the event is read; only an escaped one is
    // copied, into storage kept from event to event.
    void assign(const FlatJsonValue& flat) {
        // Each branch below sets only the fields of its own kind, so what an earlier event or a
        // repeated key left must go first.
        clear();
        switch (flat.kind) {
            case FlatJsonValue::Kind::text:
                kind_ = Kind::text;
                if (flat.copied) {
                    // An escaped text lies in the reader's buffer and is gone after the callback,
                    // so it is copied. text_ then points into this object's own string, so the
                    // object must stay in place while the text is used.
                    unescaped_.assign(flat.text);
                    text_ = unescaped_;
                } else {
                    text_ = flat.text;
                }
                break;
            case FlatJsonValue::Kind::integer:
                kind_ = Kind::integer;
                magnitude_ = flat.magnitude;
                // A -0 loses its sign here, so its text form is "0".
                negative_ = flat.negative && flat.magnitude != 0;
                break;
            case FlatJsonValue::Kind::flag:
                kind_ = Kind::flag;
                flag_ = flat.flag;
                break;
            case FlatJsonValue::Kind::null:
                break;
        }
    }
    void assign(const Json& value) {
        clear();
        if (value.is_string()) {
            kind_ = Kind::text;
            // A view into the parsed object, which must therefore outlive the use of this value.
            text_ = value.get_ref<const std::string&>();
        } else if (value.is_boolean()) {
            kind_ = Kind::flag;
            flag_ = value.get<bool>();
        } else if (value.is_number_unsigned()) {
            kind_ = Kind::integer;
            magnitude_ = value.get<std::uint64_t>();
        } else if (value.is_number_integer()) {
            const std::int64_t number = value.get<std::int64_t>();
            kind_ = Kind::integer;
            negative_ = number < 0;
            // Adding one before negating keeps the lowest 64-bit value from overflowing: -5 gives
            // -(-4) = 4, then 5.
            magnitude_ = negative_ ? std::uint64_t(-(number + 1)) + 1 : std::uint64_t(number);
        } else if (!value.is_null()) {
            kind_ = Kind::other;
            other_ = &value;
        }
    }

    // Null again, as a missing member reads.
    void clear() {
        // unescaped_ is left as it is: nothing views it any more, and its storage can serve the
        // next escaped text.
        kind_ = Kind::null;
        text_ = {};
        negative_ = false;
        flag_ = false;
        magnitude_ = 0;
        other_ = nullptr;
    }

    bool isNull() const { return kind_ == Kind::null; }
    bool isString() const { return kind_ == Kind::text; }
    bool isInteger() const { return kind_ == Kind::integer; }
    // Holds for the JSON flag alone; the text "true" or the number 1 does not count.
    bool isTrue() const { return kind_ == Kind::flag && flag_; }
    std::string_view text() const { return text_; }

    // The text form (json::textForm); nullopt for null.
    std::optional<QString> textForm() const {
        switch (kind_) {
            case Kind::null:
                return std::nullopt;
            case Kind::text:
                return QString::fromUtf8(text_.data(), qsizetype(text_.size()));
            case Kind::integer:
                // The magnitude is unsigned, so the sign is put in front; this covers numbers up
                // to the largest unsigned 64-bit value.
                return (negative_ ? QStringLiteral("-") : QString()) + QString::number(magnitude_);
            case Kind::flag:
                return flag_ ? QStringLiteral("true") : QStringLiteral("false");
            case Kind::other:
                break;
        }
        // Reached only for kind other, for which assign has set the pointer.
        return json::textForm(*other_);
    }

    // Whether a "thinking" event says thinking goes on: a flag as it is, a
    // text when it reads "true" in any case, a number unless zero, else yes.
    bool thinkingActive() const {
        switch (kind_) {
            case Kind::flag:
                return flag_;
            case Kind::text:
                return QString::fromUtf8(text_.data(), qsizetype(text_.size())).toLower() == QLatin1String("true");
            case Kind::integer:
                return magnitude_ != 0;
            case Kind::other:
                // An object or an array counts as yes, and so does a real other than zero.
                return !other_->is_number() || other_->get<double>() != 0;
            case Kind::null:
                break;
        }
        return true;
    }

    // The object's own "type" as text ("" when it has none).
    std::string typeText() const {
        if (kind_ == Kind::text) {
            return std::string(text_);
        }
        // A number as type becomes its text, 5 giving "5", which then fails as an unknown type.
        // textForm() has a value here because null is ruled out first.
        return isNull() ? std::string() : textForm()->toStdString();
    }

private:
    enum class Kind { null, text, integer, flag, other };
    Kind kind_ = Kind::null;
    std::string_view text_;
    std::string unescaped_;
    std::uint64_t magnitude_ = 0;
    bool negative_ = false;
    bool flag_ = false;
    // A value of any other kind (a real, an object, an array) in the parsed object.
    const Json* other_ = nullptr;
};

// The members an event is verified by; one set serves every event in turn.
struct AiSseDecoder::EventMembers {
    // Every member null, as before an event's first.
    void clear() {
        // The list must name every field of this struct; one left out would carry its value over
        // into the next event.
        for (EventValue* value : {&type, &content, &invocationId, &requestId, &conversationId, &agentCode, &active,
                                  &done, &releaseId, &promptTokens, &completionTokens}) {
            value->clear();
        }
    }
    // Keeps `value` when `key` names a member the event is verified by.
    template <typename Value>
    void take(std::string_view key, const Value& value) {
        // Maps a key to its field, and the type of `value` picks the assign overload. Other keys
        // are dropped, and a repeated key takes the last value. A new member needs a row here, a
        // field and a place in clear().
        static constexpr std::pair<std::string_view, EventValue EventMembers::*> kNames[] = {
            {"type", &EventMembers::type},
            {"content", &EventMembers::content},
            {"invocationId", &EventMembers::invocationId},
            {"requestId", &EventMembers::requestId},
            {"conversationId", &EventMembers::conversationId},
            {"agentCode", &EventMembers::agentCode},
            {"active", &EventMembers::active},
            {"done", &EventMembers::done},
            {"releaseId", &EventMembers::releaseId},
            {"promptTokens", &EventMembers::promptTokens},
            {"completionTokens", &EventMembers::completionTokens},
        };
        for (const auto& [name, field] : kNames) {
            if (key == name) {
                (this->*field).assign(value);
                return;
            }
        }
    }
    EventValue type;
    EventValue content;
    EventValue invocationId;
    EventValue requestId;
    EventValue conversationId;
    EventValue agentCode;
    EventValue active;
    EventValue done;
    EventValue releaseId;
    EventValue promptTokens;
    EventValue completionTokens;
};

AiSseDecoder::AiSseDecoder(std::shared_ptr<ByteStream> body, std::shared_ptr<DiagnosticStore> diagnostics,
                           QString route)
    : body_(std::make_unique<AiStreamBody>(std::move(body))),
      diagnostics_(std::move(diagnostics)),
      route_(std::move(route)),
      members_(std::make_unique<EventMembers>()) {}

AiSseDecoder::~AiSseDecoder() { cancel(); }

// Leaves ready_ alone: events already queued can still be handed out, because next() and fill()
// look there before finished_.
void AiSseDecoder::cancel() {
    finished_ = true;
    body_->cancel();
}

// Gives the event loop a chance to run when kAiSseTurnMs have passed since the last pause, so a
// long run of queued events does not hold the thread. The first call just starts the clock.
QCoro::Task<> AiSseDecoder::turn() {
    if (!sinceTurn_.isValid()) {
        sinceTurn_.start();
    } else if (sinceTurn_.elapsed() >= kAiSseTurnMs) {
        auto turning = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(turning);
        // Restarted after the pause, so the time spent waiting does not count towards the next
        // turn.
        sinceTurn_.restart();
    }
}

// True means ready_ holds at least one event, false that the stream is over or cancelled. Any
// failure cancels the body before it is raised.
QCoro::Task<bool> AiSseDecoder::fill() {
    try {
        // A chunk may end in the middle of an event and complete none, so reading goes on until
        // one is queued.
        while (ready_.empty()) {
            // Looked at only once ready_ is empty, which is what puts a kept failure after the
            // events that came before it.
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            if (finished_) {
                co_return false;
            }
            auto reading = body_->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            // A good stream ends with a done event, which sets finished_ before the body runs out;
            // an end seen here without a cancel is a broken connection.
            if (!chunk) {
                if (body_->isCancelled()) {
                    co_return false;
                }
                networkFailure("智能体连接意外中断");
            }
            if (!events_.feed(*chunk)) {
                networkFailure("智能体连接中断，请检查网络后重试");
            }
            // With events queued the loop ends and the failure waits for the next fill(); with
            // none, the next turn of the loop raises it at once.
            try {
                readEvents();
            } catch (...) {
                // The events before the failure are handed out first.
                failure_ = std::current_exception();
            }
        }
    } catch (...) {
        cancel();
        throw;
    }
    co_return true;
}

QCoro::Task<std::optional<AiStreamEvent>> AiSseDecoder::next() {
    auto turning = turn();
    co_await std::move(turning);
    if (ready_.empty()) {
        auto filling = fill();
        const bool filled = co_await std::move(filling);
        if (!filled) {
            co_return std::nullopt;
        }
    }
    AiStreamEvent event = ready_.takeFirst();
    // Nothing is handed out after done, and the body is cancelled without waiting for it to close.
    if (event.type == QLatin1String("done")) {
        ready_.clear();
        cancel();
    }
    co_return event;
}

QCoro::Task<std::optional<QList<AiStreamEvent>>> AiSseDecoder::nextBatch() {
    auto turning = turn();
    co_await std::move(turning);
    // Called without looking at ready_ first, as it returns at once when events are queued.
    auto filling = fill();
    const bool filled = co_await std::move(filling);
    if (!filled) {
        co_return std::nullopt;
    }
    QList<AiStreamEvent> batch = std::exchange(ready_, {});
    // The next batch is about as long as this one.
    ready_.reserve(batch.size());
    // The batch is not empty, since fill() gave true. Looking at its last event is enough, because
    // readEvents() stops after a done and nothing can be queued behind it.
    if (batch.back().type == QLatin1String("done")) {
        cancel();
    }
    co_return batch;
}

void AiSseDecoder::readEvents() {
    // A done event sets finished_, so whatever follows it in the same chunk is not read.
    while (!finished_) {
        const std::optional<EventStreamEvent> event = events_.next();
        if (!event) {
            // No event usually means that the rest of one is still to come; past the limit it is a
            // failure instead of a wait for more bytes.
            if (events_.overLimit()) {
                networkFailure("智能体连接中断，请检查网络后重试");
            }
            return;
        }
        handle(*event);
    }
}

void AiSseDecoder::handle(const EventStreamEvent& event) {
    const std::optional<std::string>& name = event.name;
    // The members' texts are views of the event's data until the event is made.
    const std::string_view data = event.data;
    // A flat object is read member by member; any other goes through the general parser.
    EventMembers& members = *members_;
    // The same set serves each event, so values of the last one would otherwise show up where this
    // one has none.
    members.clear();
    // Declared out here because the members view its texts until emitEvent() has returned.
    std::optional<Json> parsed;
    const bool flat = readFlatJsonMembers(
        data, [&members](std::string_view key, const FlatJsonValue& value) { members.take(key, value); });
    if (!flat) {
        // The small reader may have handed over some members before it gave up: in
        // {"type":"meta","x":[1]} it takes the type and stops at the bracket. They are dropped and
        // read again from the parsed object.
        members.clear();
        parsed = json::parse(data);
        if (!parsed) {
            networkFailure("智能体响应格式无效，请查询原请求结果");
        }
        if (!parsed->is_object()) {
            networkFailure("智能体响应格式无效");
        }
        for (const auto& [key, value] : parsed->get_ref<const Json::object_t&>()) {
            members.take(key, value);
        }
    }
    // The "event:" name, else the object's own "type"; a copy only when that is no text.
    const std::string typeForm = name || members.type.isString() ? std::string() : members.type.typeText();
    const std::optional<EventType> type = knownType(name                    ? std::string_view(*name)
                                                    : members.type.isString() ? members.type.text()
                                                                              : std::string_view(typeForm));
    // An unknown type ends the stream instead of being skipped.
    if (!type) {
        networkFailure("智能体响应类型已变化，原请求已保留");
    }
    if (type->kind == EventType::error) {
        // Without `parsed` the small reader has taken this very text, so parsing it again gives a
        // value and the dereference holds. The status is 200 because the error came inside an
        // answer that was accepted.
        throw aiStreamFailure(parsed ? *parsed : *parseAiEventJson(data), route_, 200, diagnostics_);
    }
    emitEvent(members, *type);
}

// Turns an id into a QString only when its bytes differ from the last one's, since ids tend to
// repeat from event to event; the copies given out share their data. A value that is no text goes
// round the cache.
std::optional<QString> AiSseDecoder::cachedText(const EventValue& value, CachedText& cache) {
    if (!value.isString()) {
        return value.textForm();
    }
    // The isNull test covers a cache not yet filled, whose empty bytes would otherwise match an
    // empty id.
    if (cache.text.isNull() || value.text() != cache.bytes) {
        cache.bytes = value.text();
        cache.text = QString::fromStdString(cache.bytes);
    }
    return cache.text;
}

// Every check comes before the push, so an event that fails one is not queued.
void AiSseDecoder::emitEvent(const EventMembers& members, const EventType& eventType) {
    const QString& type = eventType.text;
    const std::optional<QString> invocation = cachedText(members.invocationId, invocationText_);
    const std::optional<QString> conversation = cachedText(members.conversationId, conversationText_);
    if (eventType.kind == EventType::meta) {
        for (const EventValue* identity :
             {&members.invocationId, &members.requestId, &members.conversationId, &members.agentCode}) {
            if (!identity->isString()) {
                networkFailure("智能体响应身份无效");
            }
        }
        // A second meta is refused, as it would replace the ids that done is compared with.
        if (metaSeen_) {
            networkFailure("智能体响应身份无效");
        }
        metaSeen_ = true;
        invocationId_ = invocation;
        conversationId_ = conversation;
    } else if (!metaSeen_) {
        networkFailure("智能体响应缺少请求身份");
    }
    if (eventType.kind == EventType::message && !members.content.isString()) {
        networkFailure("智能体回答格式无效");
    }
    if (eventType.kind == EventType::done) {
        // isString matters beside the comparison: a number 12 has the same text form as the id
        // "12" and would pass without it.
        const bool confirmed = members.done.isTrue() && invocation == invocationId_ &&
                               members.invocationId.isString() && conversation == conversationId_;
        if (!confirmed) {
            networkFailure("完成回执与原请求不一致，请查询原请求结果");
        }
        // The token counts may be missing but must be whole numbers, so 1.5 fails; they are
        // checked only and do not go into the event.
        for (const EventValue* tokens : {&members.promptTokens, &members.completionTokens}) {
            if (!tokens->isNull() && !tokens->isInteger()) {
                networkFailure("智能体连接中断，请检查网络后重试");
            }
        }
        ready_.push_back(AiStreamEvent{.type = type, .invocationId = invocation, .conversationId = conversation});
        // Stops readEvents(). The event just queued is still handed out, because fill() looks at
        // ready_ before this flag.
        finished_ = true;
        return;
    }
    // Checked for meta, message and thinking events, done having returned above; like the token
    // counts it is not passed on.
    if (!members.releaseId.isNull() && !members.releaseId.isInteger()) {
        networkFailure("智能体连接中断，请检查网络后重试");
    }
    // The content of a thinking event is dropped even when it was sent. For a meta it may be of
    // any kind and becomes text, or nullopt when missing.
    AiStreamEvent event{.type = type,
                        .content = eventType.kind == EventType::thinking ? std::nullopt : members.content.textForm(),
                        .invocationId = invocation,
                        .requestId = cachedText(members.requestId, requestText_),
                        .conversationId = conversation};
    if (eventType.kind == EventType::thinking) {
        event.active = members.active.thinkingActive();
    }
    ready_.push_back(std::move(event));
}

}  // namespace verdane
