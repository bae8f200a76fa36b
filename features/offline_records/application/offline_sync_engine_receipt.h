#pragma once
// What the sync engine makes of the service's answers: the receipt it accepts,
// and how a failed send is judged (error code, message, blocking, rollback).
#include "core/json/json.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/domain/offline_operation.h"

#include <QSet>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace verdane {

class HttpClientException;

// "goals", "actions", "commitments": the batch lists of each kind.
std::string offlineSyncListName(OfflineEntityType type);

// `data` of an answer whose `code` is the number 200 and whose `data` is an
// object; anything else raises FormatException "同步响应不完整，请保留原请求重试".
// The answer's own `data`, not a copy: a receipt of 1,000 records is a large tree.
const Json& acceptedOfflineSyncData(const Json& answer);

// Checks that the receipt confirms exactly the frozen records, for this user,
// with integer times; raises FormatException otherwise.
void validateOfflineSyncReceipt(const Json& data, const std::vector<OfflineOperation>& frozen, const QString& userId,
                                bool practiceEntry);

// The same checks of a batch's answer read straight from its text, giving the
// receipt's record lists; nothing when the text is not an answer these checks
// accept, or one the walk leaves to the full reader: the checks above then
// give the verdict. Each checked element goes to `reader`, when given, in the
// same walk; nothing as well when the reader leaves one.
std::optional<OfflineReceiptLists> checkedOfflineSyncText(std::string_view answer,
                                                          const std::vector<OfflineOperation>& frozen,
                                                          const QString& userId,
                                                          OfflineReceiptTextReader* reader = nullptr);

struct OfflineSyncFailure {
    QString code;
    QString message;
    bool blocking = false;
    bool rolledBack = false;
    // The record ids of the answer's `errors`, when it is a list.
    std::optional<QStringList> failingIds;
};
OfflineSyncFailure judgeOfflineSyncFailure(const HttpClientException& failure);

// The failing ids and, until nothing changes, every listed record that depends on one of them.
QSet<QString> offlineSyncFailingSet(const QStringList& failingIds, const std::vector<OfflineOperation>& listed);

}  // namespace verdane
