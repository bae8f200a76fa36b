#pragma once
// A partner's avatar of radius 22, for the partner's avatar object name (or
// none). The view comes from `partnerAvatarViewProvider`.
#include <QWidget>

namespace verdane {

class ProviderContainer;

class PartnerAvatar : public QWidget {
    Q_OBJECT
public:
    PartnerAvatar(ProviderContainer& container, QString avatarName, QWidget* parent = nullptr);

private:
    ProviderContainer& container_;
    QWidget* shown_ = nullptr;
};

}  // namespace verdane
