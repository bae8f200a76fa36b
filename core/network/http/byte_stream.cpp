/*
 * Queues the chunks, errors and end of a stream, and hands them out as signals only while someone
 * listens and has not paused. Events go into one queue, which deliver() fills and flush() empties
 * in order. ByteStreamReader turns the signals into awaited calls: it pauses the stream after each
 * chunk, and its next() listens or resumes when it has nothing stored. readAll() loops over next()
 * until the end.
 */
#include "core/network/http/byte_stream.h"
#include "core/di/guard.h"

#include <QCoroSignal>

#include <algorithm>
#include <memory>

namespace verdane {

void ByteStreamController::add(const QByteArray& bytes) {
    if (closed_ || cancelled_) {
        return;
    }
    deliver({Event::Chunk, bytes, nullptr});
}

void ByteStreamController::addError(std::exception_ptr error) {
    if (closed_ || cancelled_) {
        return;
    }
    deliver({Event::Error, {}, std::move(error)});
}

void ByteStreamController::close() {
    if (closed_) {
        return;
    }
    // Set before the end is queued, so nothing can be added behind it; chunks still waiting go out
    // first.
    closed_ = true;
    if (!cancelled_) {
        deliver({Event::Done, {}, nullptr});
    }
}

void ByteStreamController::deliver(Event event) {
    pending_.push_back(std::move(event));
    flush();
}

void ByteStreamController::flush() {
    // The state is tested again before each event because a slot may pause or cancel during the
    // signal. The event leaves the queue before it is emitted, since cancel() clears that queue.
    while (listened_ && !paused_ && !cancelled_ && !pending_.empty()) {
        Event event = std::move(pending_.front());
        pending_.erase(pending_.begin());
        switch (event.kind) {
            case Event::Chunk:
                Q_EMIT chunk(event.bytes);
                break;
            case Event::Error:
                Q_EMIT failed(event.error);
                break;
            case Event::Done:
                Q_EMIT done();
                break;
        }
    }
}

void ByteStreamController::listen() {
    if (listened_) {
        return;
    }
    listened_ = true;
    if (handlers_.onListen) {
        handlers_.onListen();
    }
    flush();
}

void ByteStreamController::pause() {
    if (paused_ || cancelled_) {
        return;
    }
    paused_ = true;
    if (handlers_.onPause) {
        handlers_.onPause();
    }
}

void ByteStreamController::resume() {
    if (!paused_ || cancelled_) {
        return;
    }
    paused_ = false;
    // What queued up during the pause goes out before the producer is asked for more; a slot that
    // pauses again here keeps onResume from running.
    flush();
    if (handlers_.onResume && !paused_) {
        handlers_.onResume();
    }
}

void ByteStreamController::cancel() {
    if (cancelled_) {
        return;
    }
    cancelled_ = true;
    pending_.clear();
    if (handlers_.onCancel) {
        handlers_.onCancel();
    }
}

ByteStreamController* makeByteStream(const QByteArray& bytes, QObject* parent, qsizetype sliceSize) {
    auto* stream = new ByteStreamController(parent);
    // Slices are cut as they are asked for, so the stream never holds a
    // second copy of the whole buffer. A slice that is the whole buffer is the
    // buffer itself, shared: sliced() would copy it.
    auto offset = std::make_shared<qsizetype>(0);
    // The offset moves on before add(), whose slots may re-enter this function. With 150000 bytes
    // and slices of 65536, the chunks are 65536, 65536 and 18928 bytes and the offset ends at
    // 196608, hence the test with >=. An empty buffer only closes.
    auto feed = [stream, bytes, offset, sliceSize] {
        while (!stream->isPaused() && *offset < bytes.size()) {
            const qsizetype start = *offset;
            const qsizetype count = std::min(sliceSize, bytes.size() - start);
            *offset += sliceSize;
            stream->add(count == bytes.size() ? bytes : bytes.sliced(start, count));
        }
        if (*offset >= bytes.size()) {
            stream->close();
        }
    };
    stream->setHandlers(
        {.onListen = feed, .onResume = feed, .onCancel = [offset, size = bytes.size()] { *offset = size; }});
    return stream;
}

ByteStreamReader::ByteStreamReader(ByteStream& stream) : QObject(&stream), stream_(stream) {
    connect(&stream_, &ByteStream::chunk, this, [this](const QByteArray& bytes) {
        chunks_.push_back(bytes);
        stream_.pause();
    });
    connect(&stream_, &ByteStream::failed, this, [this](std::exception_ptr error) {
        if (!error_) {
            error_ = std::move(error);
        }
    });
    // One wake per wait: the end that follows a failure wakes nobody, or a
    // second queued wake would resume a reader that has already finished.
    connect(&stream_, &ByteStream::done, this, [this] {
        const bool failedBefore = error_ != nullptr;
        done_ = true;
        if (!failedBefore) {
            Q_EMIT wake();
        }
    });
    // Connected after the slots above, so a chunk or error is stored before the waiting next() is
    // woken.
    connect(&stream_, &ByteStream::chunk, this, &ByteStreamReader::wake);
    connect(&stream_, &ByteStream::failed, this, &ByteStreamReader::wake);
}

QCoro::Task<std::optional<QByteArray>> ByteStreamReader::next() {
    const auto self = guardOf(this);
    while (chunks_.empty() && !error_ && !done_) {
        if (!stream_.isListened()) {
            stream_.listen();
        } else {
            stream_.resume();
        }
        // listen() and resume() can deliver at once; waiting then would miss a wake that was
        // already emitted.
        if (!chunks_.empty() || error_ || done_) {
            break;
        }
        auto signalled = qCoro(this, &ByteStreamReader::wake);
        co_await std::move(signalled);
        if (!self) {
            co_return std::nullopt;
        }
    }
    // Stored chunks come before the error, so data received ahead of a failure still reaches the
    // caller.
    if (!chunks_.empty()) {
        QByteArray bytes = std::move(chunks_.front());
        chunks_.erase(chunks_.begin());
        co_return bytes;
    }
    if (error_) {
        std::rethrow_exception(error_);
    }
    co_return std::nullopt;
}

QCoro::Task<QByteArray> readAll(ByteStream& stream) {
    auto* reader = new ByteStreamReader(stream);
    const auto guard = guardOf(reader);
    QByteArray all;
    try {
        while (true) {
            auto reading = reader->next();
            const std::optional<QByteArray> bytes = co_await std::move(reading);
            if (!bytes) {
                break;
            }
            all.append(*bytes);
        }
    } catch (...) {
        // The reader is a child of the stream and may have gone with it, so it is deleted only
        // while the guard holds.
        if (guard) {
            delete guard.get();
        }
        throw;
    }
    if (guard) {
        delete guard.get();
    }
    co_return all;
}

}  // namespace verdane
