#pragma once
// The turns of a chat as a list model with a thin view: one row per turn,
// keyed by its id; only the rows near the viewport hold a bubble (and its
// markdown view), and a turn whose value changed gets a new bubble.
#include "core/di/provider.h"
#include "features/agent_center/presentation/widgets/chat_bubble.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace verdane {

class PagedListItems;
class PagedListModel;
class PagedListRow;
class PagedListView;

class AgentChatMessageList : public QWidget {
    Q_OBJECT
public:
    AgentChatMessageList(ProviderContainer& container, QWidget* parent = nullptr);

    void setTurns(std::vector<ChatBubbleParams> turns);
    PagedListView* view() const { return view_; }
    PagedListModel* model() const { return model_; }
    int builtCount() const;
    // The scroll extent left below the viewport.
    double distanceToEnd() const;
    void jumpToEnd();

    // The user scrolled: towards older turns or not, with the extent left below.
    std::function<void(bool towardsOlder, double extentBelow)> onUserScroll;
    // Any change of the offset, with the distance to the end.
    std::function<void(double distanceToEnd)> onOffsetChanged;
    // Whether a list that is at its end stays there when its extent changes
    // (a streamed answer grows, a guessed height gives way to the measured one);
    // unset, it always does.
    std::function<bool()> followsEnd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncLater();
    void keepToEnd();
    void showStreamedAnswers(const std::vector<ChatBubbleParams>& turns);

    ProviderContainer& container_;
    PagedListView* view_ = nullptr;
    PagedListModel* model_ = nullptr;
    PagedListItems* items_ = nullptr;
    PagedListRow* footer_ = nullptr;
    bool replacing_ = false;
    // The offset was at the end when it last moved (an extent that changes leaves it).
    bool atEnd_ = true;
};

}  // namespace verdane
