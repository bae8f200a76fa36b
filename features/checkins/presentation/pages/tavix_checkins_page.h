#pragma once
// Every check-in the programme offers the user, one card each; a card opens
// the check-in's editor whether or not it takes a submission now. The
// history action opens the check-in history.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QWidget>

namespace verdane {

class CheckinPageFrame;

class TavixCheckinsPage : public QWidget {
    Q_OBJECT
public:
    explicit TavixCheckinsPage(ProviderContainer& container, QWidget* parent = nullptr);
    QCoro::Task<> reload();

private:
    void render();

    ProviderContainer& container_;
    CheckinPageFrame* frame_ = nullptr;
    ProviderSubscription list_;
    OwnedTasks tasks_;
};

// The card of one definition on the check-ins page.
QWidget* makeCheckinCard(ProviderContainer& container, const struct TavixCheckin& checkin, QWidget* parent = nullptr);
// A tool button with the history icon that opens "/practice/checkins/history".
QWidget* checkinHistoryAction(QWidget* context);

}  // namespace verdane
