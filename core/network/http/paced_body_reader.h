#pragma once
// Reads a request body stream one chunk at a time for the transport. Each wait
// for the next chunk ends at whichever comes first: the chunk, the end of the
// stream, the request's close (12017, "cancel") or the send timeout (12002, "send").
#include "core/network/http/byte_stream.h"
#include "core/network/http/cancel_token.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoroTask>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class PacedBodyReader : public QObject {
    Q_OBJECT
public:
    // `closed` fires when the request is closed.
    PacedBodyReader(std::shared_ptr<ByteStream> stream, std::shared_ptr<CancelToken> closed, int sendTimeoutMs);
    ~PacedBodyReader() override;

    // One chunk, or nullopt at the end; the stream's own failure is rethrown.
    QCoro::Task<std::optional<QByteArray>> next();
    // A chunk the stream hands over at once when asked, without a wait;
    // nothing when it would have to wait, at its end or on a failure, which
    // next() then reports.
    std::optional<QByteArray> takeReady();

Q_SIGNALS:
    void settled();

private:
    bool hasOutcome() const { return !chunks_.empty() || error_ || done_ || timedOut_ || closed_->isCancelled(); }

    std::shared_ptr<ByteStream> stream_;
    std::shared_ptr<CancelToken> closed_;
    QTimer timer_;
    std::deque<QByteArray> chunks_;
    std::exception_ptr error_;
    bool done_ = false;
    bool timedOut_ = false;
};

}  // namespace verdane
