#pragma once
// How one feature keeps its records in the journal of durable requests
// (PendingOperationStore): the account-document collection that holds them and
// which stored records it can read back. What a record holds and how it is
// replayed stay with the feature; the journal stores a record as given and
// never rewrites it. The checks run on the database worker: plain functions of
// the record, holding nothing of the UI thread.
#include "core/json/json.h"

#include <QString>

#include <functional>
#include <optional>

namespace verdane {

struct PendingRecordPolicy {
    QString collection;
    // Whether the record stored under `key` can be read; an unreadable one
    // fails every read and is left exactly as it is. Empty: every record reads.
    std::function<bool(const Json& record, const QString& key)> readable{};
    // The key a record names for itself: a listing then also requires each
    // record to be the one stored under it. Empty: records do not name theirs.
    std::function<std::optional<QString>(const Json& record)> keyOf{};
};

// The journal's own records, as begin() writes them: {schema: 1, key, kind,
// requestId, body, version (when given), attempts, rejected, createdAt}, later
// errorCode; each names its key.
PendingRecordPolicy operationRecordPolicy(QString collection);

}  // namespace verdane
