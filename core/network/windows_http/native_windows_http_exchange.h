#pragma once
// The main thread's side of one request: starts the request's worker, turns
// the adapter's steps into messages to it and the worker's answers into
// completed steps and the body stream. It never blocks and never calls the
// library except to cancel, which wakes the worker at once.
#include "core/di/guard.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_exchange.h"
#include "core/network/windows_http/windows_http_port.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <optional>

namespace verdane {

class WindowsHttpBindings;

class NativeWindowsHttpExchange : public WindowsHttpExchange {
public:
    NativeWindowsHttpExchange();
    ~NativeWindowsHttpExchange() override;

    QCoro::Task<> open(QVariantMap configuration) override;
    QCoro::Task<> write(QByteArray chunk) override;
    QCoro::Task<WindowsHttpHead> finish() override;
    ByteStream& body() override;
    void close() override;
    const Liveness& liveness() const { return liveness_; }

private:
    // Creates the pending step; a step on a closed exchange fails at once.
    QFuture<WindowsHttpHead> beginStep();
    QCoro::Task<WindowsHttpHead> awaitStep(QFuture<WindowsHttpHead> step);
    void completeStep(const WindowsHttpHead& head);
    void failStep(const std::exception_ptr& error);
    std::exception_ptr closedFailure() const;

    void handleMessage(const QVariantList& message);
    void onReady(const QVariantList& message);
    void fail(const WindowsHttpError& error);
    void askForData();
    void cancelNative();

    std::unique_ptr<WindowsHttpReceivePort> port_;
    std::unique_ptr<QPromise<WindowsHttpHead>> pending_;
    WindowsHttpPort workerPort_;
    std::unique_ptr<WindowsHttpBindings> bindings_;
    QString libraryPath_;
    qint64 requestId_ = 0;
    bool started_ = false;
    bool closed_ = false;
    bool readPending_ = false;
    bool paused_ = false;
    bool headersReceived_ = false;
    std::unique_ptr<ByteStreamController> body_;
    std::optional<WindowsHttpError> failure_;
    // Ends with the exchange; its guard is checked after every suspension and
    // after handing events to the body's consumer, which may destroy the exchange.
    Liveness liveness_;
};

}  // namespace verdane
