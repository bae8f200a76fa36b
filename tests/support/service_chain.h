/*
 * Building a ServiceChain opens a diagnostic store, then makes the client and adds its
 * interceptors in a fixed order: diagnostics, availability, the recorder, retry. The retry
 * interceptor takes the client itself, so it can only be made once the client exists. Tests reach
 * the shared parts through the members, for instance to read the recorded requests.
 */
#pragma once
// A client with the production chain pieces UserApi relies on (diagnostics,
// network availability, retry) over the native transport, aimed at the local
// test service.
#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/http/http_client.h"
#include "core/network/api/network_availability.h"
#include "core/network/interceptors/network_availability_interceptor.h"
#include "core/network/api/request_extra.h"
#include "core/network/interceptors/retry_interceptor.h"
#include "core/network/windows_http/native_windows_http_exchange.h"
#include "core/network/windows_http/windows_http_adapter.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <memory>

namespace verdane::test {

// Keeps the options of every request that reaches the transport.
class SeenRequests : public Interceptor {
public:
    QCoro::Task<RequestResult> onRequest(HttpRequestOptions options) override {
        // The copy is taken before the options go on unchanged.
        seen.push_back(options);
        co_return options;
    }
    std::vector<HttpRequestOptions> seen;
};

// The store's folder callback holds `this`, so a chain must stay where it was built and outlive
// any use of that callback.
struct ServiceChain {
    // Declared first and so destroyed last: the folder is still there while the members below let
    // go of the store and client.
    QTemporaryDir support;
    std::shared_ptr<DiagnosticStore> store;
    std::shared_ptr<NetworkAvailability> availability = std::make_shared<NetworkAvailability>();
    std::shared_ptr<SeenRequests> seen = std::make_shared<SeenRequests>();
    std::shared_ptr<HttpClient> client;

    explicit ServiceChain(QString baseUrl, HttpBaseOptions base = {}) {
        store = std::make_shared<DiagnosticStore>(
            DiagnosticStoreOptions{.apiBaseAddress = baseUrl,
                                   .clock = [] { return QDateTime::currentDateTime(); },
                                   .supportFolder = [this] { return support.path(); }});
        // The store is ready before the interceptor that writes to it is added.
        await(store->initialize());
        // Replaces any address already in `base`. The move comes after the store's options have
        // taken their copy.
        base.baseUrl = std::move(baseUrl);
        // The adapter gets a factory, and each call of it makes a new exchange.
        client = std::make_shared<HttpClient>(std::move(base), std::make_shared<WindowsHttpAdapter>([] {
                                                  return std::make_unique<NativeWindowsHttpExchange>();
                                              }));
        client->addInterceptor(std::make_shared<DiagnosticInterceptor>(store));
        client->addInterceptor(std::make_shared<NetworkAvailabilityInterceptor>(availability));
        client->addInterceptor(seen);
        // Repeats any failed request once unless it is marked not retryable.
        client->addInterceptor(std::make_shared<RetryInterceptor>(
            client, RetryInterceptor::Settings{.retries = 1,
                                               .delays = {std::chrono::milliseconds(1)},
                                               .rule = [](const HttpClientException& failure, int) {
                                                   // Neither the kind of failure nor the number passed
                                                   // in matters here; only a true under disableRetry
                                                   // prevents the single repeat, which has a delay of 1
                                                   // ms.
                                                   return !requestExtra::holdsBool(failure.requestOptions().extra,
                                                                                   requestExtra::disableRetry, true);
                                               }}));
    }
};

}  // namespace verdane::test
