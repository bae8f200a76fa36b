#pragma once
// One discussion of an inspiration. One that can go on, or whose analysis is
// still running, is handed over whole to the AI conversation view; any other
// gets a read-only screen that says what became of it and shows the text that
// was analysed, with the error panel and its retry when it cannot be read.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class InspirationPageActions;

class InspirationDiscussionPage : public QWidget {
    Q_OBJECT
public:
    InspirationDiscussionPage(ProviderContainer& container, QString id, QString conversationId,
                              QWidget* parent = nullptr);

    // Whether the discussion goes to the conversation view rather than the read-only screen.
    static bool handsOver(const InspirationDiscussion& discussion);

protected:
    bool event(QEvent* event) override;

private:
    QCoro::Task<> load();
    void render();
    QWidget* readOnlyBody();

    ProviderContainer& container_;
    std::shared_ptr<InspirationPageActions> actions_;
    QString id_;
    QString conversationId_;
    QVBoxLayout* column_ = nullptr;
    QWidget* screen_ = nullptr;
    bool loading_ = true;
    bool handedOver_ = false;
    std::exception_ptr error_;
    std::optional<InspirationDiscussion> discussion_;
    OwnedTasks tasks_;
};

// The conversation view a discussion hands over to (the agent chat with the
// inspiration's id), given by the AI agent views; by default nothing, and the
// discussion page stays read-only.
struct InspirationDiscussionChat {
    std::function<QWidget*(ProviderContainer&, const InspirationDiscussion&)> build;
};
extern const Provider<InspirationDiscussionChat> inspirationDiscussionChatProvider;

}  // namespace verdane
