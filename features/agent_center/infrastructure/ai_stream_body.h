#pragma once
// An answer body read one chunk ahead: the chunk after the one being decoded
// is already on its way, and a reader that stops asking leaves the body paused
// after it. A cancel wakes a waiting next().
#include "core/network/http/byte_stream.h"

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

namespace verdane {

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
