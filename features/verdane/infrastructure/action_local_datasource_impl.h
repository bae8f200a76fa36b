#pragma once
// The per-user cache of actions: one `actions` row per action plus its links
// in `action_seeds`, `action_custom_seeds` and `action_goals`, rebuilt with
// the user's commitments. Statements run on the database worker; multi-step
// writes run in one transaction, so no reader sees half a write.
#include "features/verdane/domain/repositories/verdane_local_datasource.h"

#include "core/database/app_database.h"

#include <QHash>

#include <memory>

namespace verdane::domain {

class ActionLocalDatasourceImpl : public ActionLocalDatasource {
public:
    ActionLocalDatasourceImpl(std::shared_ptr<AppDatabase> database, QString userId);

    QCoro::Task<> mergeActions(QList<ActionEntity> actions) override;
    CacheWriteStep mergeActionsStep(QList<ActionEntity> actions) override;
    QCoro::Task<qint64> getCachedActionsCount() override;
    QCoro::Task<QList<ActionEntity>> getCachedActionsPaged(int page) override;
    QCoro::Task<> cacheActions(QList<ActionEntity> snapshot, std::optional<CacheWriteMark> downloadStarted,
                               std::shared_ptr<const CachedActionsBaseline> baseline = nullptr) override;
    QCoro::Task<std::shared_ptr<const CachedActionsBaseline>> readCachedActionsBaseline() override;
    QCoro::Task<> compareWithBaseline(std::shared_ptr<const CachedActionsBaseline> baseline,
                                      QList<ActionEntity> part) override;
    QCoro::Task<> cacheActionDetail(ActionEntity action) override;
    QCoro::Task<std::optional<ActionEntity>> getCachedActionDetail(QString actionId) override;
    QCoro::Task<QList<ActionEntity>> searchCachedActions(ActionSearchFilters filters) override;
    QCoro::Task<QList<ActionEntity>> getCachedActions() override;
    QCoro::Task<> addActionToCache(ActionEntity action) override;
    QCoro::Task<> removeActionFromCache(QString actionId) override;

    CacheWriteMark writeMark() const override { return writes_; }

    static constexpr int pageSize = 50;

private:
    // Notes single writes of these ids, which a later replace by an older snapshot keeps.
    void noteWrites(const QStringList& ids);
    QStringList writtenSince(std::optional<CacheWriteMark> mark) const;

    std::shared_ptr<AppDatabase> database_;
    QString userId_;
    CacheWriteMark writes_ = 0;
    QHash<QString, CacheWriteMark> lastWrite_;
};

}  // namespace verdane::domain
