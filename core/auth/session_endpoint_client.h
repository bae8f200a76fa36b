#pragma once
// The session store's own HTTP client for "/auth/sessions/refresh", ".../logout"
// and ".../logout-all": 10 s timeouts, JSON headers, the diagnostics step
// only (no authorization, retry or availability step), so that a refresh or a
// logout never passes through the authorization step that depends on the store.
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class ApiConfig;
class DiagnosticStore;
class HttpClient;

class SessionEndpointClient {
public:
    SessionEndpointClient(const ApiConfig& config, std::shared_ptr<DiagnosticStore> diagnostics);

    // POSTs the body; the envelope's `data` object, or an AuthSessionProblem.
    QCoro::Task<Json> post(QString path, Json body);
    void close();

    const std::shared_ptr<HttpClient>& client() const { return client_; }

private:
    std::shared_ptr<HttpClient> client_;
};

}  // namespace verdane
