#pragma once
// How the service-point figures read: a number as the service sent it, and a
// ledger change with its sign ("+0", "+17.5", "-5").
#include "core/json/json.h"

#include <QString>

namespace verdane {

// An integer as it is, a real without trailing zeros, "" for anything else.
QString courseServiceNumberText(const Json& value);
// "+" before a change of zero or more; a deduction keeps its own minus sign.
QString servicePointsDeltaText(const Json& delta);
// A change of zero or more is an award (volunteer icon), a negative one a deduction.
bool servicePointsAward(const Json& delta);

}  // namespace verdane
