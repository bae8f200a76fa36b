/*
 * Sends the goal and custom-seed requests and turns the answers into entities. Each call passes
 * through goalSend, which awaits the HTTP answer, insists on a JSON object and turns client
 * failures into GoalServiceException. The calling method then checks the envelope, since a refusal
 * can also arrive in an answer that HTTP counts as successful, and parses the data last. The user
 * id given at construction goes along with each request as an extra, unless it is empty.
 */
#include "features/goals/infrastructure/goal_api_service.h"

#include "core/network/api/request_extra.h"
#include "core/network/api/service_envelope.h"
#include "core/network/http/http_client.h"
#include "core/platform/logging.h"
#include "features/goals/domain/entities/goal_service_exception.h"

namespace verdane {
namespace {

// Attaches the user this service was built for as the expected user of the request. With an empty
// id the extra is left out, not sent empty.
HttpOptions goalRequestOptions(const QString& userId) {
    HttpOptions options;
    if (!userId.isEmpty()) {
        options.extra.insert(requestExtra::expectedUserId, userId);
    }
    return options;
}

// A value that must be a JSON object; a program error otherwise.
void goalRequireMap(const Json& value) {
    if (!value.is_object()) {
        throw JsonTypeError(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(json::jsonKindName(value)));
    }
}

// A failed request: no answer is "网络连接失败"; an answer gives its body's
// message, else "请求失败". A body that is neither null nor an object cannot
// be examined (a program error).
[[noreturn]] void goalRaiseClientFailure(const HttpClientException& failure) {
    if (!failure.response()) {
        throw GoalServiceException(QStringLiteral("网络连接失败"));
    }
    const Json& body = failure.response()->json();
    if (body.is_null()) {
        throw GoalServiceException(QStringLiteral("请求失败"));
    }
    goalRequireMap(body);
    throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("请求失败")));
}

// Answers a reference into the response, so the response must stay alive while it is used.
const Json& goalResponseObject(const HttpResponse& response) {
    const Json& body = response.json();
    goalRequireMap(body);
    return body;
}

// Sends and answers the decoded body; a client failure becomes the service's failure.
QCoro::Task<Json> goalSend(QCoro::Task<HttpResponse> sending) {
    try {
        const HttpResponse response = co_await std::move(sending);
        // The body is copied into the task's result here, before `response` goes out of scope and
        // takes the referenced JSON with it.
        co_return goalResponseObject(response);
    } catch (const HttpClientException& failure) {
        // Just client failures are translated; the JsonTypeError for a body that is no object
        // passes through to the caller unchanged.
        goalRaiseClientFailure(failure);
    }
}

// Builds an object with a single text key. createCustomSeed also uses it, to start its body with
// the positive name.
Json goalIdBody(const char* key, const QString& id) {
    Json body = Json::object();
    body[key] = json::toStd(id);
    return body;
}

}  // namespace

GoalApiService::GoalApiService(std::shared_ptr<HttpClient> client, QString userId)
    : client_(std::move(client)), userId_(std::move(userId)) {}

// Fetches one page and leaves it to the caller to ask for further ones, using the page counts in
// the result.
QCoro::Task<GoalsPageResponse> GoalApiService::getAllGoals(int page) {
    try {
        const QueryParameters query{{QStringLiteral("page"), QString::number(page)},
                                    {QStringLiteral("pageSize"), QString::number(goalPageSize)}};
        auto sending = goalSend(client_->get(QStringLiteral("/goals/all"), query, goalRequestOptions(userId_)));
        const Json body = co_await std::move(sending);
        const GoalApiResponse envelope = GoalApiResponse::fromJson(body);
        // A code of 200 with null data is a failure as well, because there is no page to read.
        // Both cases carry the envelope's own message.
        if (envelope.code != 200 || envelope.data.is_null()) {
            throw GoalServiceException(envelope.message);
        }
        goalRequireMap(envelope.data);
        const GoalsPageData data = GoalsPageData::fromJson(envelope.data);
        qCDebug(lcFeatures) << "Goals page" << page << "holds" << data.goals.size() << "goals";
        co_return GoalsPageResponse{data.goals, data.currentPage, data.totalPages, data.totalItems};
    } catch (const std::exception& error) {
        // The try block spans sending, envelope and parsing, so a failure in any of these steps is
        // logged with its page number before it is raised again.
        qCDebug(lcFeatures) << "Goals page" << page << "failed:" << errorText(error);
        rethrowPrefixed<GoalServiceException>(QStringLiteral("数据解析失败: "));
    }
}

// The common path of the goal writes. Path and body are taken by value, so they live in the
// coroutine's frame and not in the caller's.
QCoro::Task<Json> GoalApiService::post(QString path, Json body) {
    auto sending = goalSend(client_->post(path, std::move(body), goalRequestOptions(userId_)));
    co_return co_await std::move(sending);
}

QCoro::Task<Goal> GoalApiService::createGoal(CreateGoalRequest request) {
    auto posting = post(QStringLiteral("/goals/create"), request.toJson());
    const Json body = co_await std::move(posting);
    // Success without data counts as a failure too, since the caller is promised the goal as the
    // service stored it.
    if (!service_envelope::succeeded(body) || service_envelope::data(body).is_null()) {
        throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("创建失败")));
    }
    co_return Goal::fromJson(service_envelope::data(body));
}

// The goal's id travels inside the body, not in the path, and fields left unset in the request are
// absent from it. The result is the goal from the answer, not a merge made here.
QCoro::Task<Goal> GoalApiService::updateGoal(UpdateGoalRequest request) {
    auto posting = post(QStringLiteral("/goals/update"), request.toJson());
    const Json body = co_await std::move(posting);
    if (!service_envelope::succeeded(body) || service_envelope::data(body).is_null()) {
        throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("更新失败")));
    }
    co_return Goal::fromJson(service_envelope::data(body));
}

// Serves the calls that need nothing but a yes or no: the answer's data is not looked at.
// `failureMessage` is used when the refusal brings no message of its own.
QCoro::Task<> GoalApiService::postWithoutResult(QString path, QString goalId, QString failureMessage) {
    auto posting = post(path, goalIdBody("goalId", goalId));
    const Json body = co_await std::move(posting);
    if (!service_envelope::succeeded(body)) {
        throw GoalServiceException(service_envelope::message(body).value_or(failureMessage));
    }
}

QCoro::Task<> GoalApiService::deleteGoal(QString goalId) {
    // Passes on the task without awaiting it. That works because postWithoutResult takes its texts
    // by value, so nothing refers to this function's parameters once it has returned.
    return postWithoutResult(QStringLiteral("/goals/delete"), std::move(goalId), QStringLiteral("删除失败"));
}

QCoro::Task<> GoalApiService::permanentlyDeleteGoal(QString goalId) {
    return postWithoutResult(QStringLiteral("/goals/hard-delete"), std::move(goalId), QStringLiteral("彻底删除失败"));
}

QCoro::Task<> GoalApiService::restoreGoal(QString goalId) {
    return postWithoutResult(QStringLiteral("/goals/restore"), std::move(goalId), QStringLiteral("恢复失败"));
}

CustomSeedApiService::CustomSeedApiService(std::shared_ptr<HttpClient> client, QString userId)
    : client_(std::move(client)), userId_(std::move(userId)) {}

QCoro::Task<QList<CustomSeed>> CustomSeedApiService::getAllCustomSeeds() {
    auto sending = goalSend(client_->get(QStringLiteral("/custom-seeds/list"), {}, goalRequestOptions(userId_)));
    const Json body = co_await std::move(sending);
    if (!service_envelope::succeeded(body)) {
        throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("获取自定义种子失败")));
    }
    const Json& data = service_envelope::data(body);
    // The data itself must be an object, so null data throws here, unlike a missing "items" key
    // further down.
    goalRequireMap(data);
    QList<CustomSeed> seeds;
    const auto items = data.find("items");
    // No "items" key or a null one means the user has no custom seeds: the answer is an empty
    // list, not a failure.
    if (items == data.end() || items->is_null()) {
        co_return seeds;
    }
    if (!items->is_array()) {
        throw JsonTypeError(
            QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>'").arg(json::jsonKindName(*items)));
    }
    // One seed that cannot be read throws and fails the whole list.
    for (const Json& item : *items) {
        seeds.append(CustomSeed::fromJson(item));
    }
    co_return seeds;
}

QCoro::Task<CustomSeed> CustomSeedApiService::createCustomSeed(QString positiveName,
                                                               std::optional<QString> negativeName) {
    Json request = goalIdBody("positiveName", positiveName);
    // The key is left out when there is no negative name, whereas CustomSeed::toJson would write
    // null.
    if (negativeName) {
        request["negativeName"] = json::toStd(*negativeName);
    }
    auto sending = goalSend(
        client_->post(QStringLiteral("/custom-seeds/create"), std::move(request), goalRequestOptions(userId_)));
    const Json body = co_await std::move(sending);
    // A refusal answered with HTTP 200 is still a refusal: no seed was created.
    if (!service_envelope::succeeded(body)) {
        throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("创建失败")));
    }
    const Json& data = service_envelope::data(body);
    // Checked before parsing, so a success without a seed object raises JsonTypeError here, where
    // createGoal raises GoalServiceException for null data.
    goalRequireMap(data);
    co_return CustomSeed::fromJson(data);
}

QCoro::Task<> CustomSeedApiService::deleteCustomSeed(QString seedId) {
    // The id goes in the body of the DELETE request, not in the path or the query.
    auto sending = goalSend(client_->deleteRequest(QStringLiteral("/custom-seeds/delete"), goalIdBody("seedId", seedId),
                                                   goalRequestOptions(userId_)));
    const Json body = co_await std::move(sending);
    if (!service_envelope::succeeded(body)) {
        throw GoalServiceException(service_envelope::message(body).value_or(QStringLiteral("删除失败")));
    }
}

}  // namespace verdane
