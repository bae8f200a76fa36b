#pragma once
// The pin, delete and tag writes of one account's inspirations, each through
// the journal; the pages replay a pending one or release a refused one.
#include "core/json/json.h"
#include "features/inspirations/domain/inspiration_entities.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class InspirationReads;
class InspirationStore;

class InspirationSimpleWrites : public std::enable_shared_from_this<InspirationSimpleWrites> {
public:
    InspirationSimpleWrites(std::shared_ptr<InspirationStore> store, std::shared_ptr<InspirationReads> reads);

    QCoro::Task<InspirationRecord> setPinned(QString id, qint64 version, bool pinned) const;
    QCoro::Task<> deleteRecord(InspirationRecord record) const;
    QCoro::Task<> saveTag(QString name, std::optional<InspirationTag> tag) const;
    QCoro::Task<> deleteTag(InspirationTag tag) const;
    QCoro::Task<Json> recoverSimple(QString key) const;
    QCoro::Task<> releaseRejectedSimple(QString key) const;

private:
    QCoro::Task<Json> simpleWrite(QString key, std::optional<QString> kind, Json body,
                                  std::optional<qint64> version) const;

    // The bodies that run holding a journal key's lock.
    QCoro::Task<Json> simpleWriteHeld(QString key, std::optional<QString> kind, Json body,
                                      std::optional<qint64> version) const;
    QCoro::Task<InspirationRecord> setPinnedHeld(QString id, qint64 version, bool pinned) const;
    QCoro::Task<> releaseRejectedSimpleHeld(QString key) const;

    std::shared_ptr<InspirationStore> store_;
    std::shared_ptr<InspirationReads> reads_;
};

}  // namespace verdane
