#pragma once
// The membership level and the prices a scenario agent asks for, in one row.
#include "core/di/provider.h"

#include <QStringList>
#include <QWidget>

#include <functional>

namespace verdane {

// The chip of a membership level; the profile feature overrides it with its MembershipLevelChip.
using AiMembershipChipBuilder = std::function<QWidget*(qint64 level, QWidget* parent)>;
extern const Provider<AiMembershipChipBuilder> aiMembershipChipProvider;

class AgentRequirementChips : public QWidget {
    Q_OBJECT
public:
    AgentRequirementChips(qint64 requiredLevel, const QStringList& prices, QWidget* parent = nullptr);
};

}  // namespace verdane
