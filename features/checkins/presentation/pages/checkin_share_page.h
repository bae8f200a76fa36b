#pragma once
// The memento of one check-in record: a 540 × 810 card (the user's name, the
// activity, the business day, the streak, the ordinal and an invitation
// panel with a QR code) saved as a 1080 × 1620 JPEG. Shows nothing of the
// record once another account signed in.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/checkins/domain/checkin_milestone.h"
#include "features/tavix/domain/entities/tavix_entities.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace verdane {

class ShareCanvas;

inline constexpr int kCheckinCardWidth = 540;
inline constexpr int kCheckinCardHeight = 810;
inline constexpr double kCheckinCardPixelRatio = 2.0;
// The service's web address printed on the invitation panel.
inline const QString kCheckinPosterWebAddress = QStringLiteral("verdane.app");

class CheckinMilestoneCard : public QWidget {
    Q_OBJECT
public:
    CheckinMilestoneCard(ProviderContainer& container, qint64 checkinId, CheckinMilestone milestone, QString userName,
                         QString invitationCode, QWidget* parent = nullptr);
};

// The invitation panel: the invitation text, the web address, the code and the QR code of the invitation link.
QWidget* makeCheckinPosterInvitation(const QString& invitationCode, QWidget* context);

class CheckinSharePage : public QWidget {
    Q_OBJECT
public:
    // `origin` is the routed page the share page was opened from: the profile is opened from there.
    CheckinSharePage(ProviderContainer& container, TavixCheckinRecord record, QWidget* origin = nullptr,
                     QWidget* parent = nullptr);
    QCoro::Task<> save();
    ShareCanvas* canvas() const { return canvas_; }
    bool ready() const { return canvas_ != nullptr; }

private:
    void render();
    void retry();
    void openProfile();
    bool ownerSignedIn() const;

    ProviderContainer& container_;
    TavixCheckinRecord record_;
    QString owner_;
    QPointer<QWidget> origin_;
    bool saving_ = false;
    ShareCanvas* canvas_ = nullptr;
    QWidget* body_ = nullptr;
    ProviderSubscription milestone_;
    ProviderSubscription name_;
    ProviderSubscription code_;
    ProviderSubscription user_;
    OwnedTasks tasks_;
};

void openCheckinSharePage(QWidget* context, ProviderContainer& container, const TavixCheckinRecord& record);

}  // namespace verdane
