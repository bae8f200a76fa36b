#pragma once
// The AI-analysis flags of one account over the local database (the links of
// the analysis feature's table) and the key-value storage (the unread flags).
#include "features/verdane/domain/services/ai_analysis_service.h"

#include <memory>

namespace verdane {

class AppDatabase;
class StorageService;

class AiAnalysisServiceImpl : public AiAnalysisService {
public:
    // An empty user id means nobody is signed in and reads as "guest".
    AiAnalysisServiceImpl(std::shared_ptr<AppDatabase> database, std::shared_ptr<StorageService> storage,
                          QString userId);

    QCoro::Task<bool> isUnread(QString actionId) const override;
    QCoro::Task<bool> hasAnalysis(QString actionId) const override;
    QCoro::Task<> markAsRead(QString actionId) const override;

    // "guest::<id>" for the guest, else "user_<userId>::<id>": the form under
    // which the analysis feature stores its rows.
    QString scopedLocalId(const QString& actionId) const;
    // The id under which the analysis of an action is linked: the scoped
    // "single_" + action id, as the analysis cache writes it.
    QString analysisLinkId(const QString& actionId) const;
    // The key-value key of the action's unread flag.
    QString unreadKey(const QString& actionId) const;

    const QString& userId() const { return userId_; }

private:
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<StorageService> storage_;
    QString userId_;
};

}  // namespace verdane
