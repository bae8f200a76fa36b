#pragma once
// The agents' server-sent events, decoded and verified: the body is pulled
// chunk by chunk (one ahead) only while the reader asks for events, so a
// reader that waits also pauses the body. UTF-8 is checked across chunk
// boundaries, a character or a CR LF split between chunks is one. After "done"
// nothing more is decoded and the body is cancelled.
#include "core/network/http/byte_stream.h"
#include "core/network/http/event_stream_events.h"
#include "core/network/ai_stream/ai_stream_event.h"
#include "core/network/ai_stream/ai_stream_body.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace verdane {

class DiagnosticStore;

// The longest run of decoding between two turns of the event loop.
inline constexpr qint64 kAiSseTurnMs = 8;

class AiSseDecoder {
public:
    // A type of event the stream knows.
    struct EventType;

    // `route` names the request in the diagnostic record of an "error" event.
    AiSseDecoder(std::shared_ptr<ByteStream> body, std::shared_ptr<DiagnosticStore> diagnostics,
                 QString route = QStringLiteral("/api/llm/agents/agent/chat/stream"));
    ~AiSseDecoder();

    // The next event; nullopt after "done" or a cancel. Fails with
    // NetworkException or AiStreamException, after which the body is cancelled.
    QCoro::Task<std::optional<AiStreamEvent>> next();
    // Every event decoded from the chunks that have come (at least one), in
    // order; as next() otherwise. A failure met after events comes with the next call.
    QCoro::Task<std::optional<QList<AiStreamEvent>>> nextBatch();
    // Stops reading for good and cancels the body; a waiting call gives nullopt.
    void cancel();

private:
    // A text field as the event gives it, kept so that the ids every event
    // repeats are made once.
    struct CachedText {
        std::string bytes;
        QString text;
    };

    // Decodes chunks until an event is ready; false when none will come.
    QCoro::Task<bool> fill();
    // Lets the event loop run after a slice of buffered work, so that a long
    // answer never holds the UI thread.
    QCoro::Task<> turn();
    // Reads the events of the chunks fed so far, until done.
    void readEvents();
    // Verifies one event and queues what it says.
    void handle(const EventStreamEvent& event);
    // One member of an event's object, and the members it is verified by.
    class EventValue;
    struct EventMembers;
    void emitEvent(const EventMembers& members, const EventType& type);
    std::optional<QString> cachedText(const EventValue& value, CachedText& cache);

    std::unique_ptr<AiStreamBody> body_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    QString route_;
    // A line or an event longer than the stream's limit ends it as a broken connection.
    EventStreamEvents events_;
    CachedText invocationText_;
    CachedText requestText_;
    CachedText conversationText_;
    std::optional<QString> invocationId_;
    std::optional<QString> conversationId_;
    bool metaSeen_ = false;
    bool finished_ = false;
    QList<AiStreamEvent> ready_;
    // The members of the event being read (kept for their texts' storage).
    std::unique_ptr<EventMembers> members_;
    QElapsedTimer sinceTurn_;
    // A failure met after events still to be handed out.
    std::exception_ptr failure_;
};

}  // namespace verdane
