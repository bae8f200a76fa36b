#pragma once
// One submitted check-in record: its heading, the AI feedback card (order,
// progress with a 2 s reload, the result with its charge, reporting an error),
// the submitted answers and the session's revision history; the share action
// opens the memento page.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

namespace verdane {

class CheckinPageFrame;
class CheckinRecordController;
struct TavixCheckinRecord;

class TavixCheckinRecordPage : public QWidget {
    Q_OBJECT
public:
    TavixCheckinRecordPage(ProviderContainer& container, QString recordId, bool followFeedback, QWidget* parent = nullptr);
    ~TavixCheckinRecordPage() override;
    CheckinRecordController* controller() const { return controller_.get(); }
    const QString& recordId() const { return recordId_; }
    QCoro::Task<> reload();

private:
    void render();
    void showOutcomes();
    QWidget* feedbackCard(const TavixCheckinRecord& record, bool available);
    void report(const TavixCheckinRecord& record);

    ProviderContainer& container_;
    QString recordId_;
    bool followFeedback_;
    bool restoredOnce_ = false;
    qint64 watchedCheckin_ = 0;
    std::shared_ptr<CheckinRecordController> controller_;
    CheckinPageFrame* frame_ = nullptr;
    QWidget* shareAction_ = nullptr;
    int seenFailure_ = 0;
    int seenAccepted_ = 0;
    int seenInsufficient_ = 0;
    ProviderSubscription record_;
    ProviderSubscription definition_;
    QMetaObject::Connection state_;
    OwnedTasks tasks_;
};

}  // namespace verdane
