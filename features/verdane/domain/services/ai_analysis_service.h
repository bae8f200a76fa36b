#pragma once
// Whether an action has a stored AI analysis for the current account, and
// whether that analysis is marked unread. Read only: the analysis feature
// stores the analyses, and the unread flags live in the key-value storage.
#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class AppDatabase;
class StorageService;

class AiAnalysisService {
public:
    // An empty user id means nobody is signed in and reads as "guest".
    AiAnalysisService(std::shared_ptr<AppDatabase> database, std::shared_ptr<StorageService> storage, QString userId);

    // The stored unread flag of the action; false when none is stored.
    // Storage failures reach the caller.
    QCoro::Task<bool> isUnread(QString actionId) const;
    // Whether an analysis of the action is stored for this account; a failed
    // query answers false.
    QCoro::Task<bool> hasAnalysis(QString actionId) const;

    // "guest::<id>" for the guest, else "user_<userId>::<id>": the form under
    // which the analysis feature stores its rows.
    QString scopedLocalId(const QString& actionId) const;
    // The key-value key of the action's unread flag.
    QString unreadKey(const QString& actionId) const;

    const QString& userId() const { return userId_; }

private:
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<StorageService> storage_;
    QString userId_;
};

}  // namespace verdane
