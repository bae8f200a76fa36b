/*
 * Opens a response envelope: checkedData normalises the code, throws a ServerException unless it
 * is 200, and otherwise returns the data inside the body. The other two functions build on it and
 * return copies.
 */
#include "features/tavix/domain/tavix_envelope.h"

#include "core/error/app_exceptions.h"
#include "core/json/json_text.h"
#include "features/tavix/domain/tavix_json_readers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace verdane {
namespace {

constexpr qint64 kTavixSuccess = 200;
constexpr qint64 kTavixUnreadableCode = 500;

qint64 tavixEnvelopeCode(const Json& code) {
    if (code.is_number_float()) {
        const double real = code.get<double>();
        // Casting NaN, an infinity or a value outside the qint64 range would be undefined; 9.2e18
        // lies just below 2^63. Truncation turns 200.9 into 200, which counts as success.
        if (std::isfinite(real) && std::fabs(real) < 9.2e18) {
            return qint64(std::trunc(real));
        }
        return kTavixUnreadableCode;
    }
    if (code.is_number_integer() || code.is_string()) {
        return tavix_json::nullableInteger(code).value_or(kTavixUnreadableCode);
    }
    return kTavixUnreadableCode;
}

}  // namespace

namespace tavix_envelope {

Json data(const Json& body) { return checkedData(body); }

// The result refers into `body`, so the body has to outlive it; use data() when it may not.
const Json& checkedData(const Json& body) {
    if (!body.is_object()) {
        throw ServerException(QStringLiteral("服务器响应格式无效"));
    }
    const qint64 code = tavixEnvelopeCode(tavix_json::at(body, "code"));
    if (code != kTavixSuccess) {
        const Json& message = tavix_json::at(body, "message");
        const Json& errorCode = tavix_json::at(body, "errorCode");
        ServerExceptionFields fields;
        // Clamped because the exception holds an int: 3000000000 becomes 2147483647 instead of
        // wrapping to a negative number.
        fields.code = int(std::clamp<qint64>(code, INT_MIN, INT_MAX));
        if (!errorCode.is_null()) {
            fields.errorCode = json::textForm(errorCode);
        }
        fields.data = tavix_json::at(body, "data");
        throw ServerException(message.is_null() ? QStringLiteral("请求失败") : json::textForm(message), std::move(fields));
    }
    return tavix_json::at(body, "data");
}

Json dataList(const Json& body) {
    Json list = data(body);
    if (!list.is_array()) {
        throw ServerException(QStringLiteral("服务器返回的列表数据无效"));
    }
    return list;
}

}  // namespace tavix_envelope
}  // namespace verdane
