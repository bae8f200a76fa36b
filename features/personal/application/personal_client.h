#pragma once
// The REST surface of the seed-partner, memory and shared-record pages, over
// the per-user client of `personalApiProvider`. Every id placed into a path
// is percent-encoded as one segment, so an id never reaches another endpoint.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "features/personal/domain/memory_entities.h"
#include "features/personal/domain/partner_entities.h"
#include "features/personal/domain/shared_record_entities.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace verdane {

class UserApi;

// The per-user client: the shared HTTP client as the current user.
extern const Provider<UserApi> personalApiProvider;

class PersonalClient {
public:
    explicit PersonalClient(std::shared_ptr<UserApi> api);

    QString userId() const;
    QString baseUrl() const;
    // "<base URL>:<user id>", the key of the personal pages' state.
    QString accountKey() const;

    QCoro::Task<std::vector<SeedPartner>> partners() const;
    QCoro::Task<std::vector<SeedPartnerRequest>> requests() const;
    QCoro::Task<PartnerSettings> settings() const;
    QCoro::Task<PartnerSettings> saveSettings(QString defaultSendPermission, bool receiveNotifications,
                                              Json version) const;
    QCoro::Task<std::vector<SeedPartner>> search(QString query, int page) const;
    QCoro::Task<> sendRequest(QString userId) const;
    QCoro::Task<> decide(QString requestId, bool accept) const;
    QCoro::Task<> removePartner(QString userId) const;

    QCoro::Task<SharedSeedRecord> sharedRecord(QString recordId) const;
    // The bytes of the shared record's image number `index` (from 0).
    QCoro::Task<QByteArray> sharedImage(QString recordId, qint64 index) const;

    QCoro::Task<UserMemory> memory() const;
    QCoro::Task<UserMemory> switchMemory(bool enabled, Json version) const;
    QCoro::Task<UserMemory> editMemory(QString instruction, Json version) const;
    QCoro::Task<UserMemory> clearMemory(Json version) const;
    QCoro::Task<UserMemory> deleteFact(QString factId, Json version) const;

private:
    std::shared_ptr<UserApi> api_;
};

extern const Provider<PersonalClient> personalClientProvider;

}  // namespace verdane
