#pragma once
// An answer body read a few chunks ahead: the chunks after the one being
// decoded are already on their way, so the transport reads on while the reader
// decodes, and a reader that stops asking leaves the body paused once that
// many have come. A cancel wakes a waiting next().
#include "core/network/http/byte_stream.h"

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace verdane {

// The most chunks a body holds for its reader before it is paused.
inline constexpr qsizetype kAiStreamChunksAhead = 4;

class AiStreamBody : public QObject {
    Q_OBJECT
public:
    explicit AiStreamBody(std::shared_ptr<ByteStream> body);
    ~AiStreamBody() override;

    // The next chunk; nullopt at the end of the body or once cancelled. The
    // body's failure (also one its cancel brought) is rethrown.
    QCoro::Task<std::optional<QByteArray>> next();
    // Stops reading for good and cancels the body.
    void cancel();
    bool isCancelled() const { return cancelled_; }

Q_SIGNALS:
    void changed();

private:
    bool settled() const { return !chunks_.empty() || error_ || ended_ || cancelled_; }
    void askForMore();
    void wake();

    std::shared_ptr<ByteStream> body_;
    std::deque<QByteArray> chunks_;
    std::exception_ptr error_;
    bool ended_ = false;
    bool cancelled_ = false;
    bool waiting_ = false;
};

}  // namespace verdane
