#pragma once
// The check-in session repository of a signed-in "u1" against the local test
// service: the real API chain with the authorization step, the account's
// documents in a real database under the [API base, user id] owner.
#include "core/database/account_document_store.h"
#include "core/network/api/user_api.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "features/checkins/infrastructure/checkin_session_repository.h"
#include "tests/features/offline_records/offline_sync_fixture.h"

namespace verdane::test {

class CheckinRepositoryFixture : public OfflineSyncFixture {
protected:
    QString owner() const { return readAccountScope(service().url("/api"), QStringLiteral("u1")); }
    std::shared_ptr<AccountDocumentStore> documents = std::make_shared<AccountDocumentStore>(database, owner());
    std::shared_ptr<CheckinSessionRepository> repository = makeRepository();

    std::shared_ptr<CheckinSessionRepository> makeRepository(CheckinSessionRepository::Options options = {}) {
        return std::make_shared<CheckinSessionRepository>(std::make_shared<UserApi>(chain.client, QStringLiteral("u1")),
                                                          documents, std::move(options));
    }

    std::optional<Json> journal(qint64 checkinId) {
        return await(documents->get(checkin_collections::pending, QString::number(checkinId)));
    }
    QList<RecordedRequest> posts(const QString& path) const { return service().requests(QStringLiteral("POST"), path); }
    // The served sessions of "u1".
    Json servedSessions() const {
        const Json state = service().state("checkin_sessions");
        return state.is_object() && state.contains("u1") ? state["u1"] : Json::array();
    }
    static Json answers(const char* note) { return Json{{"mood", "good"}, {"note", note}}; }

    template <typename T>
    static UserApiException failureOf(QCoro::Task<T> task) {
        try {
            await(std::move(task));
        } catch (const UserApiException& failure) {
            return failure;
        }
        ADD_FAILURE() << "no UserApiException";
        return UserApiException(QString());
    }
};

}  // namespace verdane::test
