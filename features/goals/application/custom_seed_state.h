#pragma once
// The user's own seeds as the custom-seed views show them.
#include "core/error/failure.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QList>
#include <QString>

#include <optional>

namespace verdane {

struct CustomSeedState {
    QList<CustomSeed> seeds;
    bool isLoading = false;
    std::optional<Failure> failure;
    // A Simplified Chinese source text the views localize; empty for none.
    QString successMessage;

    QString toString() const;
    bool operator==(const CustomSeedState&) const = default;
};

}  // namespace verdane
