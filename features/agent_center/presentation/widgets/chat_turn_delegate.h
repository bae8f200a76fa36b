#pragma once
// Sizes the chat's turn rows. A turn whose bubble was never built takes a
// height guessed from its text at the list's width instead of the average of
// the built rows: a conversation opened at its end then builds the bubbles
// that end shows, not every bubble that 48-pixel guesses would bring into view.
#include "core/widgets/paged_list/paged_list_delegate.h"

#include <QHash>
#include <QSet>

namespace verdane {

struct ChatBubbleParams;

class ChatTurnDelegate : public PagedListDelegate {
    Q_OBJECT
public:
    ChatTurnDelegate(PagedListModel* model, QListView* list);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int guess(const QString& key, const ChatBubbleParams& turn, int width) const;

    PagedListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    // Turns whose bubble was measured once: the base keeps their last height.
    mutable QSet<QString> measured_;
    struct Guess {
        int width = -1;
        int height = 0;
    };
    mutable QHash<QString, Guess> guesses_;
};

// The height a turn's bubble row takes at a list width, roughly, from its
// text's length and the average character width of `metrics` (no layout).
int guessedChatTurnHeight(const ChatBubbleParams& turn, int listWidth, const QFontMetrics& metrics);

}  // namespace verdane
