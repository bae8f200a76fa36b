#include "core/network/http/event_stream_events.h"

#include <QString>

#include <algorithm>
#include <utility>

namespace verdane {
namespace {

bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The event name without the white space around it, as QString::trimmed takes it away.
std::string trimmedName(std::string_view raw) {
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return (unsigned char)(c) >= 0x80; })) {
        return QString::fromUtf8(raw.data(), raw.size()).trimmed().toStdString();
    }
    while (!raw.empty() && isAsciiSpace(raw.front())) {
        raw.remove_prefix(1);
    }
    while (!raw.empty() && isAsciiSpace(raw.back())) {
        raw.remove_suffix(1);
    }
    return std::string(raw);
}

}  // namespace

EventStreamEvents::EventStreamEvents(qsizetype limit) : limit_(limit), lines_(limit) {}

std::optional<EventStreamEvent> EventStreamEvents::next() {
    if (handedOut_) {
        // The event handed out last: its data lasted until this call.
        handedOut_ = false;
        hasData_ = false;
        dataSize_ = 0;
        data_.clear();
    }
    while (!overLimit_) {
        const std::optional<EventStreamLine> line = lines_.next();
        if (!line) {
            break;
        }
        if (line->kind == EventStreamLine::Kind::eventEnd) {
            std::optional<std::string> name = std::exchange(name_, std::nullopt);
            if (!hasData_) {
                continue;
            }
            handedOut_ = true;
            return EventStreamEvent{.name = std::move(name), .data = data_};
        }
        if (line->name == "data") {
            // Each line counts with the line feed that joins it to the next.
            dataSize_ += qsizetype(line->value.size()) + 1;
            if (dataSize_ > limit_) {
                overLimit_ = true;
                break;
            }
            if (hasData_) {
                data_ += '\n';
            }
            data_.append(line->value);
            hasData_ = true;
        } else if (line->name == "event") {
            name_ = trimmedName(line->value);
        }
    }
    return std::nullopt;
}

}  // namespace verdane
