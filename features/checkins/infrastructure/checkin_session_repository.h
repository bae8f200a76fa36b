#pragma once
// The one way to read and change check-in sessions and to order a record's AI
// feedback. Every session write goes through a journal in the account's
// documents: the request, with a request id made once, is stored before it
// is sent and stays until the service's answer is known, so a lost answer is
// sent again with the same id and a refusal stays until the user has seen it.
// One unconfirmed write per check-in; one locked operation per check-in at a time.
#include "core/network/api/user_api_exception.h"
#include "features/checkins/domain/checkin_feedback_gateway.h"
#include "features/checkins/domain/checkin_session.h"

#include <QCoroTask>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class AccountDocumentStore;
class UserApi;

namespace checkin_collections {
inline const QString pending = QStringLiteral("checkin.session.pending.v1");
inline const QString receipts = QStringLiteral("checkin.session.receipts.v1");
inline const QString sessions = QStringLiteral("checkin.sessions.v1");
inline const QString openSession = QStringLiteral("checkin.open-session.v1");
inline const QString feedbackPending = QStringLiteral("checkin.feedback.pending.v1");
inline const QString definitions = QStringLiteral("checkin.definitions.v1");
// The editor's draft of a check-in (its draft writer writes there too), and the
// draft put aside while a session is canceled for the updated form.
inline const QString drafts = QStringLiteral("checkin.session.drafts.v1");
inline const QString draftUpdates = QStringLiteral("checkin.session.draft-updates.v1");
}  // namespace checkin_collections

inline constexpr int kCheckinSessionPageSize = 100;

struct CheckinSessionRepositoryOptions {
    // Called at "afterJournal" (the raised record stored, nothing sent) and
    // "afterAnswer" (the service answered, nothing applied); the kill tests stop the process there.
    std::function<void(const char*)> crashHook = {};
};

// Held by shared pointer: a call that has started keeps the repository until it ends.
class CheckinSessionRepository : public CheckinFeedbackGateway,
                                 public std::enable_shared_from_this<CheckinSessionRepository> {
public:
    using Options = CheckinSessionRepositoryOptions;

    CheckinSessionRepository(std::shared_ptr<UserApi> api, std::shared_ptr<AccountDocumentStore> store,
                             Options options = {});

    // The editor's local draft of a check-in and the draft put aside for the
    // updated form, each kept under draftKey(checkinId) until the editor drops it.
    static QString draftKey(qint64 checkinId);
    QCoro::Task<std::optional<Json>> draft(qint64 checkinId);
    QCoro::Task<> putDraft(qint64 checkinId, Json document);
    QCoro::Task<> removeDraft(qint64 checkinId);
    QCoro::Task<std::optional<Json>> draftUpdate(qint64 checkinId);
    QCoro::Task<> putDraftUpdate(qint64 checkinId, Json document);
    QCoro::Task<> removeDraftUpdate(qint64 checkinId);

    // The check-in's definition as the service answers it.
    QCoro::Task<Json> definition(qint64 checkinId);
    // The definition read again and kept in the account's documents; the object kept.
    QCoro::Task<Json> refreshDefinition(qint64 checkinId);
    // The definition kept by the last refresh, if any.
    QCoro::Task<std::optional<Json>> storedDefinition(qint64 checkinId);
    // Posts a record of the check-in (the older app's way of checking in); the service's answer.
    QCoro::Task<Json> postRecord(qint64 checkinId, Json body);

    QCoro::Task<CheckinSession> get(QString sessionId);
    // {content, totalElements, number, last}; "openOnly" goes with every page asked for open sessions.
    QCoro::Task<Json> list(qint64 checkinId, bool openOnly, qint64 page);
    QCoro::Task<CheckinSession> create(qint64 checkinId, qint64 definitionRevision, Json answers);
    QCoro::Task<CheckinSession> revise(CheckinSession session, Json answers);
    QCoro::Task<CheckinAdviceQuote> quote(CheckinSession session);
    // The service's answer as it is.
    QCoro::Task<Json> advice(CheckinSession session, CheckinAdviceQuote quote, qint64 nowMs);
    QCoro::Task<CheckinSession> finalize(CheckinSession session, bool requestFeedback);
    QCoro::Task<CheckinSession> cancel(CheckinSession session);

    QCoro::Task<std::optional<CheckinSession>> cachedSession(qint64 checkinId, std::optional<QString> sessionId);
    // The first DRAFT session of the check-in, walking 100 a page within one 20 s budget.
    QCoro::Task<std::optional<CheckinSession>> openDraft(qint64 checkinId);
    QCoro::Task<std::optional<Json>> pending(qint64 checkinId);
    // Sends the journal record again as it is stored; the service's answer.
    QCoro::Task<Json> recover(qint64 checkinId);
    // After a refusal: the session as it now stands (or the open draft for a
    // refused create), then the record goes.
    QCoro::Task<std::optional<CheckinSession>> reviewRejected(qint64 checkinId);

    QCoro::Task<> feedback(QString recordId, std::optional<QString> quoteId, std::optional<QString> requestId) override;
    QCoro::Task<std::optional<Json>> pendingFeedback(QString recordId) override;
    QCoro::Task<> clearRejectedFeedback(QString recordId) override;

    // The path of one session: ids travel as one percent-encoded segment.
    static QString sessionPath(const QString& sessionId, const QString& action = {});
    static QString recordPath(const QString& recordId, const QString& action = {});

private:
    class Lock;
    QCoro::Task<Json> operation(qint64 checkinId, QString path, Json fields, bool versioned, qint64 version);
    QCoro::Task<Json> send(qint64 checkinId, Json record);
    QCoro::Task<> requireNoPending(qint64 checkinId);

    std::shared_ptr<UserApi> api_;
    std::shared_ptr<AccountDocumentStore> store_;
    Options options_;
    std::shared_ptr<QSet<qint64>> locks_ = std::make_shared<QSet<qint64>>();
};

// The failure a repository raises for a refusal of its own (no code, no status).
UserApiException checkinRefusal(const QString& message);

}  // namespace verdane
