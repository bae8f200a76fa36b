#include "core/network/windows_http/native_windows_http_exchange.h"

#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/network/windows_http/windows_http_bindings.h"
#include "core/network/windows_http/windows_http_worker.h"

#include <QCoroFuture>

namespace verdane {

NativeWindowsHttpExchange::NativeWindowsHttpExchange()
    : port_(std::make_unique<WindowsHttpReceivePort>()), body_(std::make_unique<ByteStreamController>()) {
    QObject::connect(port_.get(), &WindowsHttpReceivePort::received, port_.get(),
                     [this](const QVariantList& message) { handleMessage(message); });
}

NativeWindowsHttpExchange::~NativeWindowsHttpExchange() { close(); }

QCoro::Task<> NativeWindowsHttpExchange::open(QVariantMap configuration) {
    if (started_ && !closed_) {
        throw StateError(QStringLiteral("The exchange is already open"));
    }
    libraryPath_ = configuration.value(QStringLiteral("libraryPath")).toString();
    body_->setHandlers({
        .onListen = [this] { askForData(); },
        .onPause = [this] { paused_ = true; },
        .onResume =
            [this] {
                paused_ = false;
                askForData();
            },
        .onCancel = [this] { close(); },
    });
    QFuture<WindowsHttpHead> step = beginStep();
    if (!closed_) {
        try {
            spawnWindowsHttpWorker({QVariant::fromValue(port_->sendPort()), configuration}, port_->sendPort());
            started_ = true;
        } catch (...) {
            failStep(std::current_exception());
        }
    }
    const auto alive = guardOf(this);
    try {
        auto stepping = awaitStep(step);
        co_await std::move(stepping);
    } catch (...) {
        if (alive) {
            close();
            // With a worker running, the port stays open for its "ready", so
            // that a late id is still cancelled and released, and for its
            // exit notice, which closes the port.
            if (!started_) {
                port_->close();
            }
        }
        throw;
    }
}

QCoro::Task<> NativeWindowsHttpExchange::write(QByteArray chunk) {
    QFuture<WindowsHttpHead> step = beginStep();
    if (!closed_) {
        workerPort_.send({QStringLiteral("write"), chunk});
    }
    auto stepping = awaitStep(step);
    co_await std::move(stepping);
}

QCoro::Task<WindowsHttpHead> NativeWindowsHttpExchange::finish() {
    QFuture<WindowsHttpHead> step = beginStep();
    if (!closed_) {
        workerPort_.send({QStringLiteral("finish")});
    }
    auto stepping = awaitStep(step);
    co_return co_await std::move(stepping);
}

ByteStream& NativeWindowsHttpExchange::body() { return *body_; }

void NativeWindowsHttpExchange::close() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (pending_) {
        failStep(closedFailure());
    }
    if (requestId_ != 0) {
        cancelNative();
        workerPort_.send({QStringLiteral("close")});
    }
    body_->close();
}

QFuture<WindowsHttpHead> NativeWindowsHttpExchange::beginStep() {
    if (pending_) {
        throw StateError(QStringLiteral("Another step of the exchange is pending"));
    }
    pending_ = std::make_unique<QPromise<WindowsHttpHead>>();
    pending_->start();
    QFuture<WindowsHttpHead> step = pending_->future();
    if (closed_) {
        failStep(closedFailure());
    }
    return step;
}

QCoro::Task<WindowsHttpHead> NativeWindowsHttpExchange::awaitStep(QFuture<WindowsHttpHead> step) {
    co_await step;
    co_return step.result();
}

void NativeWindowsHttpExchange::completeStep(const WindowsHttpHead& head) {
    if (auto step = std::move(pending_)) {
        step->addResult(head);
        step->finish();
    }
}

void NativeWindowsHttpExchange::failStep(const std::exception_ptr& error) {
    if (auto step = std::move(pending_)) {
        step->setException(error);
        step->finish();
    }
}

std::exception_ptr NativeWindowsHttpExchange::closedFailure() const {
    return std::make_exception_ptr(failure_ ? *failure_ : WindowsHttpError::cancelled());
}

void NativeWindowsHttpExchange::handleMessage(const QVariantList& message) {
    if (message.isEmpty()) {
        if (!closed_) {
            fail(WindowsHttpError(-1001, QStringLiteral("worker"), 0));
        }
        port_->close();
        return;
    }
    const QString tag = message.first().toString();
    if (tag == QLatin1String("ready")) {
        onReady(message);
        return;
    }
    if (closed_) {
        return;
    }
    if (tag == QLatin1String("error")) {
        fail(WindowsHttpError(message.value(1).toLongLong(), message.value(2).toString(),
                              message.value(3).toLongLong()));
    } else if (tag == QLatin1String("sent") || tag == QLatin1String("written")) {
        completeStep({});
    } else if (tag == QLatin1String("headers")) {
        headersReceived_ = true;
        completeStep({message.value(1).toInt(), message.value(2).toString()});
        askForData();
    } else if (tag == QLatin1String("data")) {
        readPending_ = false;
        const auto alive = guardOf(this);
        body_->add(message.value(1).toByteArray());
        if (alive) {
            QMetaObject::invokeMethod(
                port_.get(), [this] { askForData(); }, Qt::QueuedConnection);
        }
    } else if (tag == QLatin1String("done")) {
        close();
    }
}

void NativeWindowsHttpExchange::onReady(const QVariantList& message) {
    workerPort_ = message.value(1).value<WindowsHttpPort>();
    requestId_ = message.value(2).toLongLong();
    try {
        bindings_ = std::make_unique<WindowsHttpBindings>(libraryPath_);
    } catch (const WindowsHttpLibraryError&) {
        // Without bindings the request can still be ended by "close".
    }
    if (closed_) {
        cancelNative();
        workerPort_.send({QStringLiteral("close")});
    }
}

void NativeWindowsHttpExchange::fail(const WindowsHttpError& error) {
    if (!failure_) {
        failure_ = error;
    }
    if (pending_) {
        failStep(std::make_exception_ptr(error));
    } else if (headersReceived_) {
        const auto alive = guardOf(this);
        body_->addError(std::make_exception_ptr(error));
        if (!alive) {
            return;
        }
    }
    close();
}

void NativeWindowsHttpExchange::askForData() {
    if (closed_ || paused_ || readPending_ || !headersReceived_ || !body_->isListened()) {
        return;
    }
    readPending_ = true;
    workerPort_.send({QStringLiteral("read")});
}

void NativeWindowsHttpExchange::cancelNative() {
    if (!bindings_) {
        return;
    }
    try {
        bindings_->cancel(requestId_);
    } catch (const WindowsHttpLibraryError&) {
        // No cancel export: the worker still ends the request on "close".
    }
}

}  // namespace verdane
