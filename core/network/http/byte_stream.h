#pragma once
// A single-subscription stream of byte chunks with back-pressure, used for
// request and response bodies. Producers drive a ByteStreamController;
// consumers listen to its signals and may pause, resume or cancel.
#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace verdane {

class ByteStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts delivery; a stream can be listened to once.
    virtual void listen() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops delivery for good; no further signals.
    virtual void cancel() = 0;
    virtual bool isListened() const = 0;
    virtual bool isPaused() const = 0;

Q_SIGNALS:
    void chunk(const QByteArray& bytes);
    void failed(std::exception_ptr error);
    // The end of the stream, after the last chunk or a failure.
    void done();
};

class ByteStreamController : public ByteStream {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> onListen;
        std::function<void()> onPause;
        std::function<void()> onResume;
        std::function<void()> onCancel;
    };

    explicit ByteStreamController(QObject* parent = nullptr) : ByteStream(parent) {}
    void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

    // Producer side. Events before listen() are buffered in order.
    void add(const QByteArray& bytes);
    void addError(std::exception_ptr error);
    void close();
    bool isClosed() const { return closed_; }

    void listen() override;
    void pause() override;
    void resume() override;
    void cancel() override;
    bool isListened() const override { return listened_; }
    bool isPaused() const override { return paused_; }

private:
    struct Event {
        enum Kind { Chunk, Error, Done } kind;
        QByteArray bytes;
        std::exception_ptr error;
    };
    void deliver(Event event);
    void flush();

    Handlers handlers_;
    std::vector<Event> pending_;
    bool listened_ = false;
    bool paused_ = false;
    bool closed_ = false;
    bool cancelled_ = false;
};

// A stream over one buffer (or nothing), delivered in slices of at most `sliceSize`.
ByteStreamController* makeByteStream(const QByteArray& bytes, QObject* parent = nullptr, qsizetype sliceSize = 65536);

// Pull-style reading of a stream: each next() resolves with one chunk, or nullopt
// at the end; a failure of the stream is rethrown. Pauses the stream between calls.
class ByteStreamReader : public QObject {
    Q_OBJECT
public:
    explicit ByteStreamReader(ByteStream& stream);
    QCoro::Task<std::optional<QByteArray>> next();

Q_SIGNALS:
    void wake();

private:
    ByteStream& stream_;
    std::vector<QByteArray> chunks_;
    std::exception_ptr error_;
    bool done_ = false;
};

// Reads the whole stream; fails with the stream's error.
QCoro::Task<QByteArray> readAll(ByteStream& stream);

}  // namespace verdane
