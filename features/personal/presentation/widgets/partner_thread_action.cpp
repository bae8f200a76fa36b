#include "features/personal/presentation/widgets/partner_thread_action.h"

#include "features/personal/presentation/pages/seed_partners_page.h"
#include "features/personal/presentation/pages/shared_seed_action_page.h"
#include "features/personal/presentation/widgets/personal_views.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

PartnerThreadAction::PartnerThreadAction(ProviderContainer& container, QString businessType, QString businessId,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partner-thread-action"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    const bool request = businessType == QLatin1String("SEED_PARTNER_REQUEST");
    auto* button = new QPushButton(personalTextOf(this, request ? "viewRequest" : "viewShared"));
    button->setObjectName(QStringLiteral("partner-thread-action-button"));
    button->setProperty("buttonRole", QStringLiteral("filled"));
    connect(button, &QPushButton::clicked, this, [this, &container, request, businessId] {
        tasks_.start(openPersonalPage(this, [&container, request, businessId]() -> QWidget* {
            if (request) {
                return new SeedPartnersPage(container, false);
            }
            return new SharedSeedActionPage(container, businessId);
        }));
    });
    layout->addWidget(button);
}

}  // namespace verdane
