#pragma once
// Reads a JSON document compiled into the program's resources.
#include "core/json/json.h"

#include <QString>

namespace verdane {

// Throws StateError when the resource is missing or is not JSON: the data is
// part of the build, so either is a build fault.
Json readResourceJson(const QString& path);

}  // namespace verdane
