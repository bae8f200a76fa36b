/*
 * Declares the input widget of a chat. Its owner hands the whole display state over at once
 * through setParams, and exchanges the typed message as a ChatInputValue through value and
 * setValue. Sending is left to the callback given at construction, so the widget's interface names
 * no service or conversation.
 */
#pragma once
#include "features/agent_center/application/chat_ui_message.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace verdane {

// The text field, the send button and the status line (the too-long text and
// the counter); with the turn limit reached, only the limit box.
class ChatInputBar : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool enabled = true;
        bool limitReached = false;
        bool canChat = true;
        // Unset means no maximum was given, which is distinct from a maximum of zero.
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
    // Qt calls this before the watched object sees the event; returning true keeps the event from
    // it.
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

}  // namespace verdane
