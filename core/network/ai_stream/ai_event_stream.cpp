/*
 * Posts one request on the first pull and gives its answer as batches of events read by
 * AiSseDecoder. next() hands out single events and leaves the rest of a batch in buffered_, which
 * nextBatch() empties before it pulls again. pull() opens the request once and compares the ids of
 * meta events with those sent. Failures pass through nextBatch(), which cancels the stream before
 * it raises them, so later calls give nullopt. Await one call before making the next: a second
 * pull during the opening would find opened_ set and no decoder yet.
 */
#include "core/network/ai_stream/ai_event_stream.h"

#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "core/network/ai_stream/ai_sse_decoder.h"
#include "core/network/ai_stream/ai_stream_failure.h"

namespace verdane {
namespace {

const QString kInterrupted = QStringLiteral("智能体连接中断，请检查网络后重试");

// Only a refused status whose body is a JSON object gives a ServerException. A refused status with
// any other body falls through to the interrupted message, as do the kinds not named here.
std::exception_ptr mappedHttpFailure(const HttpClientException& failure) {
    if (failure.kind() == HttpFailureKind::badResponse && failure.response()) {
        const Json& body = failure.response()->json();
        if (body.is_object()) {
            const auto errorCode = body.find("errorCode");
            const auto message = body.find("message");
            // A missing message goes on as a null Json, and a missing or null errorCode stays
            // unset; any other errorCode is turned into text, so a number is kept too.
            return std::make_exception_ptr(ServerException(
                aiSafeMessage(message == body.end() ? Json() : *message),
                {.code = failure.response()->statusCode,
                 .errorCode = errorCode == body.end() || errorCode->is_null()
                                  ? std::nullopt
                                  : std::optional(json::textForm(*errorCode))}));
        }
    }
    if (failure.kind() == HttpFailureKind::cancel) {
        return std::make_exception_ptr(NetworkException(QStringLiteral("请求已取消")));
    }
    return std::make_exception_ptr(NetworkException(kInterrupted));
}

// Repeated headers come out as one text joined by commas, so a search in it covers each of them.
QString headerText(const HttpResponse& response, const char* name) {
    return response.header(QString::fromLatin1(name)).join(u',');
}

}  // namespace

// A 4xx is let through so that open() can read the reason for the refusal from the body.
bool aiStreamStatusAccepted(int status) {
    return (status >= 200 && status <= 299) || (status >= 400 && status <= 499 && status != 401);
}

AiEventStream::AiEventStream(std::shared_ptr<HttpClient> client, std::shared_ptr<DiagnosticStore> diagnostics,
                             QString path, Json body, std::optional<QString> expectedUserId)
    : client_(std::move(client)),
      diagnostics_(std::move(diagnostics)),
      path_(std::move(path)),
      body_(std::move(body)),
      expectedUserId_(std::move(expectedUserId)) {}

AiEventStream::~AiEventStream() { cancel(); }

// decoder_ is null until open() has accepted the answer, so before that the token is what stops
// the request. Clearing buffered_ drops events already read, so the next call gives nullopt at
// once.
void AiEventStream::cancel() {
    ended_ = true;
    buffered_.clear();
    cancelToken_->cancel();
    if (decoder_) {
        decoder_->cancel();
    }
}

QCoro::Task<std::optional<AiStreamEvent>> AiEventStream::next() {
    // Held in the coroutine's frame, so the stream outlives the wait even if the caller lets go of
    // it meanwhile.
    const std::shared_ptr<AiEventStream> self = shared_from_this();
    if (self->buffered_.isEmpty()) {
        auto pulling = self->nextBatch();
        std::optional<QList<AiStreamEvent>> batch = co_await std::move(pulling);
        if (!batch) {
            co_return std::nullopt;
        }
        self->buffered_ = std::move(*batch);
    }
    // Never empty here: a batch holds at least one event. With a batch of three, this call gives
    // the first and the next two calls do not wait.
    co_return self->buffered_.takeFirst();
}

QCoro::Task<std::optional<QList<AiStreamEvent>>> AiEventStream::nextBatch() {
    // Events left over from next() go first, so mixing both calls keeps the order and loses none.
    if (!buffered_.isEmpty()) {
        co_return std::exchange(buffered_, {});
    }
    if (ended_) {
        co_return std::nullopt;
    }
    const std::shared_ptr<AiEventStream> self = shared_from_this();
    // Kept until after the handlers, so that one cancel() serves all three ways of failing.
    std::exception_ptr failure;
    try {
        auto pulling = self->pull();
        std::optional<QList<AiStreamEvent>> batch = co_await std::move(pulling);
        if (!batch) {
            self->ended_ = true;
        }
        co_return batch;
    } catch (const AppException&) {
        failure = std::current_exception();
    } catch (const HttpClientException& error) {
        failure = mappedHttpFailure(error);
    } catch (...) {
        failure = std::make_exception_ptr(NetworkException(kInterrupted));
    }
    self->cancel();
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QList<AiStreamEvent>>> AiEventStream::pull() {
    if (!opened_) {
        // Set before the request is sent, so the POST goes out at most once per stream, even when
        // opening fails.
        opened_ = true;
        auto opening = open();
        co_await std::move(opening);
    }
    auto decoding = decoder_->nextBatch();
    std::optional<QList<AiStreamEvent>> batch = co_await std::move(decoding);
    if (!batch) {
        co_return batch;
    }
    // A mismatch throws before the batch is returned, so the events that came with the wrong meta
    // are dropped as well.
    for (const AiStreamEvent& event : *batch) {
        if (event.type != QLatin1String("meta")) {
            continue;
        }
        // A request without a conversation id, or with a null one, takes whichever id the service
        // gives; otherwise both are compared as text.
        const Json& conversation = body_.contains("conversationId") ? body_["conversationId"] : Json();
        const bool sameRequest = event.requestId == json::textForm(body_["requestId"]);
        const bool sameConversation = conversation.is_null() || event.conversationId == json::textForm(conversation);
        if (!sameRequest || !sameConversation) {
            throw NetworkException(QStringLiteral("响应与原请求不一致，请查询原请求结果"));
        }
    }
    co_return batch;
}

QCoro::Task<> AiEventStream::open() {
    HttpOptions options;
    options.method = QStringLiteral("POST");
    options.headers.set(QStringLiteral("accept"), QStringLiteral("text/event-stream"));
    options.extra.insert(requestExtra::disableRetry, true);
    if (expectedUserId_) {
        options.extra.insert(requestExtra::expectedUserId, *expectedUserId_);
    }
    options.responseType = ResponseType::stream;
    options.receiveTimeout = HttpTimeout(0);
    options.validateStatus = aiStreamStatusAccepted;
    // The same token that cancel() uses, so a cancel reaches the request while open() still waits.
    options.cancelToken = cancelToken_;
    const std::shared_ptr<HttpClient> client = client_;
    auto sending = client->request(path_, body_, {}, options);
    HttpResponse response = co_await std::move(sending);
    auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&response.data);
    // get_if gives null when the answer holds something other than a stream; a stream pointer that
    // is null is refused too.
    if (!stream || !*stream) {
        throw NetworkException(QStringLiteral("智能体响应为空"));
    }
    const QString route = QStringLiteral("/api") + path_;
    // The body of a refusal is read to its end first, since the failure is built from its content;
    // this branch always throws.
    if (response.statusCode >= 400) {
        std::shared_ptr<ByteStream> body = *stream;
        auto reading = readAll(*body);
        const QByteArray bytes = co_await std::move(reading);
        throw aiStreamFailure(aiErrorFromBody(QString::fromUtf8(bytes)), route, response.statusCode, diagnostics_);
    }
    // Looked for within the header, so "text/event-stream; charset=utf-8" passes.
    if (!headerText(response, "content-type").contains(QLatin1String("text/event-stream"))) {
        (*stream)->cancel();
        throw NetworkException(QStringLiteral("服务器响应格式无效"));
    }
    decoder_ = std::make_unique<AiSseDecoder>(*stream, diagnostics_, route);
}

}  // namespace verdane
