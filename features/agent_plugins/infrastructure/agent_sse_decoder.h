#pragma once
// The scenario agents' event stream: plain text pieces. Each "data:" line is
// one payload (trimmed, JSON or plain text); "[DONE]" or {"done": true} ends
// the stream; an error payload fails it. Unlike the chat stream there are no
// identities to verify. The body is pulled only when the next piece is asked
// for, and nothing is read after the end.
#include "core/error/app_exceptions.h"
#include "core/network/http/byte_stream.h"
#include "core/network/http/event_stream_reader.h"

#include <QCoroTask>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace verdane {

// An agent answered that no actions were recorded today.
class DailySummaryUnavailableException : public BusinessException {
public:
    using BusinessException::BusinessException;
};

// The text without the leading "Exception: ", "AppException: ", "获取助手回复失败: "
// and "请求失败: " (again and again), trimmed.
QString agentErrorMessage(const QString& error);
// Whether the message says that no actions were recorded today.
bool isDailySummaryNoActionsMessage(const QString& message);
// The message of an error answer's body (its last "data:" line or the whole text).
QString agentErrorMessageFromResponseBody(const QString& body);
// DailySummaryUnavailableException for "NO_ACTIONS_TODAY" or a no-actions text, else BusinessException.
std::exception_ptr agentStreamException(const QString& message, const std::optional<QString>& code = std::nullopt);

class AgentSseDecoder {
public:
    // `noActionsInText`: a plain text piece saying that no actions were
    // recorded today fails the stream (the daily summary's rule); without it
    // only error payloads are tested.
    explicit AgentSseDecoder(std::shared_ptr<ByteStream> body, bool noActionsInText = true);
    ~AgentSseDecoder();

    // The next text piece; nullopt at the end mark. NetworkException
    // "智能体连接意外中断" when the bytes end before it, "智能体连接中断，请检查网络后重试"
    // when a line passes kEventStreamLineLimit.
    QCoro::Task<std::optional<QString>> next();
    void cancel();

private:
    void line(const EventStreamLine& line);
    void payload(const QString& text);

    std::shared_ptr<ByteStream> body_;
    std::unique_ptr<ByteStreamReader> reader_;
    bool noActionsInText_;
    EventStreamReader lines_;
    std::optional<QString> eventName_;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::deque<QString> pieces_;
};

}  // namespace verdane
