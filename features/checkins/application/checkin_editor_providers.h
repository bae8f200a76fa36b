#pragma once
// What the check-in pages take from the container besides the repository: the
// timers of the editor's draft flush, poll and recovery, and the hook that
// refreshes the views a new check-in record changes.
#include "core/di/provider.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace verdane {

class OneShotTimers;
class CheckinEditorController;

extern const Provider<OneShotTimers> checkinTimersProvider;

// (course id or none, check-in id) → refreshes the lists a submission changes.
// By default the programme's check-in reads; the courses override it.
using CheckinSubmissionRefresh = std::function<void(std::optional<qint64>, qint64)>;
extern const Provider<CheckinSubmissionRefresh> checkinSubmissionRefreshProvider;

// A new editor controller for the check-in and the signed-in account.
std::shared_ptr<CheckinEditorController> makeCheckinEditorController(ProviderContainer& container, qint64 checkinId);
// The feedback flow of one record for the signed-in account.
std::shared_ptr<class CheckinRecordController> makeCheckinRecordController(ProviderContainer& container, QString recordId);
// A session read on demand for the revision history.
std::shared_ptr<class CheckinSessionRead> makeCheckinSessionRead(ProviderContainer& container, QString sessionId);

}  // namespace verdane
