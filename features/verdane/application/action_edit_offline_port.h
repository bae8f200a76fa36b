#pragma once
// How the action writes reach the offline queue. A new action keeps device
// copies of its images in the account's offline folder; while an action is
// still an editable queued draft, an edit rewrites that draft and keeps new
// images as device copies instead of uploading them. The offline records
// feature overrides the entry when the app builds its container; without it
// (and for a guest) every write takes the online path.
#include "core/di/provider.h"
#include "features/verdane/domain/entities/verdane_requests.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace verdane {

class ActionEditOfflinePort {
public:
    // The queued operation that owns an action.
    struct Owner {
        QStringList attachments;  // device paths of its images
    };
    virtual ~ActionEditOfflinePort() = default;
    // The editable owner of the action, or none. Fails with an AppException
    // whose message the user can read when the owner may not be edited now.
    virtual QCoro::Task<std::optional<Owner>> ownerOf(QString actionId) = 0;
    // Copies of the files in the account's offline image folder, in order.
    virtual QCoro::Task<QStringList> retain(QStringList files) = 0;
    virtual QCoro::Task<> remove(QStringList paths) = 0;
    // Rewrites the queued draft with the request's values.
    virtual QCoro::Task<> updateAction(domain::UpdateActionRequest request) = 0;
};

// None by default.
extern const Provider<ActionEditOfflinePort> actionEditOfflinePortProvider;

}  // namespace verdane
