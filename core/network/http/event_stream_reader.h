#pragma once
// The lines of a server-sent event stream, read from the body's chunks as
// they come: UTF-8 checked across chunk boundaries, one byte order mark at
// the start dropped, CR, LF and CR LF (split between chunks or not) ending a
// line, and each line read as a field ("name: value") or as the blank line
// that ends an event. Comments (":...") and lines without a colon are passed
// over. A line longer than the limit stops the reader: a peer that never ends
// a line cannot make it hold more.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>
#include <string>
#include <string_view>

namespace verdane {

// The longest line (in bytes of UTF-8, without its end) a stream may send.
inline constexpr qsizetype kEventStreamLineLimit = 4 * 1024 * 1024;

struct EventStreamLine {
    // Whether the line is a field or the blank line that ends an event.
    enum class Kind { field, eventEnd };
    Kind kind = Kind::field;
    std::string_view name;
    // The text after the colon, without the one space that may follow it.
    std::string_view value;
};

class EventStreamReader {
public:
    explicit EventStreamReader(qsizetype lineLimit = kEventStreamLineLimit);

    // Takes the body's next chunk; false when it breaks UTF-8 (nothing of it is read then).
    bool feed(const QByteArray& chunk);
    // The next line of what has been fed; nullopt when every complete line has
    // been read, for good once overLimit(). The views last until the next call.
    std::optional<EventStreamLine> next();
    // Whether a line passed the limit.
    bool overLimit() const { return overLimit_; }

private:
    // Drops the one byte order mark a body may start with (as the UTF-8 decoder does).
    QByteArray withoutInitialBom(const QByteArray& bytes);
    // The field of a complete line; nullopt for a line that is passed over.
    std::optional<EventStreamLine> field(std::string_view text) const;

    qsizetype lineLimit_;
    QStringDecoder utf8_{QStringDecoder::Utf8};
    QString checked_;
    int bomBytes_ = 0;
    bool bomDecided_ = false;
    QByteArray chunk_;
    qsizetype at_ = 0;
    bool afterCr_ = false;
    std::string pending_;
    std::string line_;
    bool overLimit_ = false;
};

}  // namespace verdane
