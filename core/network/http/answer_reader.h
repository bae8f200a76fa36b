#pragma once
// Reading a JSON answer into what its caller wants on the transport's worker,
// right after the body was decoded there and before the answer comes back, so
// that the UI thread only takes the result. A reader runs on any thread: it
// touches nothing but the document and what it captured.
#include "core/json/json.h"

#include <any>
#include <exception>
#include <functional>
#include <memory>

namespace verdane {

using AnswerReader = std::function<std::any(const Json& body)>;

// What a reader made of an answer, or what it threw.
struct AnswerRead {
    std::any value;
    std::exception_ptr failure;
};

// Runs `reader` over `body`, keeping what it throws.
inline std::shared_ptr<const AnswerRead> readAnswerWith(const AnswerReader& reader, const Json& body) {
    auto read = std::make_shared<AnswerRead>();
    try {
        read->value = reader(body);
    } catch (...) {
        read->failure = std::current_exception();
    }
    return read;
}

// A reader whose result has the type `read` gives.
template <typename Read>
std::shared_ptr<const AnswerReader> answerReader(Read read) {
    return std::make_shared<const AnswerReader>(
        [read = std::move(read)](const Json& body) -> std::any { return read(body); });
}

}  // namespace verdane
