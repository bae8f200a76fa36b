/*
 * Runs one request by trading messages with a worker. Opening, writing and finishing each create
 * the single pending step, give the worker its order where one is needed, and suspend until
 * handleMessage settles the step. The head and the body's data arrive through the same port, and
 * data is requested only while the body is listened to and not paused. Errors, a whole answer, a
 * cancelled body and the destructor all lead to close, which takes effect once and fails a step
 * still waiting. A caller must await one step before starting the next.
 */
#include "core/network/windows_http/native_windows_http_exchange.h"

#include "core/error/platform_errors.h"
#include "core/network/windows_http/windows_http_cancel.h"
#include "core/network/windows_http/windows_http_worker.h"

namespace verdane {

NativeWindowsHttpExchange::NativeWindowsHttpExchange()
    : port_(std::make_unique<WindowsHttpReceivePort>()),
      cancel_(std::make_shared<WindowsHttpCancel>()),
      body_(std::make_unique<ByteStreamController>()) {
    QObject::connect(port_.get(), &WindowsHttpReceivePort::received, port_.get(),
                     [this](const QVariantList& message) { handleMessage(message); });
}

NativeWindowsHttpExchange::~NativeWindowsHttpExchange() { close(); }

QCoro::Task<> NativeWindowsHttpExchange::open(WindowsHttpConfiguration configuration) {
    // An exchange that is already closed gets past this test, but beginStep then fails the step
    // and no worker starts.
    if (started_ && !closed_) {
        throw StateError(QStringLiteral("The exchange is already open"));
    }
    finishAfterBody_ = configuration.finish;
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
    const std::shared_ptr<Step> step = beginStep();
    if (!closed_) {
        try {
            worker_ = spawnWindowsHttpWorker(std::move(configuration), port_->sendPort(), cancel_);
            started_ = true;
        } catch (...) {
            // A failed start goes into the step, so the wait below throws it and closes the
            // exchange just as for an error the worker reports.
            failStep(std::current_exception());
        }
    }
    // The exchange may be gone when the wait ends, so the handler below touches it only after
    // checking this guard.
    const auto alive = guardOf(this);
    try {
        auto stepping = awaitStep(step);
        co_await std::move(stepping);
    } catch (...) {
        if (alive) {
            close();
        }
        throw;
    }
}

QCoro::Task<> NativeWindowsHttpExchange::write(QByteArray chunk) {
    std::vector<QByteArray> chunks;
    chunks.push_back(std::move(chunk));
    return writeChunks(std::move(chunks));
}

QCoro::Task<> NativeWindowsHttpExchange::writeChunks(std::vector<QByteArray> chunks) {
    const std::shared_ptr<Step> step = beginStep();
    // On a closed exchange beginStep has already settled the step: nothing is sent and the wait
    // throws the failure.
    if (!closed_) {
        worker_.send(WindowsHttpWorker::Step::write, std::move(chunks));
    }
    auto stepping = awaitStep(step);
    co_await std::move(stepping);
}

QCoro::Task<WindowsHttpHead> NativeWindowsHttpExchange::finish() {
    // Must come before beginStep: a head that brought the whole body has already closed the
    // exchange, and a new step would fail although the answer is here.
    if (head_) {
        WindowsHttpHead head = std::move(*head_);
        head_.reset();
        co_return head;
    }
    const std::shared_ptr<Step> step = beginStep();
    // Set after beginStep, which clears it.
    finishing_ = true;
    if (!closed_ && !finishAfterBody_) {
        worker_.send(WindowsHttpWorker::Step::finish);
    }
    auto stepping = awaitStep(step);
    co_return co_await std::move(stepping);
}

ByteStream& NativeWindowsHttpExchange::body() { return *body_; }

// The worker ends by itself on the cancel or on "close" (a worker that has
// ended is told nothing); nothing it says afterwards is needed, so the port
// closes too.
void NativeWindowsHttpExchange::close() {
    if (closed_) {
        return;
    }
    // Set before the step fails, because the waiter this resumes may call close again, as the
    // handler in open does.
    closed_ = true;
    if (pending_) {
        failStep(closedFailure());
    }
    if (started_ && !workerEnded_) {
        cancel_->cancel();
        worker_.send(WindowsHttpWorker::Step::close);
    }
    port_->close();
    body_->close();
}

std::shared_ptr<NativeWindowsHttpExchange::Step> NativeWindowsHttpExchange::beginStep() {
    if (pending_) {
        throw StateError(QStringLiteral("Another step of the exchange is pending"));
    }
    pending_ = std::make_shared<Step>();
    finishing_ = false;
    // failStep empties pending_, and the caller still needs the settled step to await.
    const std::shared_ptr<Step> step = pending_;
    if (closed_) {
        failStep(closedFailure());
    }
    return step;
}

void NativeWindowsHttpExchange::completeStep(WindowsHttpHead head) {
    // Moved out before it settles, so that a waiter resumed by settle finds no step pending and
    // can begin the next one.
    if (auto step = std::move(pending_)) {
        step->settle(std::move(head), nullptr);
    }
}

void NativeWindowsHttpExchange::failStep(const std::exception_ptr& error) {
    if (auto step = std::move(pending_)) {
        step->settle(std::nullopt, error);
    }
}

std::exception_ptr NativeWindowsHttpExchange::closedFailure() const {
    // After an error, later steps report that error; a plain close reports a cancel.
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
    if (closed_) {
        return;
    }
    const QString tag = message.first().toString();
    // The worker's last word: it has released the request and ended its run.
    if (tag == QLatin1String("error") || tag == QLatin1String("done") ||
        (tag == QLatin1String("headers") && message.value(3).isValid())) {
        workerEnded_ = true;
    }
    if (tag == QLatin1String("error")) {
        fail(WindowsHttpError(message.value(1).toLongLong(), message.value(2).toString(),
                              message.value(3).toLongLong()));
    } else if (tag == QLatin1String("sent") || tag == QLatin1String("written")) {
        completeStep({});
    } else if (tag == QLatin1String("headers")) {
        onHead(message);
    } else if (tag == QLatin1String("data")) {
        // Counted off before the chunk is handed over, so that a resume from inside add sees the
        // true number and can ask again.
        --readsPending_;
        const auto alive = guardOf(this);
        body_->add(message.value(1).toByteArray());
        // The consumer has had the chunk and paused, if it wanted to, while
        // handling it: a consumer that goes on gets the next reads at once,
        // more than one, so that the worker reads on while this thread is busy.
        if (alive) {
            // Only the shortfall is sent. The first chunk, requested alone, takes the count from 1
            // to 0 and three reads follow; after that a chunk takes it from 3 to 2 and one
            // follows.
            askForData(kReadsAhead);
        }
    } else if (tag == QLatin1String("done")) {
        close();
    }
}

// The head completes finish; one that comes while open still waits (a request
// without a body, whose worker received at once) completes open and waits for
// finish. A whole body ends the exchange: the worker has released the request.
void NativeWindowsHttpExchange::onHead(const QVariantList& message) {
    headersReceived_ = true;
    WindowsHttpHead head{message.value(1).toInt(), message.value(2).toString(),
                         message.value(3).value<std::shared_ptr<HttpWholeBody>>()};
    if (const QVariant parsed = message.value(4); parsed.isValid()) {
        head.headers = parsed.value<HttpResponseHeaders>();
    }
    // Noted now, because head is moved away before the choice between closing and reading.
    const bool whole = head.body != nullptr;
    const auto alive = guardOf(this);
    if (pending_ && finishing_) {
        completeStep(std::move(head));
    } else {
        // Stored before the step completes, since the waiter resumed there may call finish
        // straight away.
        head_ = std::move(head);
        completeStep({});
    }
    if (alive && whole) {
        close();
    } else if (alive) {
        // Serves a consumer that listened before the head came, whose request askForData had
        // turned down.
        askForData();
    }
}

void NativeWindowsHttpExchange::fail(const WindowsHttpError& error) {
    // The first error is kept for closedFailure.
    if (!failure_) {
        failure_ = error;
    }
    // The error goes to the waiting step or, once the head is in, to the body. Between two writes
    // there is neither, so it stays in failure_ and the next step throws it.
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

void NativeWindowsHttpExchange::askForData(int reads) {
    // A request turned down here is not remembered; a listen, a resume or the arriving head asks
    // again.
    if (closed_ || paused_ || !headersReceived_ || !body_->isListened()) {
        return;
    }
    for (; readsPending_ < reads; ++readsPending_) {
        worker_.send(WindowsHttpWorker::Step::read);
    }
}

}  // namespace verdane
