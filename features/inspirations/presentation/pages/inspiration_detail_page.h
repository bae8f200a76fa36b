#pragma once
// One inspiration: its text, tags and date, the pin, edit and delete actions,
// the writes of it that are still pending or were refused, the AI analysis
// streamed in, and the discussions the analyses opened.
#include "core/di/provider.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace verdane {

class InspirationPageActions;

class InspirationDetailPage : public QWidget {
    Q_OBJECT
public:
    InspirationDetailPage(ProviderContainer& container, QString id, QWidget* parent = nullptr);

    QCoro::Task<> reload(bool live);
    QLabel* streamedText() const { return streamed_; }

private:
    void render();
    QCoro::Task<> togglePin();
    QCoro::Task<> remove();
    QCoro::Task<> analyze();
    QCoro::Task<> settle(QString key, bool rejected);
    void showError(std::exception_ptr error);
    void go(const QString& location);

    ProviderContainer& container_;
    std::shared_ptr<InspirationPageActions> actions_;
    QString id_;
    std::optional<InspirationRecord> record_;
    std::optional<Json> draft_;
    std::vector<Json> pending_;
    std::vector<InspirationDiscussion> discussions_;
    bool busy_ = false;
    QString streamedText_;
    QVBoxLayout* column_;
    QLabel* streamed_;
    QLabel* error_;
};

// One discussion of an inspiration, read-only: what the analysis saw, and
// the way into the conversation when it may go on.
class InspirationDiscussionPage : public QWidget {
    Q_OBJECT
public:
    InspirationDiscussionPage(ProviderContainer& container, QString id, QString conversationId,
                              QWidget* parent = nullptr);

private:
    QCoro::Task<> load();

    ProviderContainer& container_;
    std::shared_ptr<InspirationPageActions> actions_;
    QString id_;
    QString conversationId_;
    QVBoxLayout* column_;
};

// The conversation view a discussion hands over to (the agent chat with the
// inspiration's id), given by the AI agent views; by default nothing, and the
// discussion page stays read-only.
struct InspirationDiscussionChat {
    std::function<QWidget*(ProviderContainer&, const InspirationDiscussion&)> build;
};
extern const Provider<InspirationDiscussionChat> inspirationDiscussionChatProvider;

}  // namespace verdane
