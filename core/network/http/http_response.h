#pragma once
// A response as the client hands it back: status, lower-cased headers, the
// decoded body and the request it answers.
#include "core/json/json.h"
#include "core/network/http/byte_stream.h"
#include "core/network/http/http_request_options.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace verdane {

// Lower-cased name -> values in the order received.
using HttpResponseHeaders = QMap<QString, QStringList>;

// Nothing, decoded JSON (a JSON string for a body that is not JSON), bytes or the stream.
using ResponseData = std::variant<std::monostate, Json, QByteArray, std::shared_ptr<ByteStream>>;

struct HttpResponse {
    HttpRequestOptions requestOptions;
    int statusCode = 0;
    QString statusMessage;
    HttpResponseHeaders headers;
    bool isRedirect = false;
    ResponseData data;
    // What the request's answer reader made of the body.
    std::shared_ptr<const AnswerRead> answerRead;

    // The decoded JSON body; a null document for any other data.
    const Json& json() const;
    // The values of a header, by name in any case.
    QStringList header(const QString& name) const { return headers.value(name.toLower()); }
    // The only value of a header; nullopt when absent or given more than once.
    std::optional<QString> singleHeader(const QString& name) const;
    // What the answer reader made of the body, as the type it returned;
    // rethrows what the reader threw. StateError when nothing was read.
    template <typename T>
    T readAnswer() const {
        if (!answerRead) {
            throwNothingRead();
        }
        if (answerRead->failure) {
            std::rethrow_exception(answerRead->failure);
        }
        return std::any_cast<T>(answerRead->value);
    }

private:
    [[noreturn]] static void throwNothingRead();
};

}  // namespace verdane
