#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"

#include "core/widgets/paged_list/paged_list_assembly.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/agent_center/presentation/widgets/chat_turn_delegate.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace verdane {
AgentChatMessageList::AgentChatMessageList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const PagedListParts parts = assemblePagedList<ChatBubbleParams>(
        {.objectName = QStringLiteral("agent-chat-message-list"),
         .padding = QMargins(16, 8, 16, 8),
         .same =
             [](const ChatBubbleParams& shown, const ChatBubbleParams& fresh) {
                 // A streamed answer's bubble takes its longer text itself (setTurns).
                 return sameChatBubble(shown, fresh) || chatBubbleStreamedFurther(shown, fresh);
             },
         .delegate = [](PagedListModel* model, QListView* list) { return new ChatTurnDelegate(model, list); },
         .build = [this](const ChatBubbleParams& params,
                         QWidget* context) { return new ChatBubble(container_, params, context); },
         .holdViews = [this] { return replacing_; }},
        this);
    view_ = parts.view;
    model_ = parts.model;
    items_ = parts.items;
    footer_ = parts.footer;
    view_->viewport()->installEventFilter(this);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        atEnd_ = distanceToEnd() <= 0.5;
        if (onOffsetChanged) {
            onOffsetChanged(distanceToEnd());
        }
    });
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { keepToEnd(); });
    column->addWidget(view_);
}

void AgentChatMessageList::setTurns(std::vector<ChatBubbleParams> turns) {
    showStreamedAnswers(turns);
    std::vector<PagedListEntry> entries;
    entries.reserve(turns.size());
    for (ChatBubbleParams& turn : turns) {
        QString key = turn.turn.id;
        entries.push_back({std::move(key), std::move(turn)});
    }
    // The views are built once the new turns are placed (and scrolled to, when
    // the owner jumps to the end), not for the rows passed on the way.
    replacing_ = true;
    model_->replaceFrom(0, std::move(entries));
    replacing_ = false;
    syncLater();
}

void AgentChatMessageList::showStreamedAnswers(const std::vector<ChatBubbleParams>& turns) {
    // Only an answer still streaming changes this way: look from the end.
    const std::vector<PagedListEntry>& shown = model_->entries();
    for (int i = int(turns.size()) - 1, position = int(shown.size()) - 1; i >= 0 && position >= 0; --i, --position) {
        const ChatBubbleParams& fresh = turns[std::size_t(i)];
        if (shown[std::size_t(position)].key != fresh.turn.id) {
            return;
        }
        const auto& before = std::any_cast<const ChatBubbleParams&>(shown[std::size_t(position)].item);
        if (!chatBubbleStreamedFurther(before, fresh)) {
            continue;
        }
        // A row without a built bubble builds it from the new value when it comes into view.
        if (auto* bubble = qobject_cast<ChatBubble*>(items_->viewAt(model_->itemRow(position)))) {
            bubble->showStreamedContent(fresh.turn.content);
        }
    }
}

void AgentChatMessageList::syncLater() { syncPagedListLater(items_); }

// Rows take their heights after the jump to the end that asked for them (a
// bubble lays out its new text later, a built bubble replaces the guess of its
// height), so the end moves without a jump: a list that was at its end follows.
void AgentChatMessageList::keepToEnd() {
    QScrollBar* bar = view_->verticalScrollBar();
    if (atEnd_ && (!followsEnd || followsEnd()) && bar->value() != bar->maximum()) {
        bar->setValue(bar->maximum());
    }
    atEnd_ = distanceToEnd() <= 0.5;
}

int AgentChatMessageList::builtCount() const { return items_->builtCount(); }

double AgentChatMessageList::distanceToEnd() const {
    const QScrollBar* bar = view_->verticalScrollBar();
    return std::max(0, bar->maximum() - bar->value());
}

void AgentChatMessageList::jumpToEnd() {
    view_->doItemsLayout();
    QScrollBar* bar = view_->verticalScrollBar();
    if (bar->maximum() - bar->value() > 0.5) {
        bar->setValue(bar->maximum());
    }
    items_->sync();
}

bool AgentChatMessageList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::Wheel && onUserScroll) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const bool towardsOlder = delta > 0;
        QTimer::singleShot(0, this, [this, towardsOlder] {
            if (onUserScroll) {
                onUserScroll(towardsOlder, distanceToEnd());
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace verdane
