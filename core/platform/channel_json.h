#pragma once
// Platform channel values as JSON (maps with text keys, lists, texts,
// numbers, bools and null), and back.
#include "core/json/json.h"

#include <QVariant>

namespace verdane {

Json jsonFromChannelValue(const QVariant& value);
QVariant channelValueFromJson(const Json& value);

}  // namespace verdane
