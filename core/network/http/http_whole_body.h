#pragma once
// A response body that the transport read whole before handing back the
// answer: the bytes cross from the transport's worker once, and a JSON answer
// arrives already decoded, off the UI thread.
#include "core/json/json.h"
#include "core/network/http/answer_reader.h"

#include <QByteArray>

#include <exception>
#include <memory>
#include <optional>

namespace verdane {

struct HttpWholeBody {
    // Empty once decoded.
    QByteArray bytes;
    // The decoded document, when decoding was asked for and succeeded.
    std::optional<Json> json;
    // Why decoding failed.
    std::exception_ptr failure;
    // What the request's answer reader made of the decoded document.
    std::shared_ptr<const AnswerRead> read;
};

}  // namespace verdane
