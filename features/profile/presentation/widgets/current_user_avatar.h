#pragma once
// The signed-in user's picture: a ProfileAvatar on the primary-container
// colour that follows only the profile's avatar URL.
#include "core/di/provider.h"

#include <QWidget>

namespace verdane {

class ProfileAvatar;

class CurrentUserAvatar : public QWidget {
    Q_OBJECT
public:
    CurrentUserAvatar(ProviderContainer& container, double radius, QWidget* parent = nullptr);
    ProfileAvatar* avatar() const { return avatar_; }
    // How often the picture address changed since the view was made.
    int rebuilds() const { return rebuilds_; }

private:
    ProfileAvatar* avatar_ = nullptr;
    ProviderSubscription following_;
    int rebuilds_ = 0;
};

}  // namespace verdane
