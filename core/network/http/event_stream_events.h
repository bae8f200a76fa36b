#pragma once
// The events of a server-sent event stream, made of its lines: the "data"
// lines of one event joined by line feeds, its "event" name without the white
// space around it, and the blank line that ends it; an event without data is
// passed over. The data of one event is bounded as a line is.
#include "core/network/http/event_stream_reader.h"

#include <optional>
#include <string>
#include <string_view>

namespace verdane {

struct EventStreamEvent {
    std::optional<std::string> name;
    // A view that lasts until the next call.
    std::string_view data;
};

class EventStreamEvents {
public:
    explicit EventStreamEvents(qsizetype limit = kEventStreamLineLimit);

    // Takes the body's next chunk; false when it breaks UTF-8.
    bool feed(const QByteArray& chunk) { return lines_.feed(chunk); }
    // The next complete event of what has been fed; nullopt when none is
    // complete yet, for good once overLimit().
    std::optional<EventStreamEvent> next();
    // Whether a line or the data of an event passed the limit.
    bool overLimit() const { return overLimit_ || lines_.overLimit(); }

private:
    qsizetype limit_;
    EventStreamReader lines_;
    std::string data_;
    bool hasData_ = false;
    qsizetype dataSize_ = 0;
    std::optional<std::string> name_;
    bool handedOut_ = false;
    bool overLimit_ = false;
};

}  // namespace verdane
