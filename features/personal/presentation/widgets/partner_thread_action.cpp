/*
 * Shows one button whose text and target page are fixed at construction by the business type. A
 * click checks that the matching opener is set, then pushes the page it builds, with the running
 * push held in `tasks_`.
 */
#include "features/personal/presentation/widgets/partner_thread_action.h"

#include "features/personal/presentation/widgets/personal_views.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace verdane {

PartnerThreadAction::PartnerThreadAction(QString businessType, QString businessId, PersonalPageOpeners openers,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("partner-thread-action"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Any other type is treated as a shared action, the one case that uses `businessId`.
    const bool request = businessType == QLatin1String("SEED_PARTNER_REQUEST");
    auto* button = new QPushButton(personalTextOf(this, request ? "viewRequest" : "viewShared"));
    button->setObjectName(QStringLiteral("partner-thread-action-button"));
    button->setProperty("buttonRole", QStringLiteral("filled"));
    connect(button, &QPushButton::clicked, this, [this, openers = std::move(openers), request, businessId] {
        if (request ? !openers.partnersPage : !openers.sharedActionPage) {
            return;
        }
        tasks_.start(openPersonalPage(this, [openers, request, businessId]() -> QWidget* {
            if (request) {
                // False because the page is only visited here: no partner is chosen and the value
                // it closes with is not used.
                return openers.partnersPage(false);
            }
            return openers.sharedActionPage(businessId);
        }));
    });
    layout->addWidget(button);
}

}  // namespace verdane
