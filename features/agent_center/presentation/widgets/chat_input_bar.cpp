/*
 * The message input of the agent chat: a text field with send button, length warning and character
 * counter, replaced as a whole by a notice once the conversation has reached its turn limit. The
 * owner pushes its state in through setParams, and sync() derives the entire look from those
 * params and the current text, running again on every edit. Sending only calls onSend_, which gets
 * no text: the owner reads it with value() and changes the field with setValue(). Whether sending
 * is allowed is decided by chatInputState for both the button and the Enter key.
 */
#include "features/agent_center/presentation/widgets/chat_input_bar.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

ChatInputBar::ChatInputBar(std::function<void()> onSend, QWidget* parent) : QWidget(parent), onSend_(std::move(onSend)) {
    setObjectName(QStringLiteral("agent-chat-input-surface"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    limitBox_ = new QLabel(appInlineText(this, "此对话已达到轮数上限，请新建对话。", "此對話已達輪數上限，請建立新對話。",
                                         "This conversation has reached its turn limit. Start a new conversation."),
                           this);
    limitBox_->setObjectName(QStringLiteral("agent-chat-limit"));
    // The cast is valid because limitBox_ was created as a QLabel just above; it has to go if
    // another widget is put there.
    static_cast<QLabel*>(limitBox_)->setAlignment(Qt::AlignCenter);
    static_cast<QLabel*>(limitBox_)->setWordWrap(true);
    limitBox_->setAutoFillBackground(true);
    limitBox_->setMinimumHeight(48);
    outer->addWidget(limitBox_);

    inputs_ = new QWidget(this);
    auto* column = new QVBoxLayout(inputs_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    field_ = new QPlainTextEdit(inputs_);
    field_->setObjectName(QStringLiteral("agent-chat-message-field"));
    // Tab leaves the field for the next control instead of typing a tab character.
    field_->setTabChangesFocus(true);
    // The filter sees key presses before the field does, which is what lets Enter send rather than
    // insert a line break.
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    send_ = new QPushButton(inputs_);
    send_->setObjectName(QStringLiteral("agent-chat-send-button"));
    send_->setFixedSize(48, 48);
    send_->setToolTip(appInlineText(this, "发送", "傳送", "Send"));
    connect(send_, &QPushButton::clicked, this, [this] { submit(); });
    row->addWidget(send_, 0, Qt::AlignBottom);
    column->addLayout(row);
    auto* status = new QWidget(inputs_);
    status->setObjectName(QStringLiteral("agent-chat-input-status"));
    auto* statusRow = new QHBoxLayout(status);
    // The right margin equals the 48 pixel button plus the 8 pixel spacing of the row above, so
    // the counter ends where the text field ends.
    statusRow->setContentsMargins(4, 0, 56, 0);
    tooLong_ = agentLabel({}, AppTextStyle::bodySmall, status);
    tooLong_->setAccessibleDescription(QStringLiteral("live"));
    statusRow->addWidget(tooLong_, 1);
    counter_ = agentLabel({}, AppTextStyle::bodySmall, status, true);
    counter_->setWordWrap(false);
    statusRow->addWidget(counter_, 0, Qt::AlignRight | Qt::AlignTop);
    column->addWidget(status);
    outer->addWidget(inputs_);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { sync(); });
    // Nothing has been typed yet, so this first call gives the bar its look from the default
    // params.
    sync();
}

void ChatInputBar::setParams(const Params& params) {
    params_ = params;
    sync();
}

// The selection is reported as start and end in ascending order, so the side on which the cursor
// stood is not kept.
ChatInputValue ChatInputBar::value() const {
    const QTextCursor cursor = field_->textCursor();
    return {field_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd()};
}

void ChatInputBar::setValue(const ChatInputValue& value) {
    // Setting the text resets the cursor and the undo history and triggers sync(), so it is
    // skipped when only the selection differs.
    if (field_->toPlainText() != value.text) {
        field_->setPlainText(value.text);
    }
    QTextCursor cursor = field_->textCursor();
    const int size = int(value.text.size());
    // Positions are limited to the text: for "abc" a start of 5 becomes 3. The first call places
    // the anchor, the second moves the cursor away from it and so selects the range between.
    cursor.setPosition(std::clamp(value.selectionStart, 0, size));
    cursor.setPosition(std::clamp(value.selectionEnd, 0, size), QTextCursor::KeepAnchor);
    field_->setTextCursor(cursor);
}

bool ChatInputBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter sends; with more than one line Shift+Enter starts a new line.
        if (enter && !(params_.lines > 1 && key->modifiers().testFlag(Qt::ShiftModifier))) {
            submit();
            // The key is consumed even if submit() sent nothing, so Enter on an empty or blocked
            // message leaves no line break behind. In a one-line field this holds for Shift+Enter
            // too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Checks the state afresh instead of relying on the button, because Enter arrives here without
// passing through it. The field is not cleared here; that is left to the owner.
void ChatInputBar::submit() {
    const ChatInputState state =
        chatInputState(field_->toPlainText(), params_.maxCharacters, params_.enabled, params_.canChat);
    if (state.canSend && onSend_) {
        onSend_();
    }
}

// Can be called any number of times. It must not change the field's text, because textChanged
// calls it again.
void ChatInputBar::sync() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    // Exactly one of the notice and the inputs is visible at a time.
    limitBox_->setVisible(params_.limitReached);
    inputs_->setVisible(!params_.limitReached);
    const QString limitStyle = QStringLiteral("color: %1; background: %2;")
                                   .arg(scheme.onErrorContainer.name(QColor::HexArgb),
                                        scheme.errorContainer.name(QColor::HexArgb));
    // Setting a style sheet makes Qt polish the widget again, so it is done only when the colours
    // differ; this method runs on every keystroke.
    if (limitBox_->styleSheet() != limitStyle) {
        limitBox_->setStyleSheet(limitStyle);
    }

    const ChatInputState state =
        chatInputState(field_->toPlainText(), params_.maxCharacters, params_.enabled, params_.canChat);
    field_->setReadOnly(!params_.enabled);
    field_->setEnabled(params_.enabled);
    field_->setPlaceholderText(params_.enabled
                                   ? appInlineText(this, "输入消息", "輸入訊息", "Type a message")
                                   : appInlineText(this, "当前暂不可发送", "目前暫不可發送", "Sending is currently unavailable"));
    // Values below 1 count as one line. A single line scrolls sideways instead of wrapping.
    const int lines = std::max(1, params_.lines);
    field_->setLineWrapMode(lines == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    const int lineHeight = QFontMetrics(field_->font()).lineSpacing();
    // 16 pixels are added around the lines, with the button's 48 as the minimum: at a line spacing
    // of 20, one line needs 36 and gets 48, while three lines get 76.
    field_->setFixedHeight(std::max(48, lineHeight * lines + 16));
    send_->setEnabled(state.canSend);
    send_->setIcon(verdaneGlyphIcon(agentGlyph::send, state.canSend ? scheme.onPrimary : scheme.onSurfaceVariant, 22));
    // A filled round button of 48 x 48 (the theme's button rules would widen
    // it): the primary colour while it can send, under its on-primary icon, and
    // a faint fill while it cannot.
    const QString sendStyle =
        QStringLiteral("QPushButton { border: none; border-radius: 24px; background: %1; padding: 0;"
                       " min-width: 48px; max-width: 48px; min-height: 48px; max-height: 48px; }"
                       "QPushButton:disabled { background: %2; }")
            .arg(scheme.primary.name(QColor::HexArgb), withAlpha(scheme.onSurface, 0.12).name(QColor::HexArgb));
    if (send_->styleSheet() != sendStyle) {
        send_->setStyleSheet(sendStyle);
    }
    const AppLocalizations texts = AppLocalizations::of(this);
    tooLong_->setVisible(state.tooLong);
    if (state.tooLong) {
        // Reading maxCharacters without a test relies on chatInputState reporting tooLong only
        // when a limit is set.
        tooLong_->setText(v149Text(texts, QStringLiteral("tooLong"), {QString::number(*params_.maxCharacters)}));
        setAgentLabelColour(tooLong_, scheme.error);
    }
    // Without a known limit the counter shows just the number of characters typed.
    counter_->setText(params_.maxCharacters
                          ? v149Text(texts, QStringLiteral("characterCount"),
                                     {QString::number(state.count), QString::number(*params_.maxCharacters)})
                          : v149Text(texts, QStringLiteral("limitUnknown"), {QString::number(state.count)}));
    counterError_ = state.tooLong;
    setAgentLabelColour(counter_, state.tooLong ? scheme.error : scheme.onSurfaceVariant);
}

}  // namespace verdane
