#pragma once
// One commitment in a dialog-sized view: its content, status, when it was
// recorded and when it is due, and what it is tied to. From it the user
// fulfils or deletes the commitment, or manages it in the offline queue when
// it still waits there. On opening it reads the newest version from the
// service, unless the offline queue still owns the commitment.
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace verdane {

class ProviderContainer;
class ProviderSubscription;

class CommitmentDetailPage : public QWidget {
    Q_OBJECT
public:
    // `context`: the view it is opened from, whose language and looks it takes.
    CommitmentDetailPage(ProviderContainer& container, domain::CommitmentEntity commitment, QWidget* context = nullptr,
                         QWidget* parent = nullptr);
    ~CommitmentDetailPage() override;

    const domain::CommitmentEntity& record() const { return record_; }
    bool busy() const { return busy_; }
    bool queued() const { return queued_; }
    const std::optional<QString>& notice() const { return notice_; }
    // Settles once the opening read has finished (for tests).
    bool refreshed() const { return refreshed_; }

private:
    QWidget* look() const;
    void rebuild();
    QCoro::Task<> refresh();
    QCoro::Task<> mutate(bool remove);
    QCoro::Task<> openOfflineQueue();
    void setNotice(std::optional<QString> notice);

    ProviderContainer& container_;
    QPointer<QWidget> context_;
    domain::CommitmentEntity record_;
    QString owner_;
    bool busy_ = false;
    bool queued_ = false;
    bool refreshed_ = false;
    std::optional<QString> notice_;
    std::unique_ptr<ProviderSubscription> userWatch_;
};

}  // namespace verdane
