#pragma once
// The edit action dialog's way into the offline queue of the signed-in
// account: an action that is still an editable queued draft is rewritten in
// the queue, and its new images are kept as device copies.
#include "features/verdane/application/action_edit_offline_port.h"

#include <memory>

namespace verdane {

class OfflineRecordDrafts;

class OfflineActionEditPort : public ActionEditOfflinePort {
public:
    explicit OfflineActionEditPort(std::shared_ptr<OfflineRecordDrafts> drafts);

    QCoro::Task<std::optional<Owner>> ownerOf(QString actionId) override;
    QCoro::Task<QStringList> retain(QStringList files) override;
    QCoro::Task<> remove(QStringList paths) override;
    QCoro::Task<> updateAction(domain::UpdateActionRequest request) override;

private:
    std::shared_ptr<OfflineRecordDrafts> drafts_;
};

}  // namespace verdane
