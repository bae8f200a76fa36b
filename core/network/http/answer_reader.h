#pragma once
// Reading a JSON answer into what its caller wants on the transport's worker,
// right after the body was decoded there and before the answer comes back, so
// that the UI thread only takes the result. A reader runs on any thread: it
// touches nothing but the document and what it captured. A reader may also
// take the answer's text, to read what it needs straight from it: a request
// that asks for its successful data unread ("skipSucceededData") then builds
// no tree of that data at all.
#include "core/json/json.h"

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

namespace verdane {

// The decoded document and the text it was decoded from.
using AnswerReader = std::function<std::any(const Json& body, std::string_view text)>;

// What a reader made of an answer, or what it threw.
struct AnswerRead {
    std::any value;
    std::exception_ptr failure;
};

// Runs `reader` over `body` and its `text`, keeping what it throws.
inline std::shared_ptr<const AnswerRead> readAnswerWith(const AnswerReader& reader, const Json& body,
                                                        std::string_view text) {
    auto read = std::make_shared<AnswerRead>();
    try {
        read->value = reader(body, text);
    } catch (...) {
        read->failure = std::current_exception();
    }
    return read;
}

// A reader whose result has the type `read` gives; `read` takes the document,
// or the document and the text.
template <typename Read>
std::shared_ptr<const AnswerReader> answerReader(Read read) {
    if constexpr (std::is_invocable_v<const Read&, const Json&, std::string_view>) {
        return std::make_shared<const AnswerReader>(
            [read = std::move(read)](const Json& body, std::string_view text) -> std::any { return read(body, text); });
    } else {
        return std::make_shared<const AnswerReader>(
            [read = std::move(read)](const Json& body, std::string_view) -> std::any { return read(body); });
    }
}

}  // namespace verdane
