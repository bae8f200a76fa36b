#pragma once
// One agent answer stream over a POST: nothing is sent before the first
// next(); each next() gives one verified event, nullopt after "done";
// nextBatch() gives every event that has come (at least one). Every
// failure ends the stream as AiStreamException (the service refused the
// request), ServerException (a refused status with a JSON body) or
// NetworkException (the outcome is open), and cancels the body.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/ai_stream/ai_stream_event.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace verdane {

class AiSseDecoder;
class DiagnosticStore;
class HttpClient;

// 200..299 and 400..499 but 401 come back as answers.
bool aiStreamStatusAccepted(int status);

// Made with std::make_shared: a running next() keeps the stream alive.
class AiEventStream : public std::enable_shared_from_this<AiEventStream> {
public:
    AiEventStream(std::shared_ptr<HttpClient> client, std::shared_ptr<DiagnosticStore> diagnostics, QString path,
                  Json body, std::optional<QString> expectedUserId);
    ~AiEventStream();
    AiEventStream(const AiEventStream&) = delete;
    AiEventStream& operator=(const AiEventStream&) = delete;

    QCoro::Task<std::optional<AiStreamEvent>> next();
    // The events in order, several at a time: one wake of the reader for all
    // that one chunk of the body brought.
    QCoro::Task<std::optional<QList<AiStreamEvent>>> nextBatch();
    // Cancels the request or its body; a waiting or later call gives nullopt.
    void cancel();

private:
    QCoro::Task<> open();
    QCoro::Task<std::optional<QList<AiStreamEvent>>> pull();

    std::shared_ptr<HttpClient> client_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    QString path_;
    Json body_;
    std::optional<QString> expectedUserId_;
    std::shared_ptr<CancelToken> cancelToken_ = std::make_shared<CancelToken>();
    std::unique_ptr<AiSseDecoder> decoder_;
    // What a batch brought beyond the event next() handed out.
    QList<AiStreamEvent> buffered_;
    bool opened_ = false;
    bool ended_ = false;
};

}  // namespace verdane
