/*
 * Serialises the service's JSON envelope into an answer body, with a null errorCode on success and
 * the HTTP status repeated as the code on failure.
 */
#include "envelope.h"

namespace verdane::test_service {

Answer envelopeAnswer(nlohmann::ordered_json data) {
    Answer answer;
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the default handler would
    // throw. The -1 indent keeps the JSON on one line.
    answer.body =
        nlohmann::ordered_json{{"code", 200}, {"message", "success"}, {"data", std::move(data)}, {"errorCode", nullptr}}
            .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return answer;
}

Answer envelopeFailure(int status, const std::string& message, const std::string& errorCode,
                       nlohmann::ordered_json data) {
    Answer answer;
    answer.status = status;
    answer.body = nlohmann::ordered_json{
        {"code", status},
        {"message", message},
        {"data", std::move(data)},
        {"errorCode",
         errorCode}}.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return answer;
}

}  // namespace verdane::test_service
