#pragma once
// The inspiration assistants and the user's conversations with them: a new
// conversation from an assistant's card, an old one from the history, each in
// the chat page pushed over this one; the history reloads on return.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <vector>

class QTabBar;
class QVBoxLayout;

namespace verdane {

class InspirationAssistantPage : public QWidget {
    Q_OBJECT
public:
    InspirationAssistantPage(ProviderContainer& container, int initialTab = 0, QWidget* parent = nullptr);
    ~InspirationAssistantPage() override;

    int historyPageCount() const { return pageCount_; }
    QTabBar* tabBar() const { return tabs_; }
    // Opens the chat pushed over this page and waits until it closes.
    QCoro::Task<> open(QString agentCode, std::optional<QString> conversationId);
    void refresh();
    void loadMore();

protected:
    bool event(QEvent* event) override;

private:
    // The app bar with its tabs, in the page's language.
    QWidget* appBar();
    void follow();
    void renderLater();
    void render();
    QWidget* renderAssistants();
    QWidget* renderHistory();

    ProviderContainer& container_;
    int pageCount_ = 1;
    QTabBar* tabs_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* assistants_ = nullptr;
    QWidget* history_ = nullptr;
    bool queued_ = false;
    std::vector<ProviderSubscription> subscriptions_;
    OwnedTasks tasks_;
};

}  // namespace verdane
