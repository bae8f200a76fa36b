/*
 * Hosts the widget that a provider-supplied view function builds for a partner's avatar, so this
 * class does no drawing or loading itself.
 */
#include "features/personal/presentation/widgets/partner_avatar.h"

#include "features/personal/presentation/widgets/personal_views.h"

#include <QVBoxLayout>

namespace verdane {
namespace {

constexpr double kPartnerAvatarRadius = 22;

}  // namespace

PartnerAvatar::PartnerAvatar(ProviderContainer& container, QString avatarName, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("partner-avatar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::shared_ptr<PartnerAvatarView> view = container_.read(partnerAvatarViewProvider);
    // An empty name is passed as no name at all, so the view function needn't handle empty
    // strings.
    shown_ = (*view)(container_, avatarName.isEmpty() ? std::nullopt : std::optional<QString>(avatarName),
                     kPartnerAvatarRadius);
    layout->addWidget(shown_);
}

}  // namespace verdane
