#pragma once
// GET "/app/bootstrap" with the running build's platform and build number.
#include "core/json/json.h"
#include "features/bootstrap/domain/app_bootstrap_data.h"

#include <QCoroTask>

#include <memory>

namespace verdane {

class ApiClient;

class AppBootstrapApiService {
public:
    explicit AppBootstrapApiService(std::shared_ptr<ApiClient> client);

    QCoro::Task<AppBootstrapData> getBootstrap(qint64 buildNumber, QString platform);

    // The envelope's `data` when its code is 200 and `data` is not null;
    // otherwise a ServerException with the envelope's message and codes.
    static Json responseData(const Json& body);

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace verdane
