#pragma once
// The first card of the profile page: the avatar with its upload control,
// the username and bio with their edit dialogs, the phone number, the
// membership with its expiry, and the own invitation code with its actions
// (its poster is what `openPoster`, from the profile page, opens over `from`).
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/application/profile_state.h"
#include "features/profile/domain/membership_status.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

namespace verdane {

// "Expires: <date>" and, with days left, the days part (English plural).
QString profileExpiryPrefix(const QWidget* context, const QDateTime& expiry);
QString profileDaysLeftText(const QWidget* context, qint64 daysLeft);

class ProfileHeaderCard : public QWidget {
    Q_OBJECT
public:
    ProfileHeaderCard(ProviderContainer& container, const ProfileState& state, const MembershipStatus& membership,
                      const AsyncValue<QString>& invitationCode, std::function<void(QWidget* from)> openPoster,
                      QWidget* parent = nullptr);

private:
    QWidget* membershipCard(const MembershipStatus& membership);
    QWidget* invitationCard(const AsyncValue<QString>& code);
    QCoro::Task<> editText(QWidget* anchor, bool bio, QString current);
    QCoro::Task<> openAvatarOptions();

    ProviderContainer& container_;
    std::function<void(QWidget* from)> openPoster_;
    OwnedTasks tasks_;
};

}  // namespace verdane
