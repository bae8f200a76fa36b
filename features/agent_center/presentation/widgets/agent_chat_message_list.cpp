#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"

#include "core/widgets/paged_list/paged_list_delegate.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_row.h"
#include "core/widgets/paged_list/paged_list_view.h"

#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace verdane {
namespace {

bool sameBubble(const ChatBubbleParams& a, const ChatBubbleParams& b) {
    return a.turn == b.turn && a.senderName == b.senderName && a.autoReadKey == b.autoReadKey &&
           a.agent.has_value() == b.agent.has_value() &&
           (!a.agent || (a.agent->iconKey == b.agent->iconKey && a.agent->iconEmoji == b.agent->iconEmoji &&
                         a.agent->iconColor == b.agent->iconColor));
}

}  // namespace

AgentChatMessageList::AgentChatMessageList(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    view_ = new PagedListView(QMargins(16, 8, 16, 8), this);
    view_->setObjectName(QStringLiteral("agent-chat-message-list"));
    model_ = new PagedListModel(
        0,
        [](const std::any& a, const std::any& b) {
            return sameBubble(std::any_cast<const ChatBubbleParams&>(a), std::any_cast<const ChatBubbleParams&>(b));
        },
        this);
    view_->setModel(model_);
    delegate_ = new PagedListDelegate(model_, view_);
    view_->setItemDelegate(delegate_);
    items_ = new PagedListItems(view_, model_, delegate_, this, [this](QWidget* context, const std::any& item) {
        return new ChatBubble(container_, std::any_cast<const ChatBubbleParams&>(item), context);
    });
    view_->changed = [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    };
    footer_ = new PagedListRow([delegate = QPointer<PagedListDelegate>(delegate_), model = QPointer<PagedListModel>(model_)] {
        if (delegate && model) {
            delegate->rowWidgetResized(model->index(model->footerRow()));
        }
    });
    footer_->setMinimumHeight(1);  // the view hides the widgets of empty rows
    view_->setIndexWidget(model_->index(model_->footerRow()), footer_);
    view_->viewport()->installEventFilter(this);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (onOffsetChanged) {
            onOffsetChanged(distanceToEnd());
        }
    });
    column->addWidget(view_);
}

void AgentChatMessageList::setTurns(std::vector<ChatBubbleParams> turns) {
    std::vector<PagedListEntry> entries;
    entries.reserve(turns.size());
    for (ChatBubbleParams& turn : turns) {
        QString key = turn.turn.id;
        entries.push_back({std::move(key), std::move(turn)});
    }
    model_->replaceFrom(0, std::move(entries));
    syncLater();
}

void AgentChatMessageList::syncLater() {
    QTimer::singleShot(0, items_, [items = QPointer<PagedListItems>(items_)] {
        if (items) {
            items->sync();
        }
    });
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
