#pragma once
// The parts of the agent chat page: the input bar, one turn's bubble, the
// empty conversation, the agent details panel and the unavailable banner.
#include "core/di/provider.h"
#include "features/agent_center/application/chat_ui_message.h"
#include "features/agent_center/domain/entities/ai_agent_entities.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class AiMarkdownView;
class AppCopyButton;

// The text field, the send button and the status line (the too-long text and
// the counter); with the turn limit reached, only the limit box.
class ChatInputBar : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool enabled = true;
        bool limitReached = false;
        bool canChat = true;
        std::optional<qint64> maxCharacters;
        int lines = 5;
    };
    ChatInputBar(std::function<void()> onSend, QWidget* parent = nullptr);
    void setParams(const Params& params);
    const Params& params() const { return params_; }

    ChatInputValue value() const;
    void setValue(const ChatInputValue& value);
    QPlainTextEdit* field() const { return field_; }
    QPushButton* sendButton() const { return send_; }
    QLabel* counter() const { return counter_; }
    QLabel* tooLongText() const { return tooLong_; }
    QWidget* limitBox() const { return limitBox_; }
    bool counterInErrorColour() const { return counterError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void submit();

    std::function<void()> onSend_;
    Params params_;
    QWidget* inputs_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QPushButton* send_ = nullptr;
    QLabel* tooLong_ = nullptr;
    QLabel* counter_ = nullptr;
    QWidget* limitBox_ = nullptr;
    bool counterError_ = false;
};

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

class EmptyConversation : public QWidget {
    Q_OBJECT
public:
    explicit EmptyConversation(const std::optional<AiAgent>& agent, QWidget* parent = nullptr);
};

class AgentDetailsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 304;
    AgentDetailsPanel(const AiAgent& agent, std::function<void()> onClose, bool transparent, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool transparent_;
};

class UnavailableBanner : public QWidget {
    Q_OBJECT
public:
    explicit UnavailableBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace verdane
