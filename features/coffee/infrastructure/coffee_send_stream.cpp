/*
 * Turns one stored request into a series of documents, handed out through next(). The first read
 * checks the given document against the stored one, then recovers it or marks it SENDING; a later
 * read posts the body, and the reads after that take events from the decoder. A stream that
 * completes ends with recover(), which brings the result, and one that breaks goes through
 * failed(), which also tries recover(). The reads share working_, phase_ and the decoder and
 * change them across waits, so one next() must finish before another is called.
 */
#include "core/error/app_exceptions.h"
#include "core/error/platform_errors.h"
#include "core/json/json_text.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/user_api.h"
#include "core/network/http/http_client.h"
#include "core/network/ai_stream/ai_event_stream.h"
#include "core/network/ai_stream/ai_sse_decoder.h"
#include "features/coffee/infrastructure/coffee_repository.h"

namespace verdane {
namespace {

// Gives a shared null for a missing key or a parent that is not an object, so calls can be nested,
// as open() does for body and actionIds.
const Json& field(const Json& object, const char* key) {
    static const Json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString statusText(const Json& document) {
    const Json& status = field(document, "status");
    return status.is_string() ? QString::fromStdString(status.get<std::string>()) : QString();
}

// A refusal the service answered in JSON, which no recovery can turn into a result.
bool isDefiniteRefusal(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UserApiException& refusal) {
        // Both ends count: 400 and 499 give true, while 503 or a failure without a status gives
        // false.
        return refusal.statusCode() && *refusal.statusCode() >= 400 && *refusal.statusCode() <= 499;
    } catch (...) {
        return false;
    }
}

}  // namespace

CoffeeSendStream::CoffeeSendStream(std::shared_ptr<const CoffeeRepository> repository, Json document)
    : repository_(std::move(repository)), given_(std::move(document)), cancelToken_(std::make_shared<CancelToken>()) {}

CoffeeSendStream::~CoffeeSendStream() { cancel(); }

void CoffeeSendStream::cancel() {
    cancelled_ = true;
    cancelToken_->cancel();
    if (decoder_) {
        decoder_->cancel();
    }
}

QCoro::Task<std::optional<Json>> CoffeeSendStream::next() {
    // This holds the stream until the read is over, so the destructor and its cancel() cannot run
    // in the middle of it. Dropping the last outside pointer therefore does not stop a running
    // read; cancel() has to be called.
    const auto self = shared_from_this();
    if (self->cancelled_) {
        co_return std::nullopt;
    }
    if (self->finalFailure_) {
        self->phase_ = Phase::ended;
        // Thrown once: the exchange clears it, and the phase makes the read after that return
        // nullopt.
        std::rethrow_exception(std::exchange(self->finalFailure_, nullptr));
    }
    switch (self->phase_) {
        case Phase::start: {
            auto beginning = self->begin();
            co_return co_await std::move(beginning);
        }
        case Phase::streaming: {
            auto reading = self->streamed();
            co_return co_await std::move(reading);
        }
        case Phase::ended:
            co_return std::nullopt;
    }
    co_return std::nullopt;
}

// Steps before the request: their failures reach the reader.
QCoro::Task<std::optional<Json>> CoffeeSendStream::begin() {
    const auto self = shared_from_this();
    const std::shared_ptr<const CoffeeRepository> repository = self->repository_;
    const QString requestId = json::textForm(field(self->given_, "requestId"));
    auto reading = repository->store_->get(kCoffeeRequests, requestId);
    const std::optional<Json> stored = co_await std::move(reading);
    // The bodies are compared as dumped text. From here on the stored document is used, not the
    // given one, so a status that has moved on meanwhile counts: a second stream over a request
    // already RUNNING recovers it instead of posting it again.
    if (!stored || json::dump(field(*stored, "body")) != json::dump(field(self->given_, "body"))) {
        self->phase_ = Phase::ended;
        throw UserApiException(QStringLiteral("原请求内容不一致，请从分析记录恢复"));
    }
    self->working_ = *stored;
    const QString status = statusText(self->working_);
    if (status != QLatin1String("PREPARED") && status != QLatin1String("NOT_FOUND")) {
        // If recover() throws, the phase is still at start, so another read goes through begin()
        // again.
        auto recovering = repository->recover(self->working_);
        Json recovered = co_await std::move(recovering);
        if (statusText(recovered) != QLatin1String("NOT_FOUND")) {
            self->phase_ = Phase::ended;
            co_return recovered;
        }
        self->working_ = recovered;
        // The recovered document first; the request goes out at the next read.
        self->phase_ = Phase::streaming;
        self->decoder_.reset();
        co_return recovered;
    }
    auto opening = self->open();
    co_return co_await std::move(opening);
}

QCoro::Task<std::optional<Json>> CoffeeSendStream::open() {
    const auto self = shared_from_this();
    const std::shared_ptr<const CoffeeRepository> repository = self->repository_;
    // A body without actionIds marks a daily request. It may go out only on the business day it
    // was prepared for, while a request with chosen ids passes on any day.
    if (field(self->working_, "body").is_object() && field(field(self->working_, "body"), "actionIds").is_null() &&
        field(self->working_, "businessDay") != coffeeBusinessDay(repository->now())) {
        self->phase_ = Phase::ended;
        throw UserApiException(
            QStringLiteral("原 DAILY 请求未受理且日期已变化。请重新报价并确认今天的分析"));
    }
    // Stored before the post: if the app stops midway, the next stream finds SENDING and asks by
    // id first instead of posting again.
    self->working_["status"] = "SENDING";
    auto storing = repository->store(self->working_);
    co_await std::move(storing);
    self->phase_ = Phase::streaming;
    // A copy: the task's return would move the working document away.
    const Json sending = self->working_;
    co_return sending;
}

QCoro::Task<std::optional<Json>> CoffeeSendStream::streamed() {
    const auto self = shared_from_this();
    const std::shared_ptr<const CoffeeRepository> repository = self->repository_;
    // This stands outside the try below, so a refusal from open() goes straight to the reader and
    // does not pass through failed().
    if (statusText(self->working_) == QLatin1String("NOT_FOUND")) {
        // Sent again under the same id and body, from the recovered document.
        auto opening = self->open();
        co_return co_await std::move(opening);
    }
    std::exception_ptr failure;
    std::optional<Json> item;
    try {
        // No decoder yet means the request has not been posted; later reads go straight to the
        // next event.
        if (!self->decoder_) {
            HttpOptions options;
            options.method = QStringLiteral("POST");
            options.headers.set(QStringLiteral("accept"), QStringLiteral("text/event-stream"));
            options.extra.insert(requestExtra::expectedUserId, repository->api_->userId());
            options.extra.insert(requestExtra::disableRetry, true);
            options.responseType = ResponseType::stream;
            options.receiveTimeout = HttpTimeout(0);
            options.validateStatus = aiStreamStatusAccepted;
            options.cancelToken = self->cancelToken_;
            auto posting = repository->client_->request(QStringLiteral("/llm/agent/multiple-action-analysis"),
                                                        field(self->working_, "body"), {}, options);
            const HttpResponse response = co_await std::move(posting);
            auto* stream = std::get_if<std::shared_ptr<ByteStream>>(&response.data);
            if (!stream || !*stream) {
                throw UserApiException(QStringLiteral("分析响应为空，可根据原请求恢复"));
            }
            // An answer that is not an event stream is read whole and taken as a JSON refusal. Its
            // status code goes into the exception because isDefiniteRefusal() decides by it: after
            // a 402 whose id the service does not know, the reader gets the NOT_FOUND document and
            // then this message.
            if (!response.header(QStringLiteral("content-type")).join(u',').contains(QLatin1String("text/event-stream"))) {
                std::shared_ptr<ByteStream> body = *stream;
                auto readingBody = readAll(*body);
                const QByteArray bytes = co_await std::move(readingBody);
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString text = utf8.decode(bytes);
                if (utf8.hasError()) {
                    throw FormatException(QStringLiteral("分析响应不是 UTF-8"));
                }
                const std::optional<Json> parsed = json::parse(text);
                if (!parsed || !parsed->is_object()) {
                    throw FormatException(QStringLiteral("分析响应格式无效"));
                }
                const Json& message = field(*parsed, "message");
                const Json& errorCode = field(*parsed, "errorCode");
                throw UserApiException(
                    message.is_null() ? QStringLiteral("分析未开始") : json::textForm(message),
                    {.errorCode = errorCode.is_null() ? std::nullopt : std::optional(json::textForm(errorCode)),
                     .statusCode = response.statusCode});
            }
            self->decoder_ = std::make_unique<AiSseDecoder>(*stream, nullptr,
                                                            QStringLiteral("/api/llm/agent/multiple-action-analysis"));
        }
        auto decoding = self->decoder_->next();
        const std::optional<AiStreamEvent> event = co_await std::move(decoding);
        if (self->cancelled_) {
            co_return std::nullopt;
        }
        if (!event) {
            // An end without a done event is a broken connection, even if text has arrived. After
            // done, the result itself still has to be fetched through recover().
            if (!self->done_) {
                throw UserApiException(QStringLiteral("连接中断，请恢复原请求"));
            }
            auto recovering = repository->recover(self->working_);
            Json recovered = co_await std::move(recovering);
            self->phase_ = Phase::ended;
            co_return recovered;
        }
        bool thinking = false;
        if (event->type == QLatin1String("meta")) {
            self->working_["invocationId"] = event->invocationId.value_or(QString()).toStdString();
            self->working_["status"] = "RUNNING";
            auto storing = repository->store(self->working_);
            co_await std::move(storing);
        } else if (event->type == QLatin1String("message")) {
            self->text_ += event->content.value_or(QString());
        } else if (event->type == QLatin1String("done")) {
            self->done_ = true;
        } else {
            thinking = event->type == QLatin1String("thinking");
        }
        // partialText and thinking go only into this copy, so they are not written to the store.
        // The text is everything so far: messages "ab" and "c" give "ab", then "abc". Events of
        // other types are emitted too, with the text unchanged.
        Json copy = self->working_;
        copy["partialText"] = self->text_.toStdString();
        copy["thinking"] = thinking;
        item = std::move(copy);
    } catch (...) {
        // Kept for later, as co_await is not allowed in a handler and failed() has to wait.
        failure = std::current_exception();
    }
    // Cancellation is tested before the failure, so an error that arrives after cancel() is not
    // stored as UNKNOWN. The document keeps its last stored status, from which a later stream can
    // recover it.
    if (self->cancelled_) {
        co_return std::nullopt;
    }
    if (failure) {
        auto handling = self->failed(failure);
        co_return co_await std::move(handling);
    }
    co_return item;
}

// A failure after the request may have gone out: stored as open, then settled by its id.
QCoro::Task<std::optional<Json>> CoffeeSendStream::failed(std::exception_ptr failure) {
    const auto self = shared_from_this();
    const std::shared_ptr<const CoffeeRepository> repository = self->repository_;
    self->phase_ = Phase::ended;
    if (self->decoder_) {
        self->decoder_->cancel();
    }
    self->working_["error"] = errorText(failure).toStdString();
    if (statusText(self->working_) != QLatin1String("SUCCEEDED")) {
        self->working_["status"] = "UNKNOWN";
    }
    Json last = self->working_;
    // An error in either step is swallowed, so the reader still gets a document with the first
    // failure's text in it. If store() throws, recover() is not tried and the working document is
    // returned.
    try {
        auto storing = repository->store(self->working_);
        co_await std::move(storing);
        auto recovering = repository->recover(self->working_);
        last = co_await std::move(recovering);
    } catch (...) {
    }
    // A refusal takes three reads to finish: the NOT_FOUND document, the exception, then nullopt.
    // After a 503 or a lost connection the document is the last item, with its error text inside.
    if (isDefiniteRefusal(failure) && statusText(last) == QLatin1String("NOT_FOUND")) {
        // The service refused the request before it ran: its reason follows the document.
        self->finalFailure_ = failure;
    }
    co_return last;
}

}  // namespace verdane
