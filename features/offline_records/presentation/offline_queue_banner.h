#pragma once
// The short notice over the home and practice pages that records wait in the
// queue on this device; a tap opens the queue page. Shows nothing while the
// queue is empty or not read yet.
#include "core/di/provider.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace verdane {

class OfflineOperationsFeed;

class OfflineQueueBanner : public QFrame {
    Q_OBJECT
public:
    // `clock`: epoch ms of now (the system clock without).
    explicit OfflineQueueBanner(ProviderContainer& container, std::function<qint64()> clock = {},
                                QWidget* parent = nullptr);

    bool needsAttention() const { return attention_; }

Q_SIGNALS:
    // The queue page is shown.
    void opened();

protected:
    // Drawn again in the theme and language of the place it is shown in.
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();

    ProviderContainer& container_;
    std::function<qint64()> clock_;
    std::shared_ptr<OfflineOperationsFeed> operations_;
    ProviderSubscription operationsSubscription_;
    QMetaObject::Connection feedConnection_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    bool attention_ = false;
};

}  // namespace verdane
