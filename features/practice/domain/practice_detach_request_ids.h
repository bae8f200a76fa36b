#pragma once
// The request ids of the detachments asked from one open entry detail page.
// Asking again for the same record of the same entry version gives the same
// id, so a retry after a lost answer is one request to the service; another
// record, kind or version gets a new id.
#include <QString>

#include <functional>
#include <map>

namespace verdane {

class PracticeDetachRequestIds {
public:
    // `makeId` gives a new id (a UUID version 4 unless given).
    explicit PracticeDetachRequestIds(std::function<QString()> makeId = {});

    // `kind` is "actions" or "commitments".
    QString requestIdFor(const QString& entryId, const QString& kind, const QString& recordId, qint64 version);

private:
    std::function<QString()> makeId_;
    std::map<QString, QString> ids_;
};

}  // namespace verdane
