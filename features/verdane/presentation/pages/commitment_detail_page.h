#pragma once
// One commitment in a dialog-sized view: its content, status, when it was
// recorded and when it is due, and what it is tied to. From it the user
// fulfils or deletes the commitment, or manages it in the offline queue when
// it still waits there. On opening it reads the newest version from the
// service, unless the offline queue still owns the commitment; its
// controller does the reading and writing.
#include "core/platform/owned_tasks.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace verdane {

class CommitmentDetailController;
class ProviderContainer;
class ProviderSubscription;

class CommitmentDetailPage : public QWidget {
    Q_OBJECT
public:
    // `context`: the view it is opened from, whose language and looks it takes.
    CommitmentDetailPage(ProviderContainer& container, domain::CommitmentEntity commitment, QWidget* context = nullptr,
                         QWidget* parent = nullptr);
    ~CommitmentDetailPage() override;

    const domain::CommitmentEntity& record() const;
    bool busy() const;
    bool queued() const;
    // The notice as shown, in the view's language.
    std::optional<QString> notice() const;
    // Settles once the opening read has finished (for tests).
    bool refreshed() const;

private:
    QWidget* look() const;
    void rebuild();
    QCoro::Task<> mutate(bool remove);
    QCoro::Task<> openOfflineQueue();
    QCoro::Task<> openPracticeEntry();

    ProviderContainer& container_;
    QPointer<QWidget> context_;
    std::shared_ptr<CommitmentDetailController> controller_;
    std::unique_ptr<ProviderSubscription> userWatch_;
    OwnedTasks tasks_;
};

}  // namespace verdane
