/*
 * Turns a byte stream that pushes its data into one that is read by asking. The slots only store a
 * chunk, the first error or the end and then call wake(); next() waits until one of these is there
 * and hands it out. Chunks already stored go out before a failure or the end, so data received
 * ahead of either still reaches the reader.
 */
#include "core/network/ai_stream/ai_stream_body.h"

#include "core/di/guard.h"

#include <QCoroSignal>

namespace verdane {

AiStreamBody::AiStreamBody(std::shared_ptr<ByteStream> body) : body_(std::move(body)) {
    connect(body_.get(), &ByteStream::chunk, this, [this](const QByteArray& bytes) {
        chunks_.push_back(bytes);
        // With a limit of 4, the fourth stored chunk pauses the body; once next() takes one, three
        // are left and askForMore() resumes it.
        if (qsizetype(chunks_.size()) >= kAiStreamChunksAhead) {
            body_->pause();
        }
        wake();
    });
    connect(body_.get(), &ByteStream::failed, this, [this](std::exception_ptr error) {
        if (!error_) {
            error_ = std::move(error);
        }
        wake();
    });
    connect(body_.get(), &ByteStream::done, this, [this] {
        ended_ = true;
        wake();
    });
}

AiStreamBody::~AiStreamBody() { body_->cancel(); }

void AiStreamBody::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    chunks_.clear();
    body_->cancel();
    wake();
}

// One wake per wait: the resumption is queued, and a second one would resume
// a reader that has already gone on.
void AiStreamBody::wake() {
    if (waiting_) {
        waiting_ = false;
        Q_EMIT changed();
    }
}

void AiStreamBody::askForMore() {
    if (cancelled_ || ended_ || error_) {
        return;
    }
    if (!body_->isListened()) {
        body_->listen();
    } else {
        body_->resume();
    }
}

QCoro::Task<std::optional<QByteArray>> AiStreamBody::next() {
    // This object may be destroyed while the task is suspended, so the guard is tested after each
    // wait, before a member is touched.
    const auto self = guardOf(this);
    if (!settled()) {
        askForMore();
    }
    while (!settled()) {
        waiting_ = true;
        auto signalled = qCoro(this, &AiStreamBody::changed);
        co_await std::move(signalled);
        if (!self) {
            co_return std::nullopt;
        }
    }
    if (!chunks_.empty()) {
        QByteArray bytes = std::move(chunks_.front());
        chunks_.pop_front();
        // The next chunks come while this one is decoded.
        askForMore();
        co_return bytes;
    }
    // The error stays stored, so a further call fails again instead of reporting a normal end.
    if (error_) {
        std::rethrow_exception(error_);
    }
    co_return std::nullopt;
}

}  // namespace verdane
