#include "answer_writer.h"

#include "gzip.h"

#include <algorithm>
#include <memory>

namespace verdane::test_service {
namespace {

constexpr std::size_t defaultPiece = 16 * 1024;

// The body being sent and where its stall and drop points are.
class BodySender {
public:
    BodySender(Answer answer, Interruption& interruption)
        : answer_(std::move(answer)), interruption_(interruption), first_(answer_.generatedOffset) {}

    std::uint64_t size() const { return answer_.generatedLength.value_or(answer_.body.size()); }

    // Sends the next piece from `offset`; false ends the answer by closing the connection.
    // `declared` is the Content-Length told to the client, or nullopt for a chunked body.
    bool sendFrom(std::uint64_t offset, httplib::DataSink& sink, std::optional<std::uint64_t> declared) {
        const WireOptions& wire = answer_.wire;
        if (wire.dropAfterBytes && offset >= *wire.dropAfterBytes) {
            return false;
        }
        if (wire.stallAfterBytes && !stalled_ && offset >= *wire.stallAfterBytes) {
            stalled_ = true;
            if (!interruption_.sleepFor(wire.stallMs)) {
                return false;
            }
        }
        if (wire.chunkDelayMs > 0 && offset > 0 && offset < size() && !interruption_.sleepFor(wire.chunkDelayMs)) {
            return false;
        }
        if (offset >= size()) {
            if (declared) {
                return false;  // the declared length runs past the body
            }
            sink.done();
            return true;
        }
        std::uint64_t end = std::min<std::uint64_t>(size(), offset + (wire.chunkSize ? wire.chunkSize : defaultPiece));
        if (declared && end >= *declared) {
            end = size();  // a declared length short of the body: the rest goes out too
        }
        if (wire.stallAfterBytes && !stalled_ && *wire.stallAfterBytes > offset) {
            end = std::min(end, *wire.stallAfterBytes);
        }
        if (wire.dropAfterBytes) {
            end = std::min(end, *wire.dropAfterBytes);
        }
        return sink.write(piece(offset, end).data(), end - offset);
    }

private:
    std::string_view piece(std::uint64_t begin, std::uint64_t end) {
        if (!answer_.generatedLength) {
            return std::string_view(answer_.body).substr(begin, end - begin);
        }
        buffer_.resize(end - begin);
        for (std::uint64_t i = begin; i < end; ++i) {
            buffer_[i - begin] = generatedByte(first_ + i);
        }
        return buffer_;
    }

    Answer answer_;
    Interruption& interruption_;
    std::uint64_t first_;
    bool stalled_ = false;
    std::string buffer_;
};

}  // namespace

void writeAnswer(Answer answer, const httplib::Request& request, httplib::Response& response,
                 Interruption& interruption) {
    if (answer.wire.delayMs > 0) {
        interruption.sleepFor(answer.wire.delayMs);
    }
    // httplib compresses chunked bodies by itself when the client accepts it; scripted
    // bytes must reach the client unchanged. The request object is not const in httplib.
    // Ranges likewise: httplib would cut the body down to a "Range" itself.
    auto& mutableRequest = const_cast<httplib::Request&>(request);
    mutableRequest.headers.erase("Accept-Encoding");
    mutableRequest.headers.erase("Range");
    mutableRequest.ranges.clear();

    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
    }
    if (answer.wire.gzip) {
        if (answer.generatedLength) {
            answer.body.clear();
            for (std::uint64_t i = 0; i < *answer.generatedLength; ++i) {
                answer.body.push_back(generatedByte(answer.generatedOffset + i));
            }
            answer.generatedLength.reset();
        }
        answer.body = gzipCompress(answer.body);
        response.set_header("Content-Encoding", "gzip");
    }
    const std::string contentType = answer.contentType;
    const std::uint64_t bodySize = answer.generatedLength.value_or(answer.body.size());
    const std::uint64_t declared = answer.wire.contentLength.value_or(bodySize);
    if (declared != bodySize) {
        response.set_header("Connection", "close");
    }

    const bool chunked = answer.wire.chunked;
    auto sender = std::make_shared<BodySender>(std::move(answer), interruption);
    if (chunked) {
        response.set_chunked_content_provider(contentType, [sender](std::size_t offset, httplib::DataSink& sink) {
            return sender->sendFrom(offset, sink, std::nullopt);
        });
        return;
    }
    if (declared == 0) {
        response.set_content(std::string(), contentType);
        return;
    }
    // Known lengths also go through a provider: httplib never compresses a body given that way.
    response.set_content_provider(static_cast<std::size_t>(declared), contentType,
                                  [sender, declared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      return sender->sendFrom(offset, sink, declared);
                                  });
}

}  // namespace verdane::test_service
