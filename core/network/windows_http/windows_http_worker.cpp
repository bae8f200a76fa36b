#include "core/network/windows_http/windows_http_worker.h"

#include "core/network/http/http_whole_body.h"
#include "core/network/http/response_decoding.h"
#include "core/network/windows_http/parse_windows_headers.h"
#include "core/network/windows_http/windows_http_bindings.h"
#include "core/network/windows_http/windows_http_cancel.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_exchange.h"
#include "core/network/windows_http/windows_http_request_checks.h"
#include "core/network/windows_http/windows_http_worker_threads.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace verdane {

namespace {

constexpr qsizetype kBufferSize = VERDANE_HTTP_BUFFER_SIZE;
// A body past its announced length is kept in pieces of this size until it is whole.
constexpr qsizetype kPieceSize = 256 * 1024;

const char16_t* native(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

}  // namespace

struct WindowsHttpWorker::Inbox {
    struct Message {
        Step step;
        std::vector<QByteArray> chunks;
    };

    // The next message, or nullopt once every sender is gone and none is left.
    std::optional<Message> take() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !messages.empty() || sendersGone; });
        if (messages.empty()) {
            return std::nullopt;
        }
        Message message = std::move(messages.front());
        messages.erase(messages.begin());
        return message;
    }

    void put(Message message) {
        {
            std::lock_guard lock(mutex);
            messages.push_back(std::move(message));
        }
        wake.notify_one();
    }

    void sendersLeft() {
        {
            std::lock_guard lock(mutex);
            sendersGone = true;
        }
        wake.notify_one();
    }

    std::mutex mutex;
    std::condition_variable wake;
    // Few at a time (a write, or the reads kept ahead); unlike a deque, it
    // allocates nothing until the first message.
    std::vector<Message> messages;
    bool sendersGone = false;
};

struct WindowsHttpWorker::Sender {
    explicit Sender(std::shared_ptr<Inbox> target) : inbox(std::move(target)) {}
    ~Sender() { inbox->sendersLeft(); }
    std::shared_ptr<Inbox> inbox;
};

void WindowsHttpWorker::send(Step step, std::vector<QByteArray> chunks) const {
    if (sender_) {
        sender_->inbox->put({step, std::move(chunks)});
    }
}

namespace {

using Step = WindowsHttpWorker::Step;
using Inbox = WindowsHttpWorker::Inbox;

// One request's run on the worker thread, from loading the library to release.
class WorkerRun {
public:
    WorkerRun(Inbox& inbox, WindowsHttpConfiguration configuration, WindowsHttpPort mainPort,
              std::shared_ptr<WindowsHttpCancel> cancel, WindowsHttpThreadHandOn handOn)
        : inbox_(inbox),
          mainPort_(std::move(mainPort)),
          configuration_(std::move(configuration)),
          cancel_(std::move(cancel)),
          handOn_(std::move(handOn)) {}
    ~WorkerRun() {
        if (exitNotice_) {
            mainPort_.send({});
        }
    }
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    // Begins the request, then takes the inbox's messages until the run ends.
    void run() {
        begin();
        while (!finished_) {
            std::optional<Inbox::Message> message = inbox_.take();
            if (!message) {
                end({});
            } else {
                handle(*message);
            }
        }
    }

private:
    void begin() {
        try {
            bindings_ = WindowsHttpBindings::shared(configuration_.libraryPath);
            id_ = bindings_->create(native(configuration_.url), native(configuration_.method), configuration_.length,
                                    configuration_.connectMs, configuration_.sendMs, configuration_.receiveMs,
                                    configuration_.decompress ? 1 : 0);
            if (id_ == 0) {
                throw WindowsHttpError(87, QStringLiteral("create"), 0);
            }
            cancel_->enter(bindings_, id_);
            stage_ = QStringLiteral("connect");
            check(bindings_->send(id_, native(configuration_.headers)));
            if (configuration_.body) {
                writeToLibrary(*configuration_.body);
                configuration_.body.reset();
            }
            if (configuration_.finish && written_ == configuration_.length) {
                finish();
            } else {
                mainPort_.send({QStringLiteral("sent")});
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    void handle(const Inbox::Message& message) {
        try {
            switch (message.step) {
                case Step::write:
                    write(message.chunks);
                    break;
                case Step::finish:
                    finish();
                    break;
                case Step::read:
                    read();
                    break;
                case Step::close:
                    end({});
                    break;
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    // Chunks of any size cross once; the library takes them a buffer's worth
    // at a time, read where the message put them: no copy on the way.
    void write(const std::vector<QByteArray>& chunks) {
        for (const QByteArray& chunk : chunks) {
            writeToLibrary(chunk);
        }
        mainPort_.send({QStringLiteral("written")});
        if (configuration_.finish && written_ == configuration_.length) {
            finish();
        }
    }

    void writeToLibrary(const QByteArray& chunk) {
        stage_ = QStringLiteral("send");
        for (qsizetype offset = 0; offset < chunk.size(); offset += kBufferSize) {
            const qsizetype count = std::min(kBufferSize, chunk.size() - offset);
            check(bindings_->write(id_, reinterpret_cast<const quint8*>(chunk.constData() + offset),
                                   static_cast<quint32>(count)));
        }
        written_ += chunk.size();
    }

    void finish() {
        stage_ = QStringLiteral("receive");
        check(bindings_->receive(id_));
        const qint32 status = bindings_->status(id_);
        const char16_t* text = bindings_->headers(id_);
        const QString rawHeaders = text != nullptr ? QString::fromUtf16(text) : QString();
        const std::optional<HttpResponseHeaders> parsed = parsedHeaders(rawHeaders);
        const QVariant parsedValue = parsed ? QVariant::fromValue(*parsed) : QVariant();
        if (!configuration_.collect) {
            mainPort_.send({QStringLiteral("headers"), status, rawHeaders, QVariant(), parsedValue});
            return;
        }
        auto body = std::make_shared<HttpWholeBody>(wholeBody(parsed, rawHeaders));
        // Released before the answer leaves, so a request the answer starts finds the connection free.
        end({QStringLiteral("headers"), status, rawHeaders, QVariant::fromValue(std::move(body)), parsedValue});
    }

    // Header text that does not parse goes without: the main thread's parse then fails as it would have.
    static std::optional<HttpResponseHeaders> parsedHeaders(const QString& rawHeaders) {
        try {
            return parseWindowsHeaders(rawHeaders);
        } catch (...) {
            return std::nullopt;
        }
    }

    // The only value of a lower-cased header, from the parsed head, or from
    // its text when it did not parse.
    static std::optional<QString> singleHeader(const std::optional<HttpResponseHeaders>& parsed,
                                               const QString& rawHeaders, const QString& name) {
        if (!parsed) {
            return windowsSingleHeader(rawHeaders, name);
        }
        const auto found = parsed->constFind(name);
        if (found == parsed->cend() || found->size() != 1) {
            return std::nullopt;
        }
        return found->first();
    }

    // Read straight into the body, so each byte is copied once, out of the
    // library: into the room the announced length made, so that a body of that
    // length is one allocation of its size. Past that room the bytes go into
    // pieces joined once at the end: growing one buffer by doubling leaves each
    // outgrown buffer behind in the allocator, and a small compressed answer
    // that inflates to the bound would hold several times the bound. The bytes
    // counted are those after decompression, so with a bound the body never
    // holds more than one piece past it, however small the compressed answer.
    HttpWholeBody wholeBody(const std::optional<HttpResponseHeaders>& parsed, const QString& rawHeaders) {
        stage_ = QStringLiteral("read");
        QByteArray all;
        const qint64 most = configuration_.maxCollectedBytes.value_or(windowsHttpLimits::maxLength);
        const qint64 announced =
            singleHeader(parsed, rawHeaders, QStringLiteral("content-length")).value_or(QString()).toLongLong();
        all.reserve(qsizetype(std::clamp<qint64>(announced, 0, std::min<qint64>(most, 64 * 1024 * 1024))) + 1);
        std::vector<QByteArray> pieces;
        qint64 total = 0;
        while (true) {
            QByteArray* into = &all;
            if (all.capacity() == all.size()) {
                if (pieces.empty() || pieces.back().capacity() == pieces.back().size()) {
                    pieces.emplace_back().reserve(kPieceSize);
                }
                into = &pieces.back();
            }
            const qsizetype at = into->size();
            const qsizetype room = std::min(kBufferSize, into->capacity() - at);
            into->resize(at + room);
            const qint32 count =
                bindings_->read(id_, reinterpret_cast<quint8*>(into->data() + at), static_cast<quint32>(room));
            if (count < 0) {
                throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
            }
            into->resize(at + count);
            total += count;
            if (total > most) {
                throw WindowsHttpError(windowsHttpLimits::answerTooLarge, stage_);
            }
            if (count == 0) {
                break;
            }
        }
        if (!pieces.empty()) {
            QByteArray joined;
            joined.reserve(qsizetype(total));
            joined.append(all);
            all = QByteArray();
            for (QByteArray& piece : pieces) {
                joined.append(piece);
                piece = QByteArray();
            }
            all = std::move(joined);
        }
        HttpWholeBody body;
        if (!configuration_.decodeJson) {
            body.bytes = std::move(all);
            return body;
        }
        try {
            body.json = decodeJsonBody(all, singleHeader(parsed, rawHeaders, QStringLiteral("content-type")),
                                       configuration_.skipSucceededData);
        } catch (...) {
            body.failure = std::current_exception();
            return body;
        }
        if (configuration_.answerReader) {
            body.read = readAnswerWith(*configuration_.answerReader, *body.json,
                                       std::string_view(all.constData(), std::size_t(all.size())));
        }
        return body;
    }

    // The library copies straight into the chunk that crosses to the main
    // thread. A short read is copied into a chunk of its own size, so that a
    // chunk never holds a block much larger than its bytes.
    void read() {
        stage_ = QStringLiteral("read");
        QByteArray chunk(kBufferSize, Qt::Uninitialized);
        const qint32 count = bindings_->read(id_, reinterpret_cast<quint8*>(chunk.data()), kBufferSize);
        if (count < 0) {
            throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
        }
        if (count > 0) {
            if (count > kBufferSize / 2) {
                chunk.truncate(count);
            } else {
                chunk = chunk.first(count);
            }
            mainPort_.send({QStringLiteral("data"), std::move(chunk)});
            return;
        }
        end({QStringLiteral("done")});
    }

    void check(qint32 result) {
        if (result == 0) {
            throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
        }
    }

    void failWith(std::exception_ptr failure) {
        QVariantList message;
        try {
            std::rethrow_exception(failure);
        } catch (const WindowsHttpError& error) {
            message = {QStringLiteral("error"), error.code(), error.stage(), error.secureFlags()};
        } catch (...) {
            const qint64 code = stage_ == QLatin1String("load") ? -1000 : -1001;
            message = {QStringLiteral("error"), code, stage_, qint64{0}};
        }
        end(std::move(message));
    }

    // Releases the request (exactly once, here) and hands the thread on, then
    // sends `last` when it is a message, so that what the main thread starts
    // on it finds the connection and a thread free. The exit notice follows
    // only a run that ended without a last word.
    void end(QVariantList last) {
        if (finished_) {
            return;
        }
        finished_ = true;
        cancel_->withdraw();
        if (id_ != 0) {
            try {
                bindings_->release(id_);
            } catch (const WindowsHttpLibraryError&) {
                // The library that created the id lacks release; nothing is left to free here.
            }
        }
        std::exchange(handOn_, {})();
        if (!last.isEmpty()) {
            mainPort_.send(last);
            exitNotice_ = false;
        }
    }

    Inbox& inbox_;
    WindowsHttpPort mainPort_;
    WindowsHttpConfiguration configuration_;  // its body is let go once written
    std::shared_ptr<WindowsHttpCancel> cancel_;
    // Gives the thread back to the pool of worker threads.
    WindowsHttpThreadHandOn handOn_;
    bool exitNotice_ = true;
    std::shared_ptr<WindowsHttpBindings> bindings_;
    qint64 written_ = 0;
    QString stage_ = QStringLiteral("load");
    qint64 id_ = 0;
    bool finished_ = false;
};

}  // namespace

WindowsHttpWorker spawnWindowsHttpWorker(WindowsHttpConfiguration configuration, WindowsHttpPort mainPort,
                                         std::shared_ptr<WindowsHttpCancel> cancel) {
    auto inbox = std::make_shared<Inbox>();
    WindowsHttpWorker worker;
    worker.sender_ = std::make_shared<WindowsHttpWorker::Sender>(inbox);
    // The job keeps the inbox: what the main side posts before the run begins waits there.
    runOnWindowsHttpWorkerThread([inbox = std::move(inbox), configuration = std::move(configuration),
                                  mainPort = std::move(mainPort),
                                  cancel = std::move(cancel)](WindowsHttpThreadHandOn handOn) mutable {
        WorkerRun run(*inbox, std::move(configuration), std::move(mainPort), std::move(cancel), std::move(handOn));
        run.run();
    });
    return worker;
}

}  // namespace verdane
