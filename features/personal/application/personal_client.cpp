/*
 * Turns calls about seed partners, shared records and the AI memory into HTTP requests, and the
 * JSON answers into entities. Requests go through the `UserApi` in `api_`, except `sharedImage`,
 * which runs a cached GET on the underlying HTTP client and therefore checks the user itself.
 * Nothing is kept between calls: a change that needs a version takes it from the caller, who has
 * it from an earlier answer. Failures are not caught here, so they reach the caller at its
 * `co_await`.
 */
#include "features/personal/application/personal_client.h"

#include "core/network/api/api_client_providers.h"
#include "core/network/api/api_path_segment.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/user_api.h"
#include "core/network/snapshots/cached_get.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {
namespace {

// Keeps the service's order and any duplicates. An element whose `fromJson` throws abandons the
// whole list, so callers never get a partial one.
template <typename Entity>
std::vector<Entity> personalList(const Json& data) {
    std::vector<Entity> list;
    for (const Json& element : objectList(data)) {
        list.push_back(Entity::fromJson(element));
    }
    return list;
}

// The version as a query value. A string goes out bare, since a dump would put JSON quotes around
// it: "v7" becomes v7. Any other value is dumped, so the number 7 becomes 7 and a null is still
// written out rather than left off.
QString personalVersionText(const Json& version) {
    return version.is_string() ? json::toQt(version.get<std::string>()) : json::dump(version);
}

}  // namespace

// The HTTP client and the user id are both watched, which ties this client to the current user;
// `personalClientProvider` watches it in turn.
const Provider<UserApi> personalApiProvider{"personalApiProvider", [](Ref& ref) {
                                                return std::make_shared<UserApi>(ref.watch(httpClientProvider),
                                                                                 *ref.watch(currentUserIdProvider));
                                            }};

const Provider<PersonalClient> personalClientProvider{
    "personalClientProvider", [](Ref& ref) { return std::make_shared<PersonalClient>(ref.watch(personalApiProvider)); }};

PersonalClient::PersonalClient(std::shared_ptr<UserApi> api) : api_(std::move(api)) {}

QString PersonalClient::userId() const { return api_->userId(); }
QString PersonalClient::baseUrl() const { return api_->client()->options().baseUrl; }
// Both parts are needed: the same user id under two base URLs must give two keys, or the state of
// two accounts would mix.
QString PersonalClient::accountKey() const { return baseUrl() + u':' + userId(); }

QCoro::Task<std::vector<SeedPartner>> PersonalClient::partners() const {
    auto reading = api_->get(QStringLiteral("/seed-partners"));
    const Json data = co_await std::move(reading);
    co_return personalList<SeedPartner>(data);
}

QCoro::Task<std::vector<SeedPartnerRequest>> PersonalClient::requests() const {
    auto reading = api_->get(QStringLiteral("/seed-partners/requests"));
    const Json data = co_await std::move(reading);
    co_return personalList<SeedPartnerRequest>(data);
}

QCoro::Task<PartnerSettings> PersonalClient::settings() const {
    auto reading = api_->get(QStringLiteral("/seed-partners/settings"));
    const Json data = co_await std::move(reading);
    co_return PartnerSettings::fromJson(data);
}

QCoro::Task<PartnerSettings> PersonalClient::saveSettings(QString defaultSendPermission, bool receiveNotifications,
                                               Json version) const {
    // The version goes into the body as the JSON value it was read as, so a number stays a number
    // and a string stays a string. The answer holds the settings after the save, including the
    // version for the next one.
    auto saving = api_->put(QStringLiteral("/seed-partners/settings"),
                            Json{{"defaultSendPermission", json::toStd(defaultSendPermission)},
                                 {"receiveNotifications", receiveNotifications},
                                 {"version", version}});
    const Json data = co_await std::move(saving);
    co_return PartnerSettings::fromJson(data);
}

QCoro::Task<std::vector<SeedPartner>> PersonalClient::search(QString query, int page) const {
    auto reading = api_->get(QStringLiteral("/seed-partners/search"),
                             {{QStringLiteral("query"), query}, {QStringLiteral("page"), QString::number(page)}});
    const Json data = co_await std::move(reading);
    co_return personalList<SeedPartner>(data);
}

// The answer's body is dropped; a refusal shows as an exception from the await. `decide` and
// `removePartner` work the same way, so a caller that needs the new lists must read them again.
QCoro::Task<> PersonalClient::sendRequest(QString userId) const {
    auto sending = api_->post(QStringLiteral("/seed-partners/requests"), Json{{"userId", json::toStd(userId)}});
    co_await std::move(sending);
}

QCoro::Task<> PersonalClient::decide(QString requestId, bool accept) const {
    // Accepting and declining share one endpoint and differ in the body alone. Request r1 is
    // posted to /seed-partners/requests/r1/decision.
    auto deciding = api_->post(QStringLiteral("/seed-partners/requests/") + apiPathSegment(requestId) +
                                   QStringLiteral("/decision"),
                               Json{{"accept", accept}});
    co_await std::move(deciding);
}

QCoro::Task<> PersonalClient::removePartner(QString userId) const {
    auto removing = api_->deleteRequest(QStringLiteral("/seed-partners/") + apiPathSegment(userId));
    co_await std::move(removing);
}

namespace {

// Used for the record and as the prefix of its images, so both encode the id alike.
QString sharedRecordPath(const QString& recordId) {
    return QStringLiteral("/seed-partners/shared-actions/") + apiPathSegment(recordId);
}

}  // namespace

QCoro::Task<SharedSeedRecord> PersonalClient::sharedRecord(QString recordId) const {
    auto reading = api_->get(sharedRecordPath(recordId));
    const Json data = co_await std::move(reading);
    co_return SharedSeedRecord::fromJson(data);
}

QCoro::Task<QByteArray> PersonalClient::sharedImage(QString recordId, qint64 index) const {
    // Record r1 with index 0 gives /seed-partners/shared-actions/r1/images/0.
    const QString path = sharedRecordPath(recordId) + QStringLiteral("/images/") + QString::number(index);
    const QString userId = api_->userId();
    // Thrown before a request exists, so a guest never touches the cache or the network. As this
    // is a coroutine, the caller sees it when awaiting the task.
    if (userId.isEmpty() || userId == QLatin1String("guest")) {
        throw UserApiException(QStringLiteral("请先登录"));
    }
    HttpOptions options;
    // The id that passed the check above is the one the request carries, so the check and the
    // request speak of the same user.
    options.extra.insert(requestExtra::expectedUserId, userId);
    options.responseType = ResponseType::bytes;
    auto reading = cachedGet(api_->client(), path, options);
    const HttpResponse response = co_await std::move(reading);
    // `get_if` gives null when the answer holds something other than bytes. The caller then gets
    // an empty array instead of an exception, and decoding that yields a null image.
    const auto* bytes = std::get_if<QByteArray>(&response.data);
    co_return bytes ? *bytes : QByteArray();
}

QCoro::Task<UserMemory> PersonalClient::memory() const {
    auto reading = api_->get(QStringLiteral("/me/memory"));
    const Json data = co_await std::move(reading);
    co_return UserMemory::fromJson(data);
}

QCoro::Task<UserMemory> PersonalClient::switchMemory(bool enabled, Json version) const {
    // The answer is the whole memory state, as with the other memory calls, so a caller can
    // replace what it holds and take the next version from it.
    auto switching = api_->put(QStringLiteral("/me/memory"), Json{{"enabled", enabled}, {"version", version}});
    const Json data = co_await std::move(switching);
    co_return UserMemory::fromJson(data);
}

QCoro::Task<UserMemory> PersonalClient::editMemory(QString instruction, Json version) const {
    auto editing = api_->post(QStringLiteral("/me/memory/edits"),
                              Json{{"instruction", json::toStd(instruction)}, {"version", version}});
    const Json data = co_await std::move(editing);
    co_return UserMemory::fromJson(data);
}

QCoro::Task<UserMemory> PersonalClient::clearMemory(Json version) const {
    // Unlike the PUT and POST changes, the two deletes carry the version in the query, where it
    // has to be text.
    auto clearing = api_->request(QStringLiteral("DELETE"), QStringLiteral("/me/memory"),
                                  {.query = {{QStringLiteral("version"), personalVersionText(version)}}});
    const Json data = co_await std::move(clearing);
    co_return UserMemory::fromJson(data);
}

QCoro::Task<UserMemory> PersonalClient::deleteFact(QString factId, Json version) const {
    // The fact id picks the entry, while the version is that of the whole memory, not of the
    // single fact.
    auto removing = api_->request(QStringLiteral("DELETE"), QStringLiteral("/me/memory/facts/") + apiPathSegment(factId),
                                  {.query = {{QStringLiteral("version"), personalVersionText(version)}}});
    const Json data = co_await std::move(removing);
    co_return UserMemory::fromJson(data);
}

}  // namespace verdane
