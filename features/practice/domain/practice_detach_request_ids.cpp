/*
 * Remembers one generated id per combination of entry, kind, record and version, for as long as
 * the object lives, so repeated calls with equal arguments get an equal id.
 */
#include "features/practice/domain/practice_detach_request_ids.h"

#include <QStringList>
#include <QUuid>

namespace verdane {

PracticeDetachRequestIds::PracticeDetachRequestIds(std::function<QString()> makeId) : makeId_(std::move(makeId)) {
    if (!makeId_) {
        makeId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    }
}

QString PracticeDetachRequestIds::requestIdFor(const QString& entryId, const QString& kind, const QString& recordId,
                                               qint64 version) {
    // Joined with a control character, which no id holds (request paths refuse them).
    const QString key = QStringList{entryId, kind, recordId, QString::number(version)}.join(QChar(0x1F));
    // Looked up first so that makeId_ runs just for a new combination, not on each retry.
    const auto found = ids_.find(key);
    if (found != ids_.end()) {
        return found->second;
    }
    return ids_.emplace(key, makeId_()).first->second;
}

}  // namespace verdane
