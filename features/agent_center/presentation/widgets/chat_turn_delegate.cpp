#include "features/agent_center/presentation/widgets/chat_turn_delegate.h"

#include "features/agent_center/presentation/widgets/chat_bubble.h"

#include <QFontMetrics>
#include <QListView>

#include <algorithm>

namespace verdane {

ChatTurnDelegate::ChatTurnDelegate(PagedListModel* model, QListView* list)
    : PagedListDelegate(model, list), model_(model), list_(list) {}

QSize ChatTurnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        return PagedListDelegate::sizeHint(option, index);
    }
    const QString& key = model_->entryAt(index.row()).key;
    if (list_->indexWidget(index) || measured_.contains(key)) {
        measured_.insert(key);
        return PagedListDelegate::sizeHint(option, index);
    }
    const int width = list_->viewport()->width();
    return {width, guess(key, std::any_cast<const ChatBubbleParams&>(model_->entryAt(index.row()).item), width)};
}

int ChatTurnDelegate::guess(const QString& key, const ChatBubbleParams& turn, int width) const {
    Guess& known = guesses_[key];
    if (known.width != width) {
        known = {width, guessedChatTurnHeight(turn, width, QFontMetrics(list_->font()))};
    }
    return known.height;
}

int guessedChatTurnHeight(const ChatBubbleParams& turn, int listWidth, const QFontMetrics& metrics) {
    const bool user = turn.turn.role == u"USER";
    // The list's padding, the side margin, the avatar and the bubble's own padding.
    const int textWidth = std::max(80, std::min(ChatBubble::kMaxWidth, listWidth - 32 - 48 - 48) - 28);
    // Markdown paragraphs run at a taller line than plain text, with a gap between them.
    const int line = user ? metrics.lineSpacing() : metrics.lineSpacing() * 165 / 100;
    int lines = 0;
    int gaps = 0;
    for (const QStringView paragraph : QStringView(turn.turn.content).split(u'\n')) {
        if (paragraph.trimmed().isEmpty()) {
            ++gaps;
            continue;
        }
        // Counted, not shaped: wide (CJK) characters take about two average widths.
        qsizetype units = 0;
        for (const QChar c : paragraph) {
            units += c.unicode() >= 0x1100 ? 2 : 1;
        }
        const qsizetype advance = units * std::max(1, metrics.averageCharWidth());
        lines += int(std::max<qsizetype>(1, (advance + textWidth - 1) / textWidth));
    }
    // The row's margins, the sender, the bubble's padding, the line under it
    // (copy and time) and, for an answer, its notice.
    const int chrome = 16 + metrics.lineSpacing() + 20 + 32 + 8 + (user ? 0 : 28);
    return chrome + lines * line + gaps * metrics.lineSpacing() / 2;
}

}  // namespace verdane
