#pragma once
// Whether an action has a stored AI analysis for the current account, and
// whether that analysis is marked unread. The analysis feature stores the
// analyses; the unread flags live in the key-value storage. The container
// hands out the implementation of the current account
// (`aiAnalysisServiceProvider`).
#include <QCoroTask>
#include <QString>

namespace verdane {

class AiAnalysisService {
public:
    virtual ~AiAnalysisService() = default;

    // The stored unread flag of the action; false when none is stored.
    // Storage failures reach the caller.
    virtual QCoro::Task<bool> isUnread(QString actionId) const = 0;
    // Whether an analysis of the action is stored for this account; a failed
    // query answers false.
    virtual QCoro::Task<bool> hasAnalysis(QString actionId) const = 0;
    // Stores the action's unread flag as false. Storage failures reach the caller.
    virtual QCoro::Task<> markAsRead(QString actionId) const = 0;
};

}  // namespace verdane
