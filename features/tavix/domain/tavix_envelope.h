#pragma once
// The envelope every Tavix answer comes in, checked before its data is read:
// the body must be an object whose "code" (an integer, a real truncated, or an
// integer text; anything else counts as 500) is 200; any other code is a
// ServerException with the envelope's message, error code and data.
#include "core/json/json.h"

namespace verdane {
namespace tavix_envelope {

// The checked envelope's "data" (null when absent); ServerException otherwise.
Json data(const Json& body);
// The same, without a copy: the value inside `body`.
const Json& checkedData(const Json& body);
// The data as a list; ServerException "服务器返回的列表数据无效" when it is none.
Json dataList(const Json& body);

}  // namespace tavix_envelope
}  // namespace verdane
