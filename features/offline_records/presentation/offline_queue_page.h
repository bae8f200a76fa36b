#pragma once
// "本机待同步记录": the records the signed-in user made offline that still
// wait in the queue, where each stands, and what may be done with it: edit or
// delete what was never sent, discard what the service refused after it was
// sent, copy a backup of any record, retry one record or sync everything now.
// It redraws on every change of the queue. It belongs to the account signed
// in when it opened: once that account is signed out it closes (through its
// back action) or, without one, says so, never that the queue is synced.
#include "core/di/provider.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace verdane {

class OfflineQueueController;

class OfflineQueuePage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // How the page leaves (the app bar's back button); none without.
        std::function<void()> onBack;
        // Epoch ms of now, for the upload limits.
        std::function<qint64()> clock;
    };
    explicit OfflineQueuePage(ProviderContainer& container, Options options = {}, QWidget* parent = nullptr);

    QCoro::Task<> synchronizeNow();
    QCoro::Task<> retry(OfflineOperation operation);
    QCoro::Task<> deleteLocal(OfflineOperation operation);
    QCoro::Task<> discardRefused(OfflineOperation operation);
    QCoro::Task<> edit(OfflineOperation operation);
    void copyBackup(const OfflineOperation& operation);
    // Shown in a dialog (the commitment detail page opens it so), it asks for a page's room.
    QSize sizeHint() const override { return {760, 720}; }

protected:
    // Drawn again in the theme and language of the place it is shown in.
    bool event(QEvent* event) override;

private:
    void render();
    bool ownerSignedIn() const;
    bool canEdit(const OfflineOperation& operation) const;

    ProviderContainer& container_;
    Options options_;
    std::shared_ptr<OfflineQueueController> queue_;
    ProviderSubscription queueSubscription_;
    // The account whose records the page shows.
    QString owner_;
    ProviderSubscription userSubscription_;
    QMetaObject::Connection queueConnection_;
    QStackedLayout* states_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* errorHolder_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* signedOut_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

}  // namespace verdane
