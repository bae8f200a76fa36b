#include "core/network/windows_http/windows_http_adapter.h"

#include "core/error/platform_errors.h"
#include "core/network/http/paced_body_reader.h"
#include "core/network/windows_http/delivery_scope.h"
#include "core/network/windows_http/parse_windows_headers.h"
#include "core/network/api/request_extra.h"
#include "core/network/windows_http/windows_http_failure.h"
#include "core/network/windows_http/windows_http_request_checks.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace verdane {

namespace {

constexpr int kDefaultConnectMs = 20000;
constexpr int kDefaultSendMs = 30000;
constexpr int kDefaultReceiveMs = 60000;

WindowsHttpError invalidLength() { return WindowsHttpError(-1002, QStringLiteral("length")); }

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct WindowsHttpAdapter::State {
    qsizetype maxBufferedBody = windowsHttpLimits::maxBufferedBody;
    bool closed = false;
    quint64 nextId = 1;
    std::map<quint64, std::weak_ptr<Request>> active;
};

// One fetch: its exchange, the one-shot close and the response body's stream.
struct WindowsHttpAdapter::Request {
    Request(std::weak_ptr<State> owner, quint64 requestId, std::unique_ptr<WindowsHttpExchange> made,
            HttpRequestOptions requestOptions)
        : state(std::move(owner)), id(requestId), exchange(std::move(made)), options(std::move(requestOptions)) {}

    ~Request() {
        close();
        // Never deleted inside one of its own callbacks: the answer it
        // delivers is what ends a request.
        DeliveryScope::deleteLater([doomed = exchange.release()] { delete doomed; });
    }

    // Runs at most once: marks the request closed, fires the closed signal,
    // closes the exchange and leaves the active map.
    void close() {
        if (closed) {
            return;
        }
        closed = true;
        if (closedSignal) {
            closedSignal->cancel();
        }
        exchange->close();
        if (auto owner = state.lock()) {
            owner->active.erase(id);
        }
    }

    bool stopped() const { return cancelled || closed; }
    void checkRunning() const {
        if (stopped()) {
            throw WindowsHttpError::cancelled();
        }
    }

    std::weak_ptr<State> state;
    quint64 id;
    std::unique_ptr<WindowsHttpExchange> exchange;
    HttpRequestOptions options;
    // Fires on close; made only for a request with a body to pace or a cancel token to follow.
    std::shared_ptr<CancelToken> closedSignal;
    bool cancelled = false;
    bool closed = false;
    bool noBody = false;
    bool finished = false;
};

namespace {

using Request = WindowsHttpAdapter::Request;

// The response body: chunks of the exchange while the consumer listens; the
// end of a cancelled or closed request is a cancel failure, never a short body.
std::shared_ptr<ByteStreamController> responseStream(const std::shared_ptr<Request>& request) {
    auto controller = std::make_shared<ByteStreamController>();
    ByteStreamController* raw = controller.get();
    ByteStream& source = request->exchange->body();
    auto finish = [raw, request] {
        if (request->finished) {
            return;
        }
        request->finished = true;
        raw->close();
        request->close();
    };
    QObject::connect(&source, &ByteStream::chunk, raw, [raw](const QByteArray& bytes) { raw->add(bytes); });
    QObject::connect(&source, &ByteStream::failed, raw, [raw, request, finish](std::exception_ptr error) {
        if (request->finished) {
            return;
        }
        request->exchange->body().cancel();
        raw->addError(convertedTransportError(error, request->options));
        finish();
    });
    QObject::connect(&source, &ByteStream::done, raw, [raw, request, finish] {
        if (request->finished) {
            return;
        }
        if (request->stopped()) {
            raw->addError(std::make_exception_ptr(windowsHttpFailure(WindowsHttpError::cancelled(), request->options)));
        }
        finish();
    });
    // A body dropped unread still ends its exchange.
    QObject::connect(raw, &QObject::destroyed, [weak = std::weak_ptr<Request>(request)] {
        if (auto alive = weak.lock()) {
            alive->close();
        }
    });
    raw->setHandlers({
        .onListen =
            [request, finish] {
                if (request->noBody) {
                    finish();
                } else {
                    request->exchange->body().listen();
                }
            },
        .onPause = [request] { request->exchange->body().pause(); },
        .onResume = [request] { request->exchange->body().resume(); },
        .onCancel =
            [request] {
                request->finished = true;
                request->exchange->body().cancel();
                request->close();
            },
    });
    return controller;
}

// Chunks go to the exchange whole, each refused before it would pass the
// declared length.
void checkChunk(const Request& request, const QByteArray& chunk, qint64 written, qint64 length) {
    request.checkRunning();
    if (written + chunk.size() > length) {
        throw invalidLength();
    }
}

// The chunks a body hands over at once after `chunk` join it in one crossing
// to the worker, up to this many bytes: a body streamed from memory or a file
// then costs the two threads a hand-over per batch rather than per chunk.
constexpr qint64 kWriteBatchBytes = 1024 * 1024;

// Writes `chunk` and the chunks ready behind it; a ready chunk that would pass
// the declared length is left in `held`, so that what is before it is written
// first and it is refused on its own.
QCoro::Task<> writeBatch(WindowsHttpExchange& exchange, const Request& request, PacedBodyReader* reader,
                         QByteArray chunk, std::optional<QByteArray>& held, qint64& written, qint64 length) {
    checkChunk(request, chunk, written, length);
    qint64 batched = chunk.size();
    std::vector<QByteArray> chunks;
    if (!chunk.isEmpty()) {
        chunks.push_back(std::move(chunk));
    }
    while (reader != nullptr && batched < kWriteBatchBytes) {
        std::optional<QByteArray> more = reader->takeReady();
        if (!more) {
            break;
        }
        if (written + batched + more->size() > length) {
            held = std::move(more);
            break;
        }
        batched += more->size();
        if (!more->isEmpty()) {
            chunks.push_back(std::move(*more));
        }
    }
    if (chunks.empty()) {
        co_return;
    }
    request.checkRunning();
    auto writing = exchange.writeChunks(std::move(chunks));
    co_await std::move(writing);
    written += batched;
}

}  // namespace

WindowsHttpAdapter::WindowsHttpAdapter(WindowsHttpExchangeFactory exchangeFactory, qsizetype maxBufferedBody)
    : exchangeFactory_(std::move(exchangeFactory)), state_(std::make_shared<State>()) {
    state_->maxBufferedBody = maxBufferedBody;
}

WindowsHttpAdapter::~WindowsHttpAdapter() = default;

QCoro::Task<HttpResponseBody> WindowsHttpAdapter::fetch(HttpRequestOptions requestOptions,
                                                        std::shared_ptr<ByteStream> body,
                                                        std::shared_ptr<CancelToken> cancel) {
    const std::shared_ptr<State> state = state_;
    if (state->closed) {
        throw StateError(QStringLiteral("HTTP adapter is closed"));
    }
    const quint64 id = state->nextId++;
    // The request keeps the one copy of the options (its failures name them).
    auto request = std::make_shared<Request>(state, id, exchangeFactory_(), std::move(requestOptions));
    const HttpRequestOptions& options = request->options;
    state->active.emplace(id, request);
    if (cancel || body) {
        request->closedSignal = std::make_shared<CancelToken>();
    }
    if (cancel) {
        auto onCancel = [weak = std::weak_ptr<Request>(request)] {
            if (auto alive = weak.lock()) {
                alive->cancelled = true;
                alive->close();
            }
        };
        QObject::connect(cancel.get(), &CancelToken::cancelled, request->closedSignal.get(), onCancel);
        if (cancel->isCancelled()) {
            onCancel();
        }
    }

    try {
        const QUrl uri = options.uri();
        checkTarget(uri, options.method);
        OutgoingHeaders headers = outgoingHeaders(options.headers);
        const std::optional<qint64> declared = declaredLength(headers);
        const int sendMs = timeoutMs(options.sendTimeout, kDefaultSendMs);

        std::unique_ptr<PacedBodyReader> reader;
        if (body) {
            reader = std::make_unique<PacedBodyReader>(body, request->closedSignal, sendMs);
        }
        std::optional<QByteArray> buffered;
        qint64 length = 0;
        if (!reader) {
            if (declared.value_or(0) != 0) {
                throw invalidLength();
            }
        } else if (!declared) {
            QByteArray all;
            while (true) {
                request->checkRunning();
                auto pendingChunk = reader->next();
                std::optional<QByteArray> chunk = co_await std::move(pendingChunk);
                if (!chunk) {
                    break;
                }
                request->checkRunning();
                if (all.size() + chunk->size() > state->maxBufferedBody) {
                    throw WindowsHttpError(-1003, QStringLiteral("length"));
                }
                all.append(*chunk);
            }
            length = all.size();
            buffered = std::move(all);
        } else {
            length = *declared;
        }
        if (length < 0 || length > windowsHttpLimits::maxLength) {
            throw invalidLength();
        }
        // A declared body whose first chunk is all of it (a body the caller
        // holds in memory) goes with the open too, once the stream has ended.
        std::optional<QByteArray> first;
        if (reader && declared) {
            request->checkRunning();
            auto pendingChunk = reader->next();
            first = co_await std::move(pendingChunk);
            request->checkRunning();
            if (first && first->size() > length) {
                throw invalidLength();
            }
            if (first && first->size() == length) {
                std::optional<QByteArray> more;
                do {
                    auto pendingMore = reader->next();
                    more = co_await std::move(pendingMore);
                    request->checkRunning();
                } while (more && more->isEmpty());
                if (more) {
                    throw invalidLength();
                }
                buffered = std::move(first);
                first.reset();
            }
        }

        removeOutgoingHeader(headers, QStringLiteral("content-length"));
        const bool decompress = !requestExtra::holdsBool(options.extra, requestExtra::nativeAutoDecompress, false);
        if (!decompress) {
            setOutgoingHeader(headers, QStringLiteral("accept-encoding"), {QStringLiteral("identity")});
        }
        // The worker receives the answer as soon as the body is written and,
        // unless the caller streams the body, reads (and decodes) all of it.
        WindowsHttpConfiguration configuration{
            .url = options.encodedUri(),
            .method = options.method,
            .length = length,
            .headers = headerLines(headers),
            .connectMs = timeoutMs(options.connectTimeout, kDefaultConnectMs),
            .sendMs = sendMs,
            .receiveMs = receiveTimeoutMs(options.receiveTimeout, kDefaultReceiveMs),
            .decompress = decompress,
            .finish = true,
            .collect = options.responseType != ResponseType::stream,
            .decodeJson = options.responseType == ResponseType::json,
            .skipSucceededData = options.skipSucceededData,
            .maxCollectedBytes = options.maxAnswerBytes,
        };
        if (options.responseType == ResponseType::json) {
            configuration.answerReader = options.answerReader;
        }
        // The whole body crosses with the open, uncopied.
        const qint64 carried = buffered ? buffered->size() : 0;
        if (carried > 0) {
            configuration.body = std::move(*buffered);
        }

        request->checkRunning();
        WindowsHttpExchange& exchange = *request->exchange;
        auto opening = exchange.open(std::move(configuration));
        co_await std::move(opening);

        qint64 written = carried;
        if (reader && !buffered) {
            // The first chunk, read before the open, leads the first batch.
            std::optional<QByteArray> held = std::move(first);
            while (true) {
                request->checkRunning();
                std::optional<QByteArray> chunk = std::exchange(held, std::nullopt);
                if (!chunk) {
                    auto pendingChunk = reader->next();
                    chunk = co_await std::move(pendingChunk);
                }
                if (!chunk) {
                    break;
                }
                auto writing = writeBatch(exchange, *request, reader.get(), std::move(*chunk), held, written, length);
                co_await std::move(writing);
            }
        }
        reader.reset();
        request->checkRunning();
        if (written != length) {
            throw invalidLength();
        }

        auto pendingHead = exchange.finish();
        WindowsHttpHead head = co_await std::move(pendingHead);
        HttpResponseHeaders responseHeaders =
            head.headers ? std::move(*head.headers) : parseWindowsHeaders(head.rawHeaders);
        if (decompress) {
            const QString encoding = responseHeaders.value(QStringLiteral("content-encoding")).value(0).toLower();
            if (encoding == QLatin1String("gzip") || encoding == QLatin1String("deflate")) {
                responseHeaders.remove(QStringLiteral("content-encoding"));
                responseHeaders.remove(QStringLiteral("content-length"));
            }
        }
        request->noBody = options.method == QLatin1String("HEAD") || head.statusCode == 204 || head.statusCode == 304;
        if (request->noBody) {
            request->close();
        }

        HttpResponseBody response;
        if (head.body) {
            // Read whole by the worker, which has released the request.
            response.whole = request->noBody ? std::make_shared<HttpWholeBody>() : std::move(head.body);
            request->close();
        } else {
            response.stream = responseStream(request);
        }
        response.statusCode = head.statusCode;
        response.headers = std::move(responseHeaders);
        response.isRedirect = isRedirectStatus(head.statusCode);
        response.statusMessage = windowsStatusMessage(head.rawHeaders);
        response.close = [weak = std::weak_ptr<Request>(request)] {
            if (auto alive = weak.lock()) {
                alive->close();
            }
        };
        co_return response;
    } catch (const WindowsHttpError& error) {
        request->close();
        throw windowsHttpFailure(error, options);
    } catch (...) {
        request->close();
        throw;
    }
}

void WindowsHttpAdapter::close(bool force) {
    state_->closed = true;
    if (!force) {
        return;
    }
    const auto running = state_->active;
    for (const auto& [id, weak] : running) {
        if (auto request = weak.lock()) {
            request->close();
        }
    }
    state_->active.clear();
}

}  // namespace verdane
