/*
 * Builds one chat turn as a row of avatar, sender, coloured bubble and a line with copy button and
 * time, mirrored for the user's own turns. A pending answer that already has text is split into
 * paragraphs with a markdown view each; a finished one gets a single view. While more text
 * arrives, chatBubbleStreamedFurther tells whether an existing bubble can take it, and
 * showStreamedContent then updates the paragraphs that changed and swaps the copy button. Any
 * other change needs a new bubble, as the constructor keeps none of its parameters.
 */
#include "features/agent_center/presentation/widgets/chat_bubble.h"

#include "core/localization/ai_date_time.h"
#include "core/localization/app_inline_text.h"
#include "core/theme/app_color_scheme.h"
#include "core/theme/app_label_color.h"
#include "core/theme/app_theme.h"
#include "core/widgets/controls/ai_generated_notice.h"
#include "core/widgets/controls/ai_read_aloud_button_hook.h"
#include "core/widgets/controls/app_copy_button.h"
#include "features/agent_center/domain/agent_view_rules.h"
#include "features/agent_center/presentation/widgets/agent_view_parts.h"
#include "features/agent_center/presentation/widgets/ai_agent_avatar.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon_source.h"
#include "features/agent_center/presentation/widgets/ai_markdown_view.h"
#include "features/profile/presentation/widgets/current_user_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A rounded box in one colour behind a turn's content.
class BubbleBox : public QWidget {
public:
    BubbleBox(QColor fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

protected:
    // The pen is switched off because the default one would draw an outline around the fill.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(rect(), 16, 16);
    }

private:
    QColor fill_;
};

}  // namespace

ChatBubble::ChatBubble(ProviderContainer& container, ChatBubbleParams params, QWidget* parent) : QWidget(parent) {
    // Refers into the by-value params, so it is valid only during construction and must not be
    // captured by a later callback.
    const ChatUiMessage& turn = params.turn;
    const bool user = turn.role == u"USER";
    const AppColorScheme& scheme = AppTheme::of(parent)->scheme;
    setObjectName(turn.id);
    auto* row = new QHBoxLayout(this);
    // The 48 pixel margin lies on the side away from the avatar, so the two speakers' bubbles lean
    // to opposite edges.
    row->setContentsMargins(user ? 48 : 0, 8, user ? 0 : 48, 8);
    row->setSpacing(8);
    if (user) {
        row->addStretch(1);
    } else {
        row->addWidget(new AiAgentAvatar(chatAgentIconSource(params.agentCode, params.agent), false, 40, this), 0, Qt::AlignTop);
    }
    auto* columnBox = new QWidget(this);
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
        setAgentLabelColour(text, scheme.onPrimary);
        inside->addWidget(text);
    } else {
        // Without a registered factory the notice receives an empty one.
        const auto factory = container.read(aiReadAloudButtonFactoryProvider);
        inside->addWidget(new AiGeneratedNotice(
            AiReadAloudRequest{.text = turn.content, .disabled = turn.pending, .readAloudKey = params.autoReadKey},
            factory ? *factory : AiGeneratedNotice::ReadAloudButtonFactory{}, bubble));
        // Only this branch sets pieces_. An answer that starts empty, or is already finished,
        // cannot be continued by showStreamedContent and has to be built anew.
        if (!turn.content.isEmpty() && turn.pending) {
            // Streaming: one view per paragraph, so that a new event lays out only the last one.
            body_ = new QWidget(bubble);
            pieces_ = new QVBoxLayout(body_);
            pieces_->setContentsMargins(0, 0, 0, 0);
            pieces_->setSpacing(0);
            showPieces(turn.content);
        } else if (!turn.content.isEmpty()) {
            body_ = new AiMarkdownView(turn.content, bubble);
        }
        // Stays null for an empty answer; the bubble then holds just the notice and, if set, the
        // thinking line.
        if (body_) {
            body_->setObjectName(QStringLiteral("agent-message-body-") + turn.id);
            inside->addWidget(body_);
        }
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
    // Empty answers get no copy button, so copy_ is null for them as well as for user turns.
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

// Takes the whole text so far, not just the added part.
void ChatBubble::showStreamedContent(const QString& content) {
    // Both are set only in a bubble built from a pending answer that already had text; in any
    // other bubble the call does nothing.
    if (!pieces_ || !copy_) {
        return;
    }
    showPieces(content);
    // The copy button copies what is shown now.
    auto* copy = new AppCopyButton(content, true, AppTheme::of(this)->scheme.onSurfaceVariant, copy_->parentWidget());
    // Keeps the name, so a lookup by object name still finds the button after the swap.
    copy->setObjectName(copy_->objectName());
    // replaceWidget hands back the old layout item, which the caller owns, hence the delete; the
    // old button itself is not freed by it. The search has to be recursive because the button sits
    // in a row nested inside the column layout.
    delete copy_->parentWidget()->layout()->replaceWidget(copy_, copy, Qt::FindChildrenRecursively);
    // Hidden at once: until it is deleted it would still be painted where it stood.
    copy_->hide();
    copy_->deleteLater();
    // The next streamed event replaces whatever copy_ points to, so it must not keep pointing at
    // the button due for deletion.
    copy_ = copy;
}

// Compares the new paragraphs with those shown, index by index. Going from "A", "B" to "A", "B2",
// "C" leaves the first view alone, sets new text in the second and adds a third. pieceViews_ and
// pieceTexts_ must stay the same length, since one index serves both.
void ChatBubble::showPieces(const QString& content) {
    const QStringList pieces = streamedMarkdownPieces(content);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i == pieceViews_.size()) {
            pieceViews_.append(new AiMarkdownView(pieces[i], body_));
            pieceTexts_.append(pieces[i]);
            pieces_->addWidget(pieceViews_.back());
        } else if (pieceTexts_[i] != pieces[i]) {
            pieceViews_[i]->setContent(pieces[i]);
            pieceTexts_[i] = pieces[i];
        }
    }
    // A later text can split into fewer paragraphs. The surplus views go from the end, and
    // deleting a widget also takes it out of its layout.
    while (pieceViews_.size() > pieces.size()) {
        delete pieceViews_.takeLast();
        pieceTexts_.removeLast();
    }
}

// Collects lines in current and cuts when a line with text follows a blank one outside a fence:
// "a", blank, "b" gives two pieces, while the same lines between ``` markers stay in one.
QStringList streamedMarkdownPieces(const QString& content) {
    QStringList pieces;
    QString current;
    bool fenced = false;
    bool blankBefore = false;
    for (const QString& line : content.split(u'\n')) {
        const QString trimmed = line.trimmed();
        const bool blank = trimmed.isEmpty();
        // Tested before this line can toggle the fence, so a code block opened after a blank line
        // begins a piece of its own.
        if (!fenced && !blank && blankBefore && !current.trimmed().isEmpty()) {
            pieces.append(current.trimmed());
            current.clear();
        }
        // A fence still open at the end of the streamed text keeps everything after its marker in
        // one piece.
        if (trimmed.startsWith(QStringLiteral("```")) || trimmed.startsWith(QStringLiteral("~~~"))) {
            fenced = !fenced;
        }
        // Puts back the line break that split() removed, but not in front of the first line of a
        // piece.
        if (!current.isEmpty()) {
            current += u'\n';
        }
        current += line;
        blankBefore = blank;
    }
    if (!current.trimmed().isEmpty()) {
        pieces.append(current.trimmed());
    }
    return pieces;
}

// Of the agent only the icon fields count, so a change to its other data does not make two bubbles
// differ. The has_value comparison comes first because the fields of b.agent are read whenever
// a.agent is set.
bool sameChatBubble(const ChatBubbleParams& a, const ChatBubbleParams& b) {
    return a.turn == b.turn && a.senderName == b.senderName && a.autoReadKey == b.autoReadKey &&
           a.agent.has_value() == b.agent.has_value() &&
           (!a.agent || (a.agent->iconKey == b.agent->iconKey && a.agent->iconEmoji == b.agent->iconEmoji &&
                         a.agent->iconColor == b.agent->iconColor));
}

bool chatBubbleStreamedFurther(const ChatBubbleParams& shown, const ChatBubbleParams& fresh) {
    // An empty shown text is refused because such a bubble has no paragraph views to extend. Both
    // turns must be pending: the final answer gets a new bubble with a single view.
    if (shown.turn.role != u"ASSISTANT" || !shown.turn.pending || !fresh.turn.pending ||
        shown.turn.content.isEmpty() || shown.turn.content == fresh.turn.content) {
        return false;
    }
    // Gives the copy the old text, so the comparison ignores the content and still catches a
    // change in any other compared field.
    ChatBubbleParams same = fresh;
    same.turn.content = shown.turn.content;
    return sameChatBubble(shown, same);
}

}  // namespace verdane
