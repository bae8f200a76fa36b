#pragma once
// The main thread's side of one request: starts the request's worker, turns
// the adapter's steps into messages to it and the worker's answers into
// completed steps and the body stream. It never blocks and never calls the
// library except to cancel, which wakes the worker at once. A step resumes
// its waiter as the answer is handled, in the task context it suspended in.
#include "core/di/guard.h"
#include "core/network/snapshots/read_await.h"
#include "core/network/windows_http/windows_http_error.h"
#include "core/network/windows_http/windows_http_exchange.h"
#include "core/network/windows_http/windows_http_port.h"
#include "core/network/windows_http/windows_http_worker.h"

#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class WindowsHttpCancel;

class NativeWindowsHttpExchange : public WindowsHttpExchange {
public:
    NativeWindowsHttpExchange();
    ~NativeWindowsHttpExchange() override;

    QCoro::Task<> open(WindowsHttpConfiguration configuration) override;
    QCoro::Task<> write(QByteArray chunk) override;
    QCoro::Task<> writeChunks(std::vector<QByteArray> chunks) override;
    QCoro::Task<WindowsHttpHead> finish() override;
    ByteStream& body() override;
    void close() override;
    const Liveness& liveness() const { return liveness_; }

private:
    using Step = detail::Completion<WindowsHttpHead>;

    // The wait for a step, awaited in the step's own coroutine (no coroutine
    // of its own): resumes with the step's head or throws its failure.
    class StepWait {
    public:
        explicit StepWait(std::shared_ptr<Step> step) : step_(std::move(step)), waiting_(step_->wait()) {}
        bool await_ready() const noexcept { return waiting_.await_ready(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { waiting_.await_suspend(waiter); }
        WindowsHttpHead await_resume() { return step_->take(); }

    private:
        std::shared_ptr<Step> step_;
        decltype(std::declval<Step&>().wait()) waiting_;
    };

    // Creates the pending step; a step on a closed exchange fails at once.
    std::shared_ptr<Step> beginStep();
    static StepWait awaitStep(std::shared_ptr<Step> step) { return StepWait(std::move(step)); }
    void completeStep(WindowsHttpHead head);
    void failStep(const std::exception_ptr& error);
    std::exception_ptr closedFailure() const;

    void handleMessage(const QVariantList& message);
    void onHead(const QVariantList& message);
    void fail(const WindowsHttpError& error);
    // Keeps `reads` reads on their way unless paused; a listen or a resume
    // asks for one chunk, a consumer that took a chunk without pausing for more.
    void askForData(int reads = 1);
    static constexpr int kReadsAhead = 3;

    std::unique_ptr<WindowsHttpReceivePort> port_;
    std::shared_ptr<Step> pending_;
    WindowsHttpWorker worker_;
    std::shared_ptr<WindowsHttpCancel> cancel_;
    bool started_ = false;
    // The worker has sent its last word ("error", "done", or a head with the whole body).
    bool workerEnded_ = false;
    bool closed_ = false;
    int readsPending_ = 0;
    bool paused_ = false;
    bool headersReceived_ = false;
    // The worker receives the answer by itself once the body is written.
    bool finishAfterBody_ = false;
    // The pending step is finish's.
    bool finishing_ = false;
    // A head that arrived before finish asked for it.
    std::optional<WindowsHttpHead> head_;
    std::unique_ptr<ByteStreamController> body_;
    std::optional<WindowsHttpError> failure_;
    // Ends with the exchange; its guard is checked after every suspension and
    // after handing events to the body's consumer, which may destroy the exchange.
    Liveness liveness_;
};

}  // namespace verdane
