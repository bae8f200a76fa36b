#pragma once
// The milestone of a shared check-in record, read from the user's whole
// record history of that check-in, and the user name the memento prints.
// Both are live reads rebuilt for another user; a read whose entry is dropped
// stops at its next page.
#include "core/di/provider.h"
#include "features/checkins/domain/checkin_milestone.h"
#include "features/tavix/application/tavix_providers.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace verdane {

class ApiClient;

struct CheckinMilestoneKey {
    qint64 checkinId = 0;
    QString recordId;
};
QString familyKeyText(const CheckinMilestoneKey& key);

inline constexpr qint64 kCheckinMilestonePageSize = 200;

// Pages of 200 from page 1: each must keep the first total, number its page
// from 0, and hold only ACTIVE records of the check-in with a time and a new
// id; the last page must end with exactly the total. CheckinMilestoneUnavailable
// for any breach and when `stillWanted` turns false before or after a page.
QCoro::Task<CheckinMilestone> loadCheckinMilestone(std::shared_ptr<ApiClient> client, CheckinMilestoneKey key,
                                                   std::function<bool()> stillWanted);

extern const ProviderFamily<TavixLiveRead<CheckinMilestone>, CheckinMilestoneKey> checkinMilestoneProvider;
// The signed-in user's own trimmed name from the profile; CheckinMilestoneUnavailable
// for another user's answer or a code other than 200, CheckinShareUsernameMissing
// for a blank name.
extern const Provider<TavixLiveRead<QString>> checkinShareUsernameProvider;
// Whether the name read failed because the account has no user name.
bool checkinShareUsernameMissing(const AsyncValue<QString>& name);

}  // namespace verdane
