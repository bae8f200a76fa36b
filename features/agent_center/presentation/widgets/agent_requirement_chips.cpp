/*
 * Lines up an optional membership chip and one chip per price, in list order. The membership chip
 * comes from a builder read through a provider, so this code needs no knowledge of the widget that
 * draws it.
 */
#include "features/agent_center/presentation/widgets/agent_requirement_chips.h"

#include "core/theme/app_scope.h"
#include "core/widgets/diagnostics/diagnostic_error_message.h"
#include "features/agent_center/presentation/widgets/agent_price_chip.h"
#include "features/agent_center/presentation/widgets/ai_agent_icon.h"

#include <QHBoxLayout>

namespace verdane {

// The default is a valid pointer to an empty function, so readers must test the function itself
// before calling it.
const Provider<AiMembershipChipBuilder> aiMembershipChipProvider{
    "aiMembershipChipProvider", [](Ref&) { return std::make_shared<AiMembershipChipBuilder>(); }};

AgentRequirementChips::AgentRequirementChips(qint64 requiredLevel, const QStringList& prices, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (ProviderContainer* container = appProviderContainerOf(parent)) {
        if (const auto builder = container->read(aiMembershipChipProvider); *builder) {
            // The level is passed on whatever its value, and a builder returning null adds no
            // chip.
            if (QWidget* chip = (*builder)(requiredLevel, this)) {
                row->addWidget(chip, 0, Qt::AlignVCenter);
            }
        }
    }
    for (const QString& price : prices) {
        row->addWidget(new AgentPriceChip(price, this), 0, Qt::AlignVCenter);
    }
    row->addStretch();
}

}  // namespace verdane
