#pragma once
// The service's answer envelope {code, message, data, errorCode}, read the one
// way every client of the service reads it. `ServiceEnvelope::read` is the
// typed record the home and goal services check ("code" an integer,
// "message" a text); the free readers take one part of any object as it
// comes, for the clients that look at the parts one by one (UserApi, the goal
// writes). `rethrowPrefixed` puts an operation's failure under the prefix
// its feature gives it ("获取行为列表失败: ", "数据解析失败: "). Messages come
// as a failure shows them (shownServiceMessage: a long one cut).
#include "core/error/platform_errors.h"
#include "core/json/json.h"

#include <QString>

#include <exception>
#include <optional>

namespace verdane {

struct ServiceEnvelope {
    qint64 code = 0;
    QString message;
    const Json& data;  // a reference into the body, null when absent

    // FormatException "Invalid API response format" for a body that is no
    // object; TypeError ("type 'Null' is not a subtype of type 'String' of
    // 'message'") for a code that is no integer or a message that is no text.
    static ServiceEnvelope read(const Json& body);
};

namespace service_envelope {

// Whether "code" is the number 200; anything else, or none, is a refusal.
bool succeeded(const Json& body);
// "message": a text as it is, another value in its JSON form; none when absent or null.
std::optional<QString> message(const Json& body);
// "data", null when absent or when the body is no object.
const Json& data(const Json& body);
// "errorCode" in the same text form as `message`.
std::optional<QString> errorCode(const Json& body);

}  // namespace service_envelope

// Inside a catch block: the caught failure becomes a `Failure` whose message
// is `prefix` followed by the failure's text form.
template <typename Failure>
[[noreturn]] void rethrowPrefixed(const QString& prefix) {
    throw Failure(prefix + errorText(std::current_exception()));
}

}  // namespace verdane
