/*
 * Runs HTTP requests through a chain of interceptors and an adapter that does the transport. The
 * verb helpers lead to request(), which composes the options for fetch(). There the request steps
 * run in order, then dispatch(), then the response steps; a failure caught on the way passes
 * through the error steps before it is thrown. dispatch() encodes the body, awaits the adapter and
 * turns its answer into response data, or throws when the status is refused. Adding or removing an
 * interceptor builds a new chain, so a running fetch keeps the one it began with.
 */
#include "core/network/http/http_client.h"

#include "core/network/api/interceptor_phases.h"
#include "core/network/http/response_decoding.h"

#include <algorithm>

namespace verdane {

namespace {

// Collects the serializer's output straight into the body's bytes.
class ByteArrayOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
    // Keeps only a reference, so the byte array must outlive the serializer that writes through
    // this object.
    explicit ByteArrayOutput(QByteArray& bytes) : bytes_(bytes) {}
    void write_character(char c) override { bytes_.append(c); }
    void write_characters(const char* s, std::size_t length) override { bytes_.append(s, qsizetype(length)); }

private:
    QByteArray& bytes_;
};

// The document as compact UTF-8, written once into the bytes that are sent
// (the same text json::dump gives, without its round trip through UTF-16).
QByteArray utf8Json(const Json& document) {
    QByteArray bytes;
    // With the replace handler, invalid UTF-8 in a string becomes the replacement character
    // instead of making the dump throw.
    nlohmann::detail::serializer<Json> writer(std::make_shared<ByteArrayOutput>(bytes), ' ',
                                              Json::error_handler_t::replace);
    // No pretty printing, no escaping of non-ASCII characters and no indentation.
    writer.dump(document, false, false, 0);
    return bytes;
}

// Gives the transport a stream for the body and declares its length and type
// in the headers; a stream body goes as it is. A body in memory is handed
// over as one chunk, shared, never copied or cut.
std::shared_ptr<ByteStream> encodeBody(HttpRequestOptions& options) {
    QByteArray bytes;
    if (std::holds_alternative<std::monostate>(options.body)) {
        return nullptr;
    }
    // A stream's size is not known here, so no length is declared for it.
    if (auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&options.body)) {
        return *stream;
    }
    if (const auto* document = std::get_if<Json>(&options.body)) {
        bytes = utf8Json(*document);
        // A content type the caller chose for a JSON document is kept; the default only fills the
        // gap.
        if (!options.headers.contains(QStringLiteral("content-type"))) {
            options.headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
        }
    } else if (const auto* raw = std::get_if<QByteArray>(&options.body)) {
        bytes = *raw;
    } else {
        auto encoded = std::get<MultipartForm>(options.body).encode();
        // Set whatever the caller chose, because a multipart type names the boundary that
        // separates the parts in these very bytes.
        options.headers.set(QStringLiteral("content-type"), encoded.contentType);
        bytes = std::move(encoded.bytes);
    }
    // The length counts bytes, not characters: {"a":"é"} has 9 characters but a length of 10.
    options.headers.set(QStringLiteral("content-length"), QString::number(bytes.size()));
    // A slice as large as the body makes makeByteStream() pass on the shared buffer itself. The
    // minimum of 1 keeps the slice size above zero for an empty body, which yields no chunk, only
    // the end.
    const qsizetype whole = std::max<qsizetype>(bytes.size(), 1);
    return std::shared_ptr<ByteStream>(makeByteStream(bytes, nullptr, whole));
}

// The most of a refused streamed answer's body that is read for its failure.
constexpr qsizetype kRefusedBodyLimit = 1024 * 1024;

// Without a validator only 200 to 299 pass, so a 304 is refused unless the request accepts it.
bool statusAccepted(const HttpRequestOptions& options, int status) {
    return options.validateStatus ? options.validateStatus(status) : status >= 200 && status <= 299;
}

// At most `limit` bytes of a stream; the rest is cancelled.
QCoro::Task<QByteArray> readPrefix(std::shared_ptr<ByteStream> stream, qsizetype limit) {
    QByteArray bytes;
    // The reader lives in the coroutine's frame and refers to the stream, which the shared pointer
    // parameter keeps alive for as long.
    ByteStreamReader reader(*stream);
    while (bytes.size() < limit) {
        auto next = reader.next();
        std::optional<QByteArray> chunk = co_await std::move(next);
        if (!chunk) {
            co_return bytes;
        }
        bytes += *chunk;
    }
    // The last chunk may overshoot: with a limit of 1024 KiB and chunks of 700 KiB, two are read
    // and the 1400 KiB are cut back to 1024.
    stream->cancel();
    co_return bytes.left(limit);
}

HttpClientException statusFailure(HttpResponse response) {
    // The request and the message are taken out first, because the response is moved into the
    // exception in the same call.
    HttpRequestOptions request = response.requestOptions;
    const QString message = QStringLiteral("The request failed with status code %1.").arg(response.statusCode);
    return HttpClientException(HttpFailureKind::badResponse, std::move(request), message, nullptr, std::move(response));
}

}  // namespace

HttpClient::HttpClient(HttpBaseOptions options, std::shared_ptr<HttpClientAdapter> adapter)
    : options_(std::move(options)), adapter_(std::move(adapter)) {}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor) {
    interceptors_.push_back(std::move(interceptor));
    rebuildChain();
}

void HttpClient::removeInterceptor(const std::shared_ptr<Interceptor>& interceptor) {
    // Removes every entry that holds this interceptor, so one that was added twice is gone
    // altogether.
    std::erase(interceptors_, interceptor);
    rebuildChain();
}

// Builds a fresh chain and swaps the pointer rather than changing the old one, which a suspended
// fetch() may still be walking. The phases of a step are read here once, so a chain does not
// notice if they change later.
void HttpClient::rebuildChain() {
    auto chain = std::make_shared<Chain>();
    chain->reserve(interceptors_.size());
    for (const std::shared_ptr<Interceptor>& step : interceptors_) {
        chain->push_back({step, interceptorPhases::of(*step)});
    }
    chain_ = std::move(chain);
}

QCoro::Task<HttpResponse> HttpClient::request(QString path, RequestBody body, QueryParameters queryParameters,
                                              HttpOptions options) {
    return fetch(composeRequest(options_, std::move(path), std::move(body), std::move(queryParameters), options));
}

QCoro::Task<HttpResponse> HttpClient::withMethod(QString method, QString path, RequestBody body, QueryParameters query,
                                                 HttpOptions options) {
    // Overrides any method already set in the options.
    options.method = std::move(method);
    return request(std::move(path), std::move(body), std::move(query), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, QueryParameters queryParameters, HttpOptions options) {
    return withMethod(QStringLiteral("GET"), std::move(path), {}, std::move(queryParameters), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, RequestBody body, HttpOptions options) {
    return withMethod(QStringLiteral("POST"), std::move(path), std::move(body), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, RequestBody body, HttpOptions options) {
    return withMethod(QStringLiteral("PUT"), std::move(path), std::move(body), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, RequestBody body, HttpOptions options) {
    return withMethod(QStringLiteral("PATCH"), std::move(path), std::move(body), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::deleteRequest(QString path, RequestBody body, HttpOptions options) {
    return withMethod(QStringLiteral("DELETE"), std::move(path), std::move(body), {}, std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::head(QString path, QueryParameters queryParameters, HttpOptions options) {
    return withMethod(QStringLiteral("HEAD"), std::move(path), {}, std::move(queryParameters), std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequestOptions options) {
    // Keeps the client alive while the coroutine is suspended; the client must therefore be owned
    // by a shared pointer.
    const auto self = shared_from_this();
    const std::shared_ptr<const Chain> chain = chain_;
    const Chain& steps = *chain;
    std::optional<HttpClientException> failure;

    for (const auto& [step, phases] : steps) {
        if (!(phases & interceptorPhases::request)) {
            continue;
        }
        std::optional<Interceptor::RequestResult> result;
        try {
            // The options are not moved here, since the handler below needs them to describe the
            // failure.
            auto pendingResult = step->onRequest(options);
            result = co_await std::move(pendingResult);
        } catch (...) {
            failure = HttpClientException::from(std::current_exception(), options);
            break;
        }
        // An answer from a request step goes straight to the caller: no later step, no transport
        // and no response step runs.
        if (auto* answer = std::get_if<Interceptor::Answer>(&*result)) {
            co_return std::move(answer->response);
        }
        // A rejection is thrown outside the try block, so it skips the error steps; an exception
        // thrown by the step itself goes through them.
        if (auto* reject = std::get_if<Interceptor::Reject>(&*result)) {
            throw std::move(reject->failure);
        }
        options = std::get<HttpRequestOptions>(std::move(*result));
        // The token may have been cancelled while the step was suspended. Leaving the loop with a
        // failure skips the transport but still runs the error steps.
        if (options.isCancelled()) {
            failure = HttpClientException::cancelled(options);
            break;
        }
    }

    std::optional<HttpResponse> response;
    if (!failure) {
        try {
            // dispatch() gets its own copy, so the options are still whole if it fails.
            auto pendingResponse = dispatch(options);
            response = co_await std::move(pendingResponse);
        } catch (...) {
            failure = HttpClientException::from(std::current_exception(), options);
        }
    }

    if (response) {
        // Response steps run in the order the interceptors were added, the same as for requests,
        // not in reverse.
        for (const auto& [step, phases] : steps) {
            if (!(phases & interceptorPhases::response)) {
                continue;
            }
            std::optional<Interceptor::ResponseResult> result;
            // The response (with its decoded body) moves through the steps; only the request stays behind.
            const HttpRequestOptions answered = response->requestOptions;
            try {
                auto pendingResult = step->onResponse(std::move(*response));
                result = co_await std::move(pendingResult);
            } catch (...) {
                // The remaining response steps are skipped and the failure moves on to the error
                // steps, although the transport succeeded.
                failure = HttpClientException::from(std::current_exception(), answered);
                break;
            }
            if (auto* answer = std::get_if<Interceptor::Answer>(&*result)) {
                co_return std::move(answer->response);
            }
            if (auto* reject = std::get_if<Interceptor::Reject>(&*result)) {
                throw std::move(reject->failure);
            }
            response = std::get<HttpResponse>(std::move(*result));
        }
        if (!failure) {
            co_return std::move(*response);
        }
    }

    // Reached only with a failure set, as every path that has a response and no failure has
    // returned by now. Each error step receives what the step before it left behind.
    for (const auto& [step, phases] : steps) {
        if (!(phases & interceptorPhases::error)) {
            continue;
        }
        std::optional<Interceptor::FailureResult> result;
        // Copied before the failure is moved into the step, so an exception from that step can
        // still be tied to its request.
        const HttpRequestOptions failed = failure->requestOptions();
        try {
            auto pendingResult = step->onError(std::move(*failure));
            result = co_await std::move(pendingResult);
        } catch (...) {
            failure = HttpClientException::from(std::current_exception(), failed);
            // The new failure replaces the old one and the later error steps still run, unlike in
            // the two phases above, where an exception ends the loop.
            continue;
        }
        // An error step can recover: its answer is returned as if the request had succeeded.
        if (auto* answer = std::get_if<Interceptor::Answer>(&*result)) {
            co_return std::move(answer->response);
        }
        if (auto* reject = std::get_if<Interceptor::Reject>(&*result)) {
            throw std::move(reject->failure);
        }
        failure = std::get<HttpClientException>(std::move(*result));
    }
    throw std::move(*failure);
}

QCoro::Task<HttpResponse> HttpClient::dispatch(HttpRequestOptions options) {
    // fetch() looks at the token only after a request step has run, so this check covers a chain
    // without such steps.
    if (options.isCancelled()) {
        throw HttpClientException::cancelled(options);
    }
    // Must come before the adapter is called, because it also writes the content headers into the
    // options.
    std::shared_ptr<ByteStream> body = encodeBody(options);
    auto pendingAnswer = adapter_->fetch(options, body, options.cancelToken);
    HttpResponseBody answer = co_await std::move(pendingAnswer);

    HttpResponse response;
    response.statusCode = answer.statusCode;
    response.statusMessage = std::move(answer.statusMessage);
    response.headers = std::move(answer.headers);
    response.isRedirect = answer.isRedirect;
    // Read before the options are moved into the response on the next line.
    const ResponseType type = options.responseType;
    response.requestOptions = std::move(options);

    const bool accepted = statusAccepted(response.requestOptions, response.statusCode);
    // The text a JSON answer was decoded from here, for its answer reader.
    QByteArray text;
    if (type == ResponseType::stream && !accepted && answer.stream) {
        // A refused stream is failed with its decoded body, read up to a bound.
        QByteArray bytes;
        // A failure while reading leaves the bytes empty and is dropped, so the caller still
        // learns of the refused status rather than of a broken body.
        try {
            auto reading = readPrefix(answer.stream, kRefusedBodyLimit);
            bytes = co_await std::move(reading);
        } catch (...) {
        }
        if (answer.close) {
            answer.close();
        }
        try {
            response.data = decodeJsonBody(bytes, response.singleHeader(QStringLiteral("content-type")));
        } catch (...) {
            // A body that cannot be decoded, such as JSON cut at the limit, is kept as a plain
            // string. The way through QString replaces invalid UTF-8, including a character split
            // by the cut.
            response.data = Json(QString::fromUtf8(bytes).toStdString());
        }
    } else if (type == ResponseType::stream) {
        // The stream is handed over unread, so the close hook is not called here.
        response.data = answer.stream;
    } else if (answer.whole) {
        if (answer.close) {
            answer.close();
        }
        HttpWholeBody& whole = *answer.whole;
        // Checked after closing, so the answer is closed even when its body failed.
        if (whole.failure) {
            std::rethrow_exception(whole.failure);
        }
        // Taking over the transport's reading keeps the reader from running a second time below.
        response.answerRead = std::move(whole.read);
        if (type == ResponseType::bytes) {
            response.data = std::move(whole.bytes);
        } else if (whole.json) {
            response.data = std::move(*whole.json);
        } else {
            text = whole.bytes;
            response.data = decodeJsonBody(whole.bytes, response.singleHeader(QStringLiteral("content-type")),
                                           response.requestOptions.skipSucceededData);
        }
    } else {
        QByteArray bytes;
        try {
            auto pendingBytes = readAll(*answer.stream);
            bytes = co_await std::move(pendingBytes);
        } catch (...) {
            // The hook runs on the failure path as well as after a complete read.
            if (answer.close) {
                answer.close();
            }
            throw;
        }
        if (answer.close) {
            answer.close();
        }
        if (type == ResponseType::bytes) {
            response.data = std::move(bytes);
        } else {
            response.data = decodeJsonBody(bytes, response.singleHeader(QStringLiteral("content-type")),
                                           response.requestOptions.skipSucceededData);
            // Moved only after decoding, which still needs the bytes.
            text = std::move(bytes);
        }
    }
    // A transport that read the body on the UI thread leaves the reading to here.
    if (type == ResponseType::json && response.requestOptions.answerReader && !response.answerRead) {
        // Runs before the status is judged, so refused answers are read too. What the reader
        // throws is stored in the result, not thrown here, and a refused status still fails as
        // such.
        response.answerRead = readAnswerWith(*response.requestOptions.answerReader, response.json(),
                                             std::string_view(text.constData(), std::size_t(text.size())));
    }
    if (!accepted) {
        // The failure carries the whole response, so error steps can look at its decoded body.
        throw statusFailure(std::move(response));
    }
    co_return response;
}

void HttpClient::close(bool force) { adapter_->close(force); }

}  // namespace verdane
