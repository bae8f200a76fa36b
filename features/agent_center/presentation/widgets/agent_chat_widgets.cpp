/*
 * Draws the parts of an agent chat: the input area, the bubble of one turn, the placeholder for an
 * empty chat, the agent's details and the offline notice. Parameter changes and typing in the
 * input area both end in one sync(), which derives the whole look from the current state. A bubble
 * is laid out once from its parameters; a streaming answer can then take new text in place, cut
 * into paragraphs so that unchanged ones keep their views. Two comparison functions tell the
 * message list whether a bubble can stay, can take new text or must be rebuilt.
 */
#include "features/agent_center/presentation/widgets/agent_chat_widgets.h"

#include "core/localization/ai_date_time.h"
#include "core/localization/app_inline_text.h"
#include "core/localization/topic_texts.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/controls/app_copy_button.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_visuals.h"
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"
#include "features/agent_center/presentation/widgets/ai_price_texts.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace verdane {
namespace {

const QString kChatRobotKey = QStringLiteral("material-symbols:smart_toy");

// The theme's style sheet colours every label: a label of its own colour needs a rule of its own.
void setTextColour(QLabel* label, const QColor& colour) {
    // The property remembers the last colour, so that repeated calls, such as those from sync() on
    // each text change, do not restyle the label. A label without the property reads as an invalid
    // colour, so its first valid colour is applied.
    if (label->property("agentTextColour").value<QColor>() != colour) {
        label->setProperty("agentTextColour", colour);
        setAppLabelColor(label, colour);
    }
}

// A rounded box in one colour behind a turn's content.
class BubbleBox : public QWidget {
public:
    BubbleBox(QColor fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the painter's default pen would draw an outline around the box.
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(rect(), 16, 16);
    }

private:
    QColor fill_;
};

// The code is passed apart from the agent, so an icon can be formed while the agent is absent. The
// robot key stands in both for a missing agent and for an agent without an icon key.
AiAgentIconSource iconSourceOf(const QString& agentCode, const std::optional<AiAgent>& agent) {
    return {.agentCode = agentCode,
            .iconKey = agent ? agent->iconKey.value_or(kChatRobotKey) : kChatRobotKey,
            .iconColor = agent ? agent->iconColor : std::nullopt,
            .emoji = agent ? agent->iconEmoji : std::nullopt};
}

}  // namespace

// Builds both faces of the bar, the turn-limit notice and the inputs, as siblings in one column;
// sync() shows exactly one of them. The widgets must all exist before the first sync(), which
// touches nearly every one.
ChatInputBar::ChatInputBar(std::function<void()> onSend, QWidget* parent) : QWidget(parent), onSend_(std::move(onSend)) {
    setObjectName(QStringLiteral("agent-chat-input-surface"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    limitBox_ = new QLabel(appInlineText(this, "此对话已达到轮数上限，请新建对话。", "此對話已達輪數上限，請建立新對話。",
                                         "This conversation has reached its turn limit. Start a new conversation."),
                           this);
    limitBox_->setObjectName(QStringLiteral("agent-chat-limit"));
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
    // Tab moves the focus on to the next control instead of inserting a tab character, so the
    // keyboard can leave the field.
    field_->setTabChangesFocus(true);
    // The filter sees key presses before the field does, which lets eventFilter() turn Enter into
    // a send.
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
    // The right margin of 56 is the send button's 48 plus the row spacing of 8, so the counter
    // ends under the field and not under the button.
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
    // Gives the bar a consistent look from the default parameters, before the owner has called
    // setParams().
    sync();
}

// Replaces all parameters at once and leaves the typed text alone; a lower limit is therefore
// applied to the text already in the field by the sync() that follows.
void ChatInputBar::setParams(const Params& params) {
    params_ = params;
    sync();
}

// The selection is returned in ascending order, so a selection dragged backwards loses its
// direction when it is given back to setValue().
ChatInputValue ChatInputBar::value() const {
    const QTextCursor cursor = field_->textCursor();
    return {field_->toPlainText(), cursor.selectionStart(), cursor.selectionEnd()};
}

void ChatInputBar::setValue(const ChatInputValue& value) {
    // Setting the text resets the undo history and the cursor and triggers sync(), so equal text
    // is left untouched and only the selection is applied.
    if (field_->toPlainText() != value.text) {
        field_->setPlainText(value.text);
    }
    QTextCursor cursor = field_->textCursor();
    const int size = int(value.text.size());
    // The first call sets the anchor, the second moves the cursor and keeps the anchor. Both are
    // clamped to the text: with 5 characters, a selection of 2 to 9 becomes 2 to 5. Equal ends
    // give a plain cursor.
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
            // The key is consumed even when submit() declines to send, so a refused Enter does not
            // leave a line break in the field.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Shared by the button and the Enter key. The state is computed afresh because Enter does not pass
// through the button and so is not stopped by its disabled state. The callback gets no text and
// the field is not cleared here; both are left to the owner.
void ChatInputBar::submit() {
    const ChatInputState state =
        chatInputState(field_->toPlainText(), params_.maxCharacters, params_.enabled, params_.canChat);
    if (state.canSend && onSend_) {
        onSend_();
    }
}

// Derives everything visible from params_, the field's text and the theme. It runs on each text
// change, so it must not change the field's text itself, or it would call itself again through
// textChanged.
void ChatInputBar::sync() {
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    limitBox_->setVisible(params_.limitReached);
    inputs_->setVisible(!params_.limitReached);
    const QString limitStyle = QStringLiteral("color: %1; background: %2;")
                                   .arg(scheme.onErrorContainer.name(QColor::HexArgb),
                                        scheme.errorContainer.name(QColor::HexArgb));
    // Assigning a style sheet makes Qt restyle the widget even when the string is the same, so it
    // is set only when the theme's colours have changed it.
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
    const int lines = std::max(1, params_.lines);
    // A single-line field scrolls long text sideways; a taller one wraps it at the field's width.
    field_->setLineWrapMode(lines == 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    const int lineHeight = QFontMetrics(field_->font()).lineSpacing();
    // The 16 is room around the text, and 48 keeps the field at least as tall as the send button.
    // With a line spacing of 20, four lines give 96, while one line gives 36 and is raised to 48.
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
    // Reading the limit here relies on chatInputState() reporting too long only when a limit is
    // set.
    if (state.tooLong) {
        tooLong_->setText(v149Text(texts, QStringLiteral("tooLong"), {QString::number(*params_.maxCharacters)}));
        setTextColour(tooLong_, scheme.error);
    }
    // Without a known limit the counter shows just the count, in a wording of its own.
    counter_->setText(params_.maxCharacters
                          ? v149Text(texts, QStringLiteral("characterCount"),
                                     {QString::number(state.count), QString::number(*params_.maxCharacters)})
                          : v149Text(texts, QStringLiteral("limitUnknown"), {QString::number(state.count)}));
    counterError_ = state.tooLong;
    setTextColour(counter_, state.tooLong ? scheme.error : scheme.onSurfaceVariant);
}

// Lays out one turn: the user's on the right in the primary colour with plain selectable text, any
// other role on the left with the agent's avatar, the AI notice and markdown. The members body_,
// pieces_ and copy_ stay null where a turn has no such part, and showStreamedContent() depends on
// that.
ChatBubble::ChatBubble(ProviderContainer& container, ChatBubbleParams params, QWidget* parent) : QWidget(parent) {
    const ChatUiMessage& turn = params.turn;
    const bool user = turn.role == u"USER";
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    setObjectName(turn.id);
    auto* row = new QHBoxLayout(this);
    // The 48 pixels are left free on the side away from the speaker's avatar, so that the two
    // sides of the conversation stay visibly offset.
    row->setContentsMargins(user ? 48 : 0, 8, user ? 0 : 48, 8);
    row->setSpacing(8);
    if (user) {
        row->addStretch(1);
    } else {
        row->addWidget(new AiAgentAvatar(iconSourceOf(params.agentCode, params.agent), false, 40, this), 0, Qt::AlignTop);
    }
    auto* columnBox = new QWidget(this);
    // Keeps lines readable in a wide window; the column may still shrink in a narrow one.
    columnBox->setMaximumWidth(kMaxWidth);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* sender = agentLabel(params.senderName, AppTextStyle::labelMedium, columnBox, true, QFont::DemiBold);
    sender->setObjectName(QStringLiteral("agent-message-sender-") + turn.id);
    sender->setAlignment(user ? Qt::AlignRight : Qt::AlignLeft);
    column->addWidget(sender);

    auto* bubble = new BubbleBox(user ? scheme.primary : scheme.surfaceContainerHighest, columnBox);
    bubble->setObjectName(QStringLiteral("agent-message-bubble-") + turn.id);
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(14, 10, 14, 10);
    if (user) {
        auto* text = agentLabel(turn.content, AppTextStyle::bodyLarge, bubble);
        text->setObjectName(QStringLiteral("agent-message-body-") + turn.id);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColour(text, scheme.onPrimary);
        inside->addWidget(text);
    } else {
        // If the provider yields no factory, the notice is given an empty one.
        const auto factory = container.read(aiReadAloudButtonFactoryProvider);
        inside->addWidget(new AiGeneratedNotice(
            AiReadAloudRequest{.text = turn.content, .disabled = turn.pending, .readAloudKey = params.autoReadKey},
            factory ? *factory : AiGeneratedNotice::ReadAloudButtonFactory{}, bubble));
        // A pending turn without text gets neither a body nor a copy button. Its first text cannot
        // be added in place, which is why chatBubbleStreamedFurther() rejects a bubble shown empty
        // and the list builds a new one.
        if (!turn.content.isEmpty() && turn.pending) {
            // Streaming: one view per paragraph, so that a new event lays out only the last one.
            body_ = new QWidget(bubble);
            pieces_ = new QVBoxLayout(body_);
            pieces_->setContentsMargins(0, 0, 0, 0);
            pieces_->setSpacing(0);
            showPieces(turn.content);
        } else if (!turn.content.isEmpty()) {
            // A finished answer is rendered as a single document, so markdown that spans
            // paragraphs is parsed as a whole.
            body_ = new AiMarkdownView(turn.content, bubble);
        }
        if (body_) {
            body_->setObjectName(QStringLiteral("agent-message-body-") + turn.id);
            inside->addWidget(body_);
        }
        // This hint is independent of the body: it can stand alone in the bubble or below text
        // that has already arrived.
        if (turn.thinking) {
            auto* thinking = new QHBoxLayout;
            thinking->addWidget(agentGlyphLabel(agentGlyph::schedule, 16, bubble));
            thinking->addWidget(agentLabel(appInlineText(this, "思考中...", "思考中...", "Thinking..."),
                                           AppTextStyle::bodySmall, bubble, true));
            thinking->addStretch(1);
            inside->addLayout(thinking);
        }
    }
    column->addWidget(bubble);

    auto* under = new QHBoxLayout;
    under->setSpacing(4);
    if (user) {
        under->addStretch(1);
    }
    // Only non-user turns with text get the button; the text of a user's own turn can be selected
    // with the mouse instead.
    if (!user && !turn.content.isEmpty()) {
        copy_ = new AppCopyButton(turn.content, true, scheme.onSurfaceVariant, columnBox);
        copy_->setObjectName(QStringLiteral("agent-message-copy-") + turn.id);
        under->addWidget(copy_);
    }
    if (turn.createdAt) {
        under->addWidget(agentLabel(formatAiDateTime(AppLocalizations::of(parent), turn.createdAt),
                                    AppTextStyle::labelSmall, columnBox, true));
    }
    if (!user) {
        under->addStretch(1);
    }
    column->addLayout(under);
    row->addWidget(columnBox, 1);
    if (user) {
        row->addWidget(new CurrentUserAvatar(container, 10, this), 0, Qt::AlignTop);
    } else {
        row->addStretch(0);
    }
}

// Updates a streaming answer in place, keeping the bubble and the views of its unchanged
// paragraphs. It acts only on a bubble that was built pending and with text; on any other it does
// nothing.
void ChatBubble::showStreamedContent(const QString& content) {
    if (!pieces_ || !copy_) {
        return;
    }
    showPieces(content);
    // The copy button copies what is shown now.
    auto* copy = new AppCopyButton(content, true, AppTheme::of(this)->scheme.onSurfaceVariant, copy_->parentWidget());
    // The new button takes over the object name, so lookups by name go on finding one after each
    // update.
    copy->setObjectName(copy_->objectName());
    // The button sits in a row nested inside the column's layout, hence the recursive search.
    // replaceWidget() hands back the old layout item, which the caller owns and must delete; the
    // old button itself is not deleted by this.
    delete copy_->parentWidget()->layout()->replaceWidget(copy_, copy, Qt::FindChildrenRecursively);
    // Hidden at once: until it is deleted it would still be painted where it stood.
    copy_->hide();
    copy_->deleteLater();
    copy_ = copy;
}

// Brings the paragraph views in line with the content, position by position. pieceViews_ and
// pieceTexts_ run in parallel and must be changed together. When text is appended to the last
// paragraph, the earlier ones compare equal and are not laid out again.
void ChatBubble::showPieces(const QString& content) {
    const QStringList pieces = streamedMarkdownPieces(content);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A paragraph beyond the existing views: since the loop goes up by one, each new view
        // lands at the end of the layout and of both lists.
        if (i == pieceViews_.size()) {
            pieceViews_.append(new AiMarkdownView(pieces[i], body_));
            pieceTexts_.append(pieces[i]);
            pieces_->addWidget(pieceViews_.back());
        } else if (pieceTexts_[i] != pieces[i]) {
            pieceViews_[i]->setContent(pieces[i]);
            pieceTexts_[i] = pieces[i];
        }
    }
    // Content with fewer paragraphs than before leaves views over at the end. Deleting a widget
    // also takes it out of its layout.
    while (pieceViews_.size() > pieces.size()) {
        delete pieceViews_.takeLast();
        pieceTexts_.removeLast();
    }
}

// Cuts markdown at blank lines outside code fences, so that each piece can be rendered alone. For
// example "a", a blank line and "b" give the two pieces "a" and "b". Empty or blank content gives
// an empty list.
QStringList streamedMarkdownPieces(const QString& content) {
    QStringList pieces;
    QString current;
    bool fenced = false;
    bool blankBefore = false;
    for (const QString& line : content.split(u'\n')) {
        const QString trimmed = line.trimmed();
        const bool blank = trimmed.isEmpty();
        // The cut is made at the first non-blank line after a blank one, before that line's own
        // fence marker is looked at. An opening fence after a blank line thus starts a new piece,
        // while a closing one still counts as inside and stays with its code.
        if (!fenced && !blank && blankBefore && !current.trimmed().isEmpty()) {
            pieces.append(current.trimmed());
            current.clear();
        }
        // Either marker flips the state. A fence that is still open at the end, as happens midway
        // through a stream, keeps the rest of the text in one piece.
        if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) {
            fenced = !fenced;
        }
        // Puts back the line break that split() removed, but not in front of a piece's first line.
        if (!current.isEmpty()) {
            current += u'\n';
        }
        current += line;
        blankBefore = blank;
    }
    // The last paragraph has no following line to trigger the cut, so it is added here.
    if (!current.trimmed().isEmpty()) {
        pieces.append(current.trimmed());
    }
    return pieces;
}

// Tells whether a bubble built from one value can stand for the other. Of the agent only the parts
// that make up its icon are compared, so a change to its description, for instance, does not
// rebuild the bubbles.
bool sameChatBubble(const ChatBubbleParams& a, const ChatBubbleParams& b) {
    return a.turn == b.turn && a.senderName == b.senderName && a.autoReadKey == b.autoReadKey &&
           a.agent.has_value() == b.agent.has_value() &&
           (!a.agent || (a.agent->iconKey == b.agent->iconKey && a.agent->iconEmoji == b.agent->iconEmoji &&
                         a.agent->iconColor == b.agent->iconColor));
}

// True when a pending assistant answer differs from the shown one in its text alone, as from "Hel"
// to "Hello". The new text is not required to extend the old. A turn that stops pending yields
// false, so the finished answer is not handled as a streaming update.
bool chatBubbleStreamedFurther(const ChatBubbleParams& shown, const ChatBubbleParams& fresh) {
    if (shown.turn.role != u"ASSISTANT" || !shown.turn.pending || !fresh.turn.pending ||
        shown.turn.content.isEmpty() || shown.turn.content == fresh.turn.content) {
        return false;
    }
    // Giving the copy the shown text removes the one permitted difference; whatever
    // sameChatBubble() still finds rules out an update in place.
    ChatBubbleParams same = fresh;
    same.turn.content = shown.turn.content;
    return sameChatBubble(shown, same);
}

// Introduces the agent before the first message. Without an agent it falls back to the robot icon
// and a generic name, and the description is left out. The scroll area keeps a long description
// reachable in a low window.
EmptyConversation::EmptyConversation(const std::optional<AiAgent>& agent, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("agent-chat-empty"));
    auto* outer = new QVBoxLayout(this);
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    auto* column = new QVBoxLayout(content);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new AiAgentIcon(iconSourceOf(agent ? agent->agentCode : QString(), agent), 64, std::nullopt, content),
                      0, Qt::AlignHCenter);
    auto* name = agentLabel(agent ? agent->displayName : appInlineText(this, "智能体", "智能體", "Agent"),
                            AppTextStyle::titleLarge, content);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    if (agent && agent->description && !agent->description->isEmpty()) {
        auto* description = agentLabel(*agent->description, AppTextStyle::bodyMedium, content, true);
        description->setAlignment(Qt::AlignCenter);
        column->addWidget(description);
    }
    area->setWidget(content);
    outer->addWidget(area);
}

namespace {

// One line of the details: an icon in a fixed 40 by 40 box, so that the titles of all rows start
// at the same edge, with the subtitle left out when it is absent.
QWidget* detailRow(char32_t icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* box = agentGlyphLabel(icon, 22, row);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(agentLabel(title, AppTextStyle::bodyMedium, row, false, QFont::DemiBold));
    if (subtitle) {
        texts->addWidget(agentLabel(*subtitle, AppTextStyle::bodySmall, row, true));
    }
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace

// Builds a fixed header above a scrolling list of facts about the agent. The content is read once
// from the agent passed in, so a changed agent needs a new panel. An empty close callback leaves
// the button without effect.
AgentDetailsPanel::AgentDetailsPanel(const AiAgent& agent, std::function<void()> onClose, bool transparent,
                                     QWidget* parent)
    : QWidget(parent), transparent_(transparent) {
    setObjectName(QStringLiteral("agent-details-panel"));
    const AppLocalizations texts = AppLocalizations::of(parent);
    const auto theme = AppTheme::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 8, 0);
    auto* title = agentLabel(appInlineText(this, "智能体", "智能體", "Agent"), AppTextStyle::titleMedium, this, false,
                             QFont::Bold);
    header->addWidget(title, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("agent-details-close"));
    close->setAutoRaise(true);
    close->setIcon(verdaneGlyphIcon(closeCodePoint, theme->scheme.onSurfaceVariant, 20));
    close->setToolTip(appInlineText(this, "关闭", "關閉", "Close"));
    connect(close, &QToolButton::clicked, this, [onClose = std::move(onClose)] {
        if (onClose) {
            onClose();
        }
    });
    header->addWidget(close);
    auto* headerBox = new QWidget(this);
    headerBox->setFixedHeight(56);
    headerBox->setLayout(header);
    column->addWidget(headerBox);
    if (!theme->liquid()) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
    }
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The viewport and its content stay unfilled so that the panel's own background shows through,
    // or whatever lies behind it when the panel is transparent.
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(area);
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(8);
    list->addWidget(new AiAgentAvatar(iconSourceOf(agent.agentCode, agent), false, 60, content), 0, Qt::AlignHCenter);
    auto* name = agentLabel(agent.displayName, AppTextStyle::titleLarge, content, false, QFont::Bold);
    name->setAlignment(Qt::AlignCenter);
    list->addWidget(name);
    if (agent.description && !agent.description->isEmpty()) {
        list->addWidget(agentLabel(*agent.description, AppTextStyle::bodyMedium, content, true));
    }
    const QString price = aiAgentPriceSummary(texts, agent);
    std::optional<QString> details;
    if (agent.hasBillingPolicy) {
        const QString text = aiBillingDetails(texts, agent.billingPolicy);
        // The details appear under the price only when they add something: text that is empty or
        // merely repeats the price summary is dropped.
        if (!text.isEmpty() && text != price) {
            details = text;
        }
    }
    list->addWidget(detailRow(agentGlyph::toll, price, details, content));
    if (agent.courseId) {
        list->addWidget(detailRow(privacyTipCodePoint, courseChatText(texts, QStringLiteral("privacyTitle")),
                                  courseChatText(texts, QStringLiteral("privacy")), content));
    }
    // A required level of 0 means no requirement and gets no row.
    if (agent.requiredVipLevel > 0) {
        list->addWidget(detailRow(agentGlyph::premium, requiredLevelText(this, agent.requiredVipLevel), std::nullopt, content));
    }
    if (agent.maxConversationRounds) {
        list->addWidget(detailRow(agentGlyph::forum, turnLimitText(this, *agent.maxConversationRounds), std::nullopt, content));
    }
    list->addStretch(1);
    area->setWidget(content);
    column->addWidget(area, 1);
}

// A transparent panel paints nothing, leaving the background to the widget behind it.
void AgentDetailsPanel::paintEvent(QPaintEvent*) {
    if (transparent_) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::of(this)->scheme.surfaceContainerLow);
}

// Only shows the notice; blocking the input is left to the parameters given to the input bar.
UnavailableBanner::UnavailableBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("agent-unavailable-banner"));
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->addWidget(agentGlyphLabel(agentGlyph::info, 20, this, scheme.onErrorContainer), 0, Qt::AlignTop);
    auto* text = agentLabel(appInlineText(this, "此智能体当前已下线；历史消息仍可查看，但不能继续发送。",
                                          "此智能體目前已下線；歷史訊息仍可查看，但不能繼續發送。",
                                          "This agent is no longer available. You can view its history but cannot send new messages."),
                            AppTextStyle::bodyMedium, this);
    setTextColour(text, scheme.onErrorContainer);
    row->addWidget(text, 1);
}

void UnavailableBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppColorScheme& scheme = AppTheme::of(this)->scheme;
    // A scheme without a valid container colour falls back to the plain error colour, so the
    // banner still has a fill.
    painter.fillRect(rect(), scheme.errorContainer.isValid() ? scheme.errorContainer : scheme.error);
}

}  // namespace verdane
