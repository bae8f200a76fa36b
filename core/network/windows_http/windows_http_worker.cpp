#include "core/network/windows_http/windows_http_worker.h"

#include "core/network/http/http_whole_body.h"
#include "core/network/http/response_decoding.h"
#include "core/network/windows_http/parse_windows_headers.h"
#include "core/network/windows_http/windows_http_bindings.h"
#include "core/network/windows_http/windows_http_cancel.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_exchange.h"
#include "core/network/windows_http/windows_http_worker_threads.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace verdane {

namespace {

constexpr qsizetype kBufferSize = VERDANE_HTTP_BUFFER_SIZE;

const char16_t* native(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// One request's run on the worker thread, from loading the library to release.
class WorkerRun : public QObject {
public:
    WorkerRun(WindowsHttpReceivePort* port, const QVariantMap& configuration, WindowsHttpPort mainPort,
              std::shared_ptr<WindowsHttpCancel> cancel, std::function<void()> handOn)
        : port_(port),
          mainPort_(std::move(mainPort)),
          configuration_(configuration),
          cancel_(std::move(cancel)),
          handOn_(std::move(handOn)),
          length_(configuration.value(QStringLiteral("length")).toLongLong()),
          finishAfterBody_(configuration.value(QStringLiteral("finish")).toBool()),
          collect_(configuration.value(QStringLiteral("collect")).toBool()),
          decodeJson_(configuration.value(QStringLiteral("decodeJson")).toBool()),
          skipSucceededData_(configuration.value(QStringLiteral("skipSucceededData")).toBool()),
          answerReader_(
              configuration.value(QStringLiteral("answerReader")).value<std::shared_ptr<const AnswerReader>>()) {
        port_->setParent(this);
    }
    ~WorkerRun() override {
        if (exitNotice_) {
            mainPort_.send({});
        }
    }

    void begin() {
        try {
            connect(port_, &WindowsHttpReceivePort::received, this, &WorkerRun::handle);
            connect(port_, &WindowsHttpReceivePort::sendersGone, this, [this] { end({}); });
            bindings_ = WindowsHttpBindings::shared(configuration_.value(QStringLiteral("libraryPath")).toString());
            const QString url = configuration_.value(QStringLiteral("url")).toString();
            const QString method = configuration_.value(QStringLiteral("method")).toString();
            id_ = bindings_->create(native(url), native(method), length_,
                                    configuration_.value(QStringLiteral("connectMs")).toInt(),
                                    configuration_.value(QStringLiteral("sendMs")).toInt(),
                                    configuration_.value(QStringLiteral("receiveMs")).toInt(),
                                    configuration_.value(QStringLiteral("decompress")).toBool() ? 1 : 0);
            if (id_ == 0) {
                throw WindowsHttpError(87, QStringLiteral("create"), 0);
            }
            cancel_->enter(bindings_, id_);
            stage_ = QStringLiteral("connect");
            const QString headers = configuration_.value(QStringLiteral("headers")).toString();
            check(bindings_->send(id_, native(headers)));
            if (finishAfterBody_ && length_ == 0) {
                finish();
            } else {
                mainPort_.send({QStringLiteral("sent")});
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

private:
    void handle(const QVariantList& message) {
        if (finished_) {
            return;
        }
        const QString tag = message.value(0).toString();
        try {
            if (tag == QLatin1String("write")) {
                write(message.value(1).toByteArray());
            } else if (tag == QLatin1String("finish")) {
                finish();
            } else if (tag == QLatin1String("read")) {
                read();
            } else if (tag == QLatin1String("close")) {
                end({});
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    // A chunk of any size crosses once; the library takes it a buffer's worth
    // at a time, read where the message put it: no copy on the way.
    void write(const QByteArray& chunk) {
        stage_ = QStringLiteral("send");
        for (qsizetype offset = 0; offset < chunk.size(); offset += kBufferSize) {
            const qsizetype count = std::min(kBufferSize, chunk.size() - offset);
            check(bindings_->write(id_, reinterpret_cast<const quint8*>(chunk.constData() + offset),
                                   static_cast<quint32>(count)));
        }
        written_ += chunk.size();
        mainPort_.send({QStringLiteral("written")});
        if (finishAfterBody_ && written_ == length_) {
            finish();
        }
    }

    void finish() {
        stage_ = QStringLiteral("receive");
        check(bindings_->receive(id_));
        const qint32 status = bindings_->status(id_);
        const char16_t* text = bindings_->headers(id_);
        const QString rawHeaders = text != nullptr ? QString::fromUtf16(text) : QString();
        const QVariant parsed = parsedHeaders(rawHeaders);
        if (!collect_) {
            mainPort_.send({QStringLiteral("headers"), status, rawHeaders, QVariant(), parsed});
            return;
        }
        auto body = std::make_shared<HttpWholeBody>(wholeBody(rawHeaders));
        // Released before the answer leaves, so a request the answer starts finds the connection free.
        end({QStringLiteral("headers"), status, rawHeaders, QVariant::fromValue(std::move(body)), parsed});
    }

    // Header text that does not parse goes without: the main thread's parse then fails as it would have.
    static QVariant parsedHeaders(const QString& rawHeaders) {
        try {
            return QVariant::fromValue(parseWindowsHeaders(rawHeaders));
        } catch (...) {
            return {};
        }
    }

    // Read straight into the growing body, so each byte is copied once, out of the library.
    HttpWholeBody wholeBody(const QString& rawHeaders) {
        stage_ = QStringLiteral("read");
        QByteArray all;
        const qint64 announced =
            windowsSingleHeader(rawHeaders, QStringLiteral("content-length")).value_or(QString()).toLongLong();
        all.reserve(qsizetype(std::clamp<qint64>(announced, 0, 64 * 1024 * 1024)) + 1);
        while (true) {
            if (all.capacity() - all.size() < kBufferSize) {
                all.reserve(std::max(all.capacity() * 2, all.size() + kBufferSize));
            }
            const qsizetype at = all.size();
            all.resize(at + kBufferSize);
            const qint32 count = bindings_->read(id_, reinterpret_cast<quint8*>(all.data() + at), kBufferSize);
            if (count < 0) {
                throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
            }
            all.resize(at + count);
            if (count == 0) {
                break;
            }
        }
        HttpWholeBody body;
        if (!decodeJson_) {
            body.bytes = std::move(all);
            return body;
        }
        try {
            body.json = decodeJsonBody(all, windowsSingleHeader(rawHeaders, QStringLiteral("content-type")),
                                       skipSucceededData_);
        } catch (...) {
            body.failure = std::current_exception();
            return body;
        }
        if (answerReader_) {
            body.read =
                readAnswerWith(*answerReader_, *body.json, std::string_view(all.constData(), std::size_t(all.size())));
        }
        return body;
    }

    void read() {
        stage_ = QStringLiteral("read");
        if (buffer_.isEmpty()) {
            buffer_ = QByteArray(kBufferSize, Qt::Uninitialized);
        }
        const qint32 count = bindings_->read(id_, reinterpret_cast<quint8*>(buffer_.data()), kBufferSize);
        if (count < 0) {
            throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
        }
        if (count > 0) {
            mainPort_.send({QStringLiteral("data"), QByteArray(buffer_.constData(), count)});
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
        port_->close();
        std::exchange(handOn_, {})();
        if (!last.isEmpty()) {
            mainPort_.send(last);
            exitNotice_ = false;
        }
        deleteLater();
    }

    WindowsHttpReceivePort* port_;
    WindowsHttpPort mainPort_;
    QVariantMap configuration_;
    std::shared_ptr<WindowsHttpCancel> cancel_;
    // Gives the thread back to the pool of worker threads.
    std::function<void()> handOn_;
    bool exitNotice_ = true;
    std::shared_ptr<WindowsHttpBindings> bindings_;
    QByteArray buffer_;  // the native buffer of a streamed body, made at its first read
    const qint64 length_;
    const bool finishAfterBody_;
    const bool collect_;
    const bool decodeJson_;
    const bool skipSucceededData_;
    const std::shared_ptr<const AnswerReader> answerReader_;
    qint64 written_ = 0;
    QString stage_ = QStringLiteral("load");
    qint64 id_ = 0;
    bool finished_ = false;
};

}  // namespace

WindowsHttpPort spawnWindowsHttpWorker(QVariantMap configuration, WindowsHttpPort mainPort,
                                       std::shared_ptr<WindowsHttpCancel> cancel) {
    QObject* host = takeWindowsHttpWorkerThread();
    // The worker's port lives on its thread from the start, so the main side can
    // post to it at once; what it posts is delivered after the start below.
    auto* port = new WindowsHttpReceivePort();
    port->moveToThread(host->thread());
    WindowsHttpPort workerPort = port->sendPort();
    QMetaObject::invokeMethod(
        host,
        [host, port, configuration = std::move(configuration), mainPort = std::move(mainPort),
         cancel = std::move(cancel)] {
            auto* run =
                new WorkerRun(port, configuration, mainPort, cancel, [host] { giveBackWindowsHttpWorkerThread(host); });
            run->begin();
        },
        Qt::QueuedConnection);
    return workerPort;
}

}  // namespace verdane
