#pragma once
// One answer of the change feed: where the feed stands now and what changed
// after the cursor the client sent.
#include "core/json/json.h"

#include <QString>
#include <QStringList>

namespace verdane {

struct SyncChangesAnswer {
    QString cursor;
    bool resetRequired = false;
    // As sent, unknown names included.
    QStringList changedDomains;

    // Reads the envelope's `data`; any other shape throws DataFormatException "Invalid sync response".
    static SyncChangesAnswer fromJson(const Json& data);
};

}  // namespace verdane
