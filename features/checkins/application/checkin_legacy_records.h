#pragma once
// What an older version of the app left of a check-in: a form draft, and a
// check-in it posted as a record without knowing whether it arrived. The form
// draft seeds a form that has no session yet and goes once a session closes;
// the posted check-in is sent again with its own request id, and leaves the
// older list only after the service has answered it.
#include "core/json/json.h"
#include "features/tavix/domain/entities/tavix_entities.h"
#include "features/tavix/domain/pending_tavix_checkin_request.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class CheckinSessionRepository;
struct CheckinEditorState;
class TavixFormDrafts;
class TavixLegacyCheckins;

class CheckinLegacyRecords {
public:
    // Either store may be missing (nobody signed in): there is then nothing left of an older version.
    CheckinLegacyRecords(std::shared_ptr<CheckinSessionRepository> repository, std::shared_ptr<TavixFormDrafts> formDrafts,
                         std::shared_ptr<TavixLegacyCheckins> requests);

    // The newest check-in the older version posted for this one, if any.
    QCoro::Task<std::optional<PendingTavixCheckinRequest>> find(qint64 checkinId) const;
    // The older version's form draft of the check-in, if it holds answers.
    QCoro::Task<std::optional<Json>> formDraft(qint64 checkinId) const;
    // The form draft's answers and feedback choice, taken into a form without a session.
    static void takeFormDraft(CheckinEditorState& state, const Json& formDraft);
    QCoro::Task<> removeFormDraft(qint64 checkinId) const;
    // Posts the check-in again as the older version built it; the record the service made.
    QCoro::Task<TavixCheckinRecord> send(PendingTavixCheckinRequest request) const;
    // Drops the request from the older list once the service has answered it.
    QCoro::Task<> forget(QString requestId) const;

private:
    std::shared_ptr<CheckinSessionRepository> repository_;
    std::shared_ptr<TavixFormDrafts> formDrafts_;
    std::shared_ptr<TavixLegacyCheckins> requests_;
};

}  // namespace verdane
