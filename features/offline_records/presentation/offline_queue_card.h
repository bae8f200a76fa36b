#pragma once
// The card of one queued record on the queue page: its title, where it
// stands, when it was made, its last error and what the user may do with it.
#include "features/offline_records/domain/offline_operation.h"

#include <QFrame>

namespace verdane {

class OfflineQueueCard : public QFrame {
    Q_OBJECT
public:
    // `context` gives the language and theme (the page the card goes on).
    OfflineQueueCard(const OfflineOperation& operation, qint64 nowMs, bool canEdit, const QWidget* context,
                     QWidget* parent = nullptr);

    const QString& operationId() const { return operationId_; }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void discardRequested();
    void copyRequested();
    void retryRequested();

private:
    QString operationId_;
};

}  // namespace verdane
