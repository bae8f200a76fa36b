#pragma once
// One step of the client's chain. The client runs the request handlers of its
// steps in order, then the transport, then the response handlers, or on a
// failure the failure handlers, all in the same order. A handler passes on
// (returns the value it got, maybe changed), answers with a response or
// rejects with a failure:
// - a request handler's answer is the result at once, no further step runs;
//   its rejection goes straight to the caller, no failure handler runs;
// - a response handler's answer ends the response handlers; its rejection
//   goes straight to the caller;
// - a failure handler's answer turns the failure into that response; its
//   rejection goes straight to the caller.
// An exception thrown by a handler becomes the failure that the failure
// handlers (all of them, or the following ones) see.
#include "core/network/http/http_client_exception.h"
#include "core/network/http/http_request_options.h"
#include "core/network/http/http_response.h"

#include <QCoroTask>

#include <variant>

namespace verdane {

class Interceptor {
public:
    struct Answer {
        HttpResponse response;
    };
    struct Reject {
        HttpClientException failure;
    };
    using RequestResult = std::variant<HttpRequestOptions, Answer, Reject>;
    using ResponseResult = std::variant<HttpResponse, Answer, Reject>;
    using FailureResult = std::variant<HttpClientException, Answer, Reject>;

    virtual ~Interceptor() = default;

    // Each passes on by default.
    virtual QCoro::Task<RequestResult> onRequest(HttpRequestOptions options);
    virtual QCoro::Task<ResponseResult> onResponse(HttpResponse response);
    virtual QCoro::Task<FailureResult> onError(HttpClientException failure);
};

}  // namespace verdane
