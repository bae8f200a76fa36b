#pragma once
// One inspiration: its text, tags and date, the pin, edit and delete actions,
// the writes of it that are still pending or were refused, the AI analysis
// streamed in, and the discussions the analyses opened.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/inspirations/domain/inspiration_draft.h"
#include "features/inspirations/domain/inspiration_entities.h"
#include "features/inspirations/domain/inspiration_pending_write.h"

#include <QCoroTask>
#include <QWidget>

#include <exception>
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

protected:
    bool event(QEvent* event) override;

private:
    void buildBar();
    void render();
    void edit();
    QCoro::Task<> togglePin();
    QCoro::Task<> remove();
    QCoro::Task<> analyze();
    // Sends the journaled analysis and shows its text as it arrives.
    QCoro::Task<> stream();
    QCoro::Task<> settle(QString key, bool rejected);
    void showError(std::exception_ptr error);
    void go(const QString& location);
    void leaveForList();

    ProviderContainer& container_;
    std::shared_ptr<InspirationPageActions> actions_;
    QString id_;
    std::optional<InspirationRecord> record_;
    std::optional<InspirationDraft> draft_;
    std::vector<InspirationPendingWrite> pending_;
    std::vector<InspirationDiscussion> discussions_;
    std::optional<InspirationMetadata> metadata_;
    std::exception_ptr failure_;
    bool busy_ = false;
    // The record was read from the service since the last reload began.
    bool live_ = false;
    QString streamedText_;
    QVBoxLayout* outer_ = nullptr;
    QWidget* bar_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLabel* streamed_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
