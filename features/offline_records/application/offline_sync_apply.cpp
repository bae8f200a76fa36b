#include "features/offline_records/application/offline_sync_apply.h"

#include "core/database/app_database.h"
#include "core/database/database_session.h"
#include "core/database/tables/offline_tables.h"
#include "core/json/lenient_json.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"

#include <QDateTime>

namespace verdane {

namespace {

// The confirmed practice entry, stored whole as the account document the practice repository reads.
void storeConfirmedPracticeEntry(DatabaseSession& session, const AccountDocumentsTable& documents,
                                 const QString& userId, const Json& data) {
    const auto entryId = data.find("entryId");
    if (entryId == data.end() || !entryId->is_string()) {
        return;
    }
    session.upsert(documents, AccountDocumentsTableCompanion::insert(
                                  userId, practiceEntriesCollection, json::toQt(entryId->get<std::string>()),
                                  json::dump(data), QDateTime::currentMSecsSinceEpoch()));
}

}  // namespace

OfflineSyncApply offlineSyncApplyFor(Ref&, std::shared_ptr<OfflineQueueStore> queue) {
    OfflineSyncApply apply;
    const QString userId = queue->userId();
    const AccountDocumentsTable documents = queue->database()->accountDocumentsTable();
    apply.databaseCaches = [userId, documents](DatabaseSession& session, const Json& data, bool practiceEntry) {
        if (practiceEntry) {
            storeConfirmedPracticeEntry(session, documents, userId, data);
        }
    };
    return apply;
}

}  // namespace verdane
