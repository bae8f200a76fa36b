/*
 * Answers, for one account, whether an action has a linked analysis and whether it is still
 * unread. The links are rows in the database and the flags are values in key-value storage, and
 * the ids of both carry the account scope.
 */
#include "features/verdane/infrastructure/ai_analysis_service_impl.h"

#include "core/database/app_database.h"
#include "core/error/platform_errors.h"
#include "core/platform/logging.h"
#include "core/storage/storage_service.h"

namespace verdane {

AiAnalysisServiceImpl::AiAnalysisServiceImpl(std::shared_ptr<AppDatabase> database,
                                             std::shared_ptr<StorageService> storage, QString userId)
    : database_(std::move(database)),
      storage_(std::move(storage)),
      userId_(userId.isEmpty() ? QStringLiteral("guest") : std::move(userId)) {}

QString AiAnalysisServiceImpl::scopedLocalId(const QString& actionId) const {
    const QString scope = userId_ == QLatin1String("guest") ? userId_ : QStringLiteral("user_") + userId_;
    return scope + QStringLiteral("::") + actionId;
}

// For user "7" and action "a1" this gives "user_7::single_a1", while the unread key has no
// "single_": "ai_analysis_unread_user_7::a1".
QString AiAnalysisServiceImpl::analysisLinkId(const QString& actionId) const {
    return scopedLocalId(QStringLiteral("single_") + actionId);
}

QString AiAnalysisServiceImpl::unreadKey(const QString& actionId) const {
    return QStringLiteral("ai_analysis_unread_") + scopedLocalId(actionId);
}

QCoro::Task<bool> AiAnalysisServiceImpl::isUnread(QString actionId) const {
    // The copy keeps the storage alive across the suspension, even if the service is destroyed
    // meanwhile.
    const auto storage = storage_;
    auto reading = storage->get<bool>(unreadKey(actionId));
    const std::optional<bool> unread = co_await std::move(reading);
    // A flag that was never stored counts as read.
    co_return unread.value_or(false);
}

QCoro::Task<bool> AiAnalysisServiceImpl::hasAnalysis(QString actionId) const {
    const auto database = database_;
    try {
        auto counting =
            database->count(database->actionLlmAnalysesMapTable(), equals("action_id", analysisLinkId(actionId)));
        const qint64 rows = co_await std::move(counting);
        co_return rows > 0;
    } catch (const std::exception& error) {
        // A failed query reads as no analysis, so callers cannot tell the two apart.
        qCDebug(lcFeatures).noquote() << QStringLiteral("检查AI分析失败: ") + errorText(error);
        co_return false;
    }
}

QCoro::Task<> AiAnalysisServiceImpl::markAsRead(QString actionId) const {
    const auto storage = storage_;
    // Stores false instead of removing the key; isUnread reads both alike.
    auto writing = storage->set(unreadKey(actionId), false);
    co_await std::move(writing);
}

}  // namespace verdane
