/*
 * Turns the signals of a body stream into chunks that are pulled one by one. Each signal handler
 * records its outcome and emits settled(), which wakes a waiting next(); that then checks close,
 * queued chunk, failure and end in this order, and what remains is the timeout.
 */
#include "core/network/http/paced_body_reader.h"

#include "core/di/guard.h"
#include "core/network/windows_http/windows_http_error.h"

#include <QCoroSignal>

namespace verdane {

PacedBodyReader::PacedBodyReader(std::shared_ptr<ByteStream> stream, std::shared_ptr<CancelToken> closed,
                                 int sendTimeoutMs)
    : stream_(std::move(stream)), closed_(std::move(closed)) {
    timer_.setSingleShot(true);
    timer_.setInterval(sendTimeoutMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        Q_EMIT settled();
    });
    connect(stream_.get(), &ByteStream::chunk, this, [this](const QByteArray& bytes) {
        chunks_.push_back(bytes);
        // The stream rests after each chunk until next() or takeReady() finds the queue empty and
        // resumes it.
        stream_->pause();
        Q_EMIT settled();
    });
    connect(stream_.get(), &ByteStream::failed, this, [this](std::exception_ptr error) {
        if (!error_) {
            error_ = std::move(error);
        }
        Q_EMIT settled();
    });
    connect(stream_.get(), &ByteStream::done, this, [this] {
        done_ = true;
        Q_EMIT settled();
    });
    connect(closed_.get(), &CancelToken::cancelled, this, &PacedBodyReader::settled);
}

PacedBodyReader::~PacedBodyReader() {
    // A stream that neither ended nor failed is still producing for a reader that is going away.
    if (!done_ && !error_) {
        stream_->cancel();
    }
}

QCoro::Task<std::optional<QByteArray>> PacedBodyReader::next() {
    const auto self = guardOf(this);
    if (chunks_.empty() && !error_ && !done_ && !closed_->isCancelled()) {
        timedOut_ = false;
        timer_.start();
        if (!stream_->isListened()) {
            stream_->listen();
        } else {
            stream_->resume();
        }
        // The stream may have answered inside listen() or resume(). settled() has then already
        // fired, and waiting for it now would miss it.
        if (!hasOutcome()) {
            auto signalled = qCoro(this, &PacedBodyReader::settled);
            co_await std::move(signalled);
            // The reader may be destroyed during the wait; its members must not be touched then.
            if (!self) {
                throw WindowsHttpError::cancelled();
            }
        }
        timer_.stop();
    }
    if (closed_->isCancelled()) {
        throw WindowsHttpError::cancelled();
    }
    // Chunks go before the failure or end, so bytes received earlier are not lost.
    if (!chunks_.empty()) {
        QByteArray bytes = std::move(chunks_.front());
        chunks_.pop_front();
        co_return bytes;
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
    if (done_) {
        co_return std::nullopt;
    }
    throw WindowsHttpError(12002, QStringLiteral("send"));
}

std::optional<QByteArray> PacedBodyReader::takeReady() {
    // Starts no timer. A chunk that arrives later stays queued for the next call.
    if (chunks_.empty() && !error_ && !done_ && !closed_->isCancelled()) {
        if (!stream_->isListened()) {
            stream_->listen();
        } else {
            stream_->resume();
        }
    }
    if (chunks_.empty() || closed_->isCancelled()) {
        return std::nullopt;
    }
    QByteArray bytes = std::move(chunks_.front());
    chunks_.pop_front();
    return bytes;
}

}  // namespace verdane
