#include "core/network/windows_http/windows_http_worker.h"

#include "core/network/windows_http/windows_http_bindings.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_worker_threads.h"

#include <QVariantMap>

#include <cstring>
#include <functional>
#include <memory>

namespace verdane {

namespace {

const char16_t* native(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// One request's run on the worker thread, from loading the library to release.
class WorkerRun : public QObject {
public:
    WorkerRun(const QVariantList& startMessage, std::function<void()> ended)
        : mainPort_(startMessage.value(0).value<WindowsHttpPort>()),
          configuration_(startMessage.value(1).toMap()),
          ended_(std::move(ended)) {}
    ~WorkerRun() override {
        if (ended_) {
            ended_();
        }
    }

    void begin() {
        try {
            port_ = new WindowsHttpReceivePort(this);
            connect(port_, &WindowsHttpReceivePort::received, this, &WorkerRun::handle);
            connect(port_, &WindowsHttpReceivePort::sendersGone, this, &WorkerRun::end);
            bindings_ =
                std::make_unique<WindowsHttpBindings>(configuration_.value(QStringLiteral("libraryPath")).toString());
            buffer_ = QByteArray(VERDANE_HTTP_BUFFER_SIZE, '\0');
            const QString url = configuration_.value(QStringLiteral("url")).toString();
            const QString method = configuration_.value(QStringLiteral("method")).toString();
            id_ = bindings_->create(native(url), native(method),
                                    configuration_.value(QStringLiteral("length")).toLongLong(),
                                    configuration_.value(QStringLiteral("connectMs")).toInt(),
                                    configuration_.value(QStringLiteral("sendMs")).toInt(),
                                    configuration_.value(QStringLiteral("receiveMs")).toInt(),
                                    configuration_.value(QStringLiteral("decompress")).toBool() ? 1 : 0);
            if (id_ == 0) {
                throw WindowsHttpError(87, QStringLiteral("create"), 0);
            }
            mainPort_.send({QStringLiteral("ready"), QVariant::fromValue(port_->sendPort()), id_});
            stage_ = QStringLiteral("connect");
            const QString headers = configuration_.value(QStringLiteral("headers")).toString();
            check(bindings_->send(id_, native(headers)));
            mainPort_.send({QStringLiteral("sent")});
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
                end();
            }
        } catch (...) {
            failWith(std::current_exception());
        }
    }

    void write(const QByteArray& chunk) {
        stage_ = QStringLiteral("send");
        if (chunk.size() > qsizetype{VERDANE_HTTP_BUFFER_SIZE}) {
            throw WindowsHttpError(87, stage_, 0);
        }
        std::memcpy(buffer_.data(), chunk.constData(), static_cast<size_t>(chunk.size()));
        check(bindings_->write(id_, reinterpret_cast<const quint8*>(buffer_.constData()),
                               static_cast<quint32>(chunk.size())));
        mainPort_.send({QStringLiteral("written")});
    }

    void finish() {
        stage_ = QStringLiteral("receive");
        check(bindings_->receive(id_));
        const qint32 status = bindings_->status(id_);
        const char16_t* text = bindings_->headers(id_);
        const QString rawHeaders = text != nullptr ? QString::fromUtf16(text) : QString();
        mainPort_.send({QStringLiteral("headers"), status, rawHeaders});
    }

    void read() {
        stage_ = QStringLiteral("read");
        const qint32 count = bindings_->read(id_, reinterpret_cast<quint8*>(buffer_.data()), VERDANE_HTTP_BUFFER_SIZE);
        if (count < 0) {
            throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
        }
        if (count > 0) {
            mainPort_.send({QStringLiteral("data"), QByteArray(buffer_.constData(), count)});
            return;
        }
        mainPort_.send({QStringLiteral("done")});
        end();
    }

    void check(qint32 result) {
        if (result == 0) {
            throw WindowsHttpError(bindings_->error(id_), stage_, bindings_->secureFlags(id_));
        }
    }

    void failWith(std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const WindowsHttpError& error) {
            mainPort_.send({QStringLiteral("error"), error.code(), error.stage(), error.secureFlags()});
        } catch (...) {
            const qint64 code = stage_ == QLatin1String("load") ? -1000 : -1001;
            mainPort_.send({QStringLiteral("error"), code, stage_, qint64{0}});
        }
        end();
    }

    // Releases the request (exactly once, here), then ends the run.
    void end() {
        if (finished_) {
            return;
        }
        finished_ = true;
        if (id_ != 0) {
            try {
                bindings_->release(id_);
            } catch (const WindowsHttpLibraryError&) {
                // The library that created the id lacks release; nothing is left to free here.
            }
        }
        buffer_.clear();
        if (port_ != nullptr) {
            port_->close();
        }
        deleteLater();
    }

    WindowsHttpPort mainPort_;
    QVariantMap configuration_;
    WindowsHttpReceivePort* port_ = nullptr;
    std::unique_ptr<WindowsHttpBindings> bindings_;
    QByteArray buffer_;
    std::function<void()> ended_;
    QString stage_ = QStringLiteral("load");
    qint64 id_ = 0;
    bool finished_ = false;
};

}  // namespace

void windowsHttpWorker(QVariantList startMessage, std::function<void()> ended) {
    auto* run = new WorkerRun(startMessage, std::move(ended));
    run->begin();
}

void spawnWindowsHttpWorker(QVariantList startMessage, WindowsHttpPort exitPort) {
    QObject* host = takeWindowsHttpWorkerThread();
    QMetaObject::invokeMethod(
        host,
        [host, startMessage = std::move(startMessage), exitPort] {
            windowsHttpWorker(startMessage, [host, exitPort] {
                exitPort.send({});
                giveBackWindowsHttpWorkerThread(host);
            });
        },
        Qt::QueuedConnection);
}

}  // namespace verdane
