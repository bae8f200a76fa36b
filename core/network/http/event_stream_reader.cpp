/*
 * Cuts a body arriving in chunks into fields and blank lines, without copying a line that lies
 * within one chunk. feed() replaces the current chunk, so next() must be called until it gives
 * nullopt before feeding again, or unread lines are lost. An unfinished line, a trailing CR and a
 * partial byte order mark carry over to the next chunk.
 */
#include "core/network/http/event_stream_reader.h"

#include <cstring>

namespace verdane {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The first CR or LF in [from, end), or end.
const char* lineEnd(const char* from, const char* end) {
    const auto* lf = static_cast<const char*>(std::memchr(from, '\n', std::size_t(end - from)));
    const char* stop = lf ? lf : end;
    const auto* cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(stop - from)));
    return cr ? cr : stop;
}

}  // namespace

EventStreamReader::EventStreamReader(qsizetype lineLimit) : lineLimit_(lineLimit) {}

bool EventStreamReader::feed(const QByteArray& chunk) {
    // The whole chunk is checked before any of its lines is read.
    checked_.resize(utf8_.requiredSpace(chunk.size()));
    // The decoded text is not used; the decoder keeps its state, so a character split between
    // chunks passes.
    utf8_.appendToBuffer(checked_.data(), chunk);
    if (utf8_.hasError()) {
        return false;
    }
    chunk_ = withoutInitialBom(chunk);
    at_ = 0;
    return true;
}

QByteArray EventStreamReader::withoutInitialBom(const QByteArray& bytes) {
    qsizetype skipped = 0;
    // Matched bytes are counted across chunks: EF BB, then BE, gives back all three as text.
    while (!bomDecided_ && skipped < bytes.size()) {
        if (bytes[skipped] != kBom[bomBytes_]) {
            // Not a mark: the bytes held back so far are text after all.
            bomDecided_ = true;
            return QByteArray(kBom.data(), bomBytes_) + bytes.sliced(skipped);
        }
        ++skipped;
        bomDecided_ = ++bomBytes_ == int(kBom.size());
    }
    return skipped == 0 ? bytes : bytes.sliced(skipped);
}

std::optional<EventStreamLine> EventStreamReader::next() {
    const char* const end = chunk_.constData() + chunk_.size();
    while (!overLimit_ && at_ < chunk_.size()) {
        const char* at = chunk_.constData() + at_;
        // A line feed right after a CR belongs to the same line end; read on its own it would be a
        // blank line and end the event early.
        if (afterCr_) {
            afterCr_ = false;
            if (*at == '\n') {
                ++at_;
                continue;
            }
        }
        const char* stop = lineEnd(at, end);
        const std::string_view segment(at, stop - at);
        if (qsizetype(pending_.size() + segment.size()) > lineLimit_) {
            overLimit_ = true;
            pending_.clear();
            break;
        }
        if (stop == end) {
            pending_.append(segment);
            at_ = chunk_.size();
            break;
        }
        afterCr_ = *stop == '\r';
        at_ = stop + 1 - chunk_.constData();
        std::optional<EventStreamLine> found;
        if (pending_.empty()) {
            found = field(segment);
        } else {
            pending_.append(segment);
            // The views returned point into line_, which stays untouched while pending_ gathers
            // the next line.
            line_.swap(pending_);
            pending_.clear();
            found = field(line_);
        }
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<EventStreamLine> EventStreamReader::field(std::string_view text) const {
    if (text.empty()) {
        return EventStreamLine{.kind = EventStreamLine::Kind::eventEnd};
    }
    const std::size_t colon = text.find(':');
    // "data: a" gives the name "data" and the value "a"; two spaces after the colon would leave
    // one.
    if (colon == 0 || colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view value = text.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') {
        value.remove_prefix(1);
    }
    return EventStreamLine{.name = text.substr(0, colon), .value = value};
}

}  // namespace verdane
