#pragma once
// One turn of the agent chat: the user's text or the agent's answer, with its
// avatar, copy and read-aloud buttons.
#include "core/di/provider.h"
#include "features/agent_center/application/chat_ui_message.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace verdane {

class AiMarkdownView;
class AppCopyButton;

struct ChatBubbleParams {
    ChatUiMessage turn;
    QString agentCode;
    QString senderName;
    std::optional<AiAgent> agent;
    std::optional<QString> autoReadKey;
};

class ChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 760;
    ChatBubble(ProviderContainer& container, ChatBubbleParams params, QWidget* parent = nullptr);
    // An answer already begun shows its longer text in the views it has (no
    // new bubble per streamed event).
    void showStreamedContent(const QString& content);

private:
    void showPieces(const QString& content);

    QWidget* body_ = nullptr;
    // While the answer streams: its paragraphs, each in a view of its own.
    QVBoxLayout* pieces_ = nullptr;
    QList<AiMarkdownView*> pieceViews_;
    QStringList pieceTexts_;
    AppCopyButton* copy_ = nullptr;
};

// The paragraphs of a streamed markdown answer: split at blank lines outside
// fenced code, each trimmed, empty ones dropped.
QStringList streamedMarkdownPieces(const QString& content);

// Whether `fresh` is `shown` with more of its answer streamed in: the same
// unconfirmed assistant turn whose text, already begun, changed, and nothing else.
bool chatBubbleStreamedFurther(const ChatBubbleParams& shown, const ChatBubbleParams& fresh);
bool sameChatBubble(const ChatBubbleParams& a, const ChatBubbleParams& b);

}  // namespace verdane
