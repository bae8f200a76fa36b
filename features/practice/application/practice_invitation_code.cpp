/*
 * Finds the signed-in user's invitation code, in storage first and from the service otherwise. A
 * stored code is answered without waiting for the network, while a second coroutine fetches the
 * service's code and stores it for later reads if it differs. Without a stored code, the service's
 * answer is checked, stored and returned.
 */
#include "features/practice/application/practice_invitation_code.h"

#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/error/app_exceptions.h"
#include "core/network/api/user_api.h"
#include "core/platform/api_config.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/practice/domain/practice_json_fields.h"

#include "core/utils/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {
namespace {

// The user id is part of the key, so accounts on one device keep separate codes.
QString invitationCodeKey(const QString& userId) {
    return QStringLiteral("user_") + userId + QStringLiteral("_invitation_code");
}

QCoro::Task<QString> fetchInvitationCode(UserApi api) {
    auto reading = api.get(QStringLiteral("/invitation/my"));
    const Json data = co_await std::move(reading);
    if (!data.is_object()) {
        throw ServerException(QStringLiteral("服务器返回的邀请码数据无效"));
    }
    // Upper-casing comes before the check, so ab12cd is accepted as AB12CD. A missing code becomes
    // empty text and fails the pattern, as does one of five characters.
    const QString code = practice_json::textForm(data, "invitationCode").value_or(QString()).toUpper();
    static const QRegularExpression rule = anchoredExpression(QStringLiteral("[A-Z0-9]{6}"));
    if (!rule.match(code).hasMatch()) {
        throw ServerException(QStringLiteral("服务器返回的邀请码格式无效"));
    }
    co_return code;
}

// Takes its arguments by value, because it can run on after readMyInvitationCode has returned and
// its locals are gone.
QCoro::Task<> refreshStoredInvitationCode(UserApi api, std::shared_ptr<StorageService> storage, QString key,
                                          QString stored) {
    try {
        auto fetching = fetchInvitationCode(std::move(api));
        const QString fresh = co_await std::move(fetching);
        if (fresh != stored) {
            auto saving = storage->set(key, fresh);
            co_await std::move(saving);
        }
    } catch (const std::exception&) {
        // The stored code stays in use; the next read tries again.
    }
}

}  // namespace

QCoro::Task<QString> readMyInvitationCode(ProviderContainer& container) {
    const QString userId = *container.read(currentUserIdProvider);
    const UserApi api(container.read(apiClientProvider)->httpClient(), userId);
    const std::shared_ptr<StorageService> storage = container.read(storageServiceProvider);
    const QString key = invitationCodeKey(userId);
    auto reading = storage->get<QString>(key);
    const std::optional<QString> stored = co_await std::move(reading);
    // Empty stored text counts as no code and leads to the service.
    if (stored && !stored->isEmpty()) {
        auto refreshing = refreshStoredInvitationCode(api, storage, key, *stored);
        // Dropping a QCoro task does not cancel it: the refresh carries on unattended.
        Q_UNUSED(refreshing);
        co_return *stored;
    }
    auto fetching = fetchInvitationCode(api);
    const QString code = co_await std::move(fetching);
    auto saving = storage->set(key, code);
    co_await std::move(saving);
    co_return code;
}

QString practiceWebHost() { return ApiConfig::fromEnvironment().updateManifestUrl().host(); }

}  // namespace verdane
