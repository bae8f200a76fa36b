/*
 * Sends the action and commitment calls to the service and turns its envelopes into entities or
 * exceptions. Each public method packs the client, the options and the read limit into a
 * VerdaneServiceCall and hands it to a free coroutine, which then no longer needs the service
 * object. List pages go through verdaneBoundedRead and are parsed on the transport's worker, while
 * the detail read and the posts parse their answer after the await. Failures pass through
 * rethrowVerdaneFailure, which sorts them by type. Commitments are walked page by page and
 * returned only as a complete list.
 */
#include "features/verdane/infrastructure/verdane_api_service.h"

#include "features/verdane/domain/entities/verdane_json_fields.h"

#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/json/lenient_json.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/service_envelope.h"
#include "core/network/api/user_api.h"
#include "core/network/http/response_decoding.h"

#include <QSet>
#include <QThreadPool>

#include <cmath>

namespace verdane::domain {
namespace {

const QString kCommitmentListChanged = QStringLiteral("承诺在分页读取期间发生变化，请重试；本地缓存保留");
constexpr int kCommitmentPageSize = 100;
// With 100 commitments a page this bounds the walk at 1,000,000 of them, so a page count that
// keeps growing cannot loop forever.
constexpr int kMaxCommitmentPages = 10000;

// What one call needs, copied into its coroutine frame.
struct VerdaneServiceCall {
    std::shared_ptr<HttpClient> client;
    HttpOptions options;
    std::chrono::milliseconds boundedReadLimit;
};

// The decoded body; a list page arrives as bytes and is decoded where the caller chose.
Json verdaneDecodedBody(const HttpResponse& response) {
    if (const auto* bytes = std::get_if<QByteArray>(&response.data)) {
        try {
            return decodeJsonBody(*bytes, response.singleHeader(QStringLiteral("content-type")));
        } catch (const std::exception&) {
            // A body that cannot be decoded, such as an HTML error page, becomes a JSON string.
            // Code that looks for an object then finds none and falls back to its default message.
            return Json(bytes->toStdString());
        }
    }
    return response.json();
}

// The envelope's data on success; a ServerException with the envelope's message otherwise.
const Json& verdaneSuccessData(const Json& body, bool needsData, bool conflictIsBusiness = false) {
    const ServiceEnvelope envelope = ServiceEnvelope::read(body);
    // Has to come before the general check, which would turn a 409 into a plain ServerException.
    if (conflictIsBusiness && envelope.code == 409) {
        throw BusinessException(envelope.message);
    }
    // With `needsData`, code 200 and null data still fail here with the envelope's message, and
    // data of another kind, such as a list, fails below as a format error. Without it the data is
    // not examined.
    if (envelope.code != 200 || (needsData && envelope.data.is_null())) {
        throw ServerException(envelope.message);
    }
    if (needsData && !envelope.data.is_object()) {
        throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
    }
    return envelope.data;
}

[[noreturn]] void throwVerdaneTransportFailure(const HttpClientException& failure) {
    switch (failure.kind()) {
        case HttpFailureKind::badCertificate:
            throw NetworkException(QStringLiteral("证书验证失败"));
        case HttpFailureKind::badResponse: {
            const std::optional<HttpResponse>& response = failure.response();
            // Status 0 stands for a failure that carries no response.
            const int status = response ? response->statusCode : 0;
            QString message = QStringLiteral("请求失败");
            if (response) {
                const Json body = verdaneDecodedBody(*response);
                const Json& text = fields::at(body, "message");
                // The service's own message replaces the default only when the body is an object
                // and the message is a string.
                if (body.is_object() && text.is_string()) {
                    message = json::toQt(text.get<std::string>());
                }
            }
            ServerExceptionFields details;
            details.code = status;
            throw ServerException(message, std::move(details));
        }
        case HttpFailureKind::cancel:
            throw NetworkException(QStringLiteral("请求已取消"));
        case HttpFailureKind::connectionError:
            throw NetworkException(QStringLiteral("网络连接错误，请检查网络设置"));
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
            throw NetworkException(QStringLiteral("网络连接超时，请检查网络连接"));
        case HttpFailureKind::unknown:
            // Leaves the switch for the general message below; the other cases throw on their own.
            break;
    }
    throw NetworkException(QStringLiteral("网络请求失败：") +
                           (failure.message().isEmpty() ? QStringLiteral("null") : failure.message()));
}

// Inside a catch block: transport failures by their kind, a 409 refusal as it is, anything else under the prefix.
[[noreturn]] void rethrowVerdaneFailure(const QString& prefix) {
    // Must run inside a handler, because it picks up the exception being handled. It is thrown
    // again in a nested try only so that the catch clauses can sort it by type.
    const std::exception_ptr caught = std::current_exception();
    try {
        std::rethrow_exception(caught);
    } catch (const HttpClientException& failure) {
        throwVerdaneTransportFailure(failure);
    } catch (const BusinessException&) {
        // Passed on without a prefix, so the caller can still tell a conflict from other failures
        // by its type and show the message as it is.
        throw;
    } catch (...) {
        rethrowPrefixed<ServerException>(prefix);
    }
}

QueryParameters verdanePageQuery(int page, int size) {
    return {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("size"), QString::number(size)}};
}

// A list page within the read's time limit, decoded on the transport's worker
// and, with `reader`, read there too. A body that is not JSON at all fails as
// one that is no envelope.
QCoro::Task<HttpResponse> verdaneBoundedRead(VerdaneServiceCall call, QString path, QueryParameters query,
                                             std::shared_ptr<const AnswerReader> reader = nullptr) {
    HttpOptions options = call.options;
    options.answerReader = std::move(reader);
    try {
        auto reading =
            cachedGet(call.client, std::move(path), std::move(options), std::move(query), {}, call.boundedReadLimit);
        co_return co_await std::move(reading);
    } catch (const HttpClientException& failure) {
        // No response together with a format error means the body was not JSON. Thrown as a
        // FormatException, it later gets the operation's prefix instead of the text for a
        // transport failure.
        if (!failure.response() && failure.errorAs<FormatException>() != nullptr) {
            throw FormatException(QStringLiteral("Invalid API response format"));
        }
        throw;
    }
}

// A decoded page is thousands of small blocks: a pool thread frees them, not the caller's.
void releaseDocumentOffThread(HttpResponse& response) {
    // Takes the document out of the response, so nothing may read it from there afterwards.
    // Callers fetch their parsed answer first. A response that holds no document is left alone.
    if (Json* document = std::get_if<Json>(&response.data)) {
        // The lambda is mutable so that `held` can be moved into a local, which is destroyed at
        // the end of the body and therefore on the pool thread.
        QThreadPool::globalInstance()->start([held = std::move(*document)]() mutable { Json released = std::move(held); });
    }
}

QCoro::Task<ActionsPageResponse> fetchActionsPage(VerdaneServiceCall call, int page, int size) {
    try {
        // The page is read into a block of its own, so that its actions move out instead of being copied.
        auto reading = verdaneBoundedRead(call, QStringLiteral("/actions/all"), verdanePageQuery(page, size),
                                          answerReader([](const Json& body) {
                                              // Both the envelope check and the parsing happen in
                                              // this reader, so the coroutine below only has to
                                              // collect the result.
                                              return std::make_shared<ActionsPageData>(
                                                  ActionsPageData::fromJson(verdaneSuccessData(body, true)));
                                          }));
        HttpResponse response = co_await std::move(reading);
        const auto data = response.readAnswer<std::shared_ptr<ActionsPageData>>();
        releaseDocumentOffThread(response);
        // Only the list is moved; the page numbers are plain values.
        co_return ActionsPageResponse{std::move(data->actions), data->currentPage, data->totalPages, data->totalItems};
    } catch (...) {
        rethrowVerdaneFailure(QStringLiteral("获取行为列表失败: "));
    }
}

QCoro::Task<ActionEntity> fetchActionDetail(VerdaneServiceCall call, QString actionId) {
    try {
        // Unlike the list pages, this goes out without the bounded read limit.
        auto reading =
            call.client->get(QStringLiteral("/actions/detail"), {{QStringLiteral("actionId"), actionId}}, call.options);
        const HttpResponse response = co_await std::move(reading);
        co_return ActionEntity::fromJson(verdaneSuccessData(response.json(), true));
    } catch (...) {
        rethrowVerdaneFailure(QStringLiteral("获取行为详情失败: "));
    }
}

// A POST whose data is read by `read` (or ignored when it needs none).
template <typename Result, typename Read>
QCoro::Task<Result> verdanePost(VerdaneServiceCall call, QString path, Json body, QString prefix,
                                bool conflictIsBusiness, Read read) {
    try {
        auto sending = call.client->post(std::move(path), std::move(body), call.options);
        const HttpResponse response = co_await std::move(sending);
        // With no result type, null data is accepted and `read` is not called. With one, the data
        // must be an object, and a 409 stays a ServerException because the conflict flag is not
        // passed on.
        if constexpr (std::is_void_v<Result>) {
            verdaneSuccessData(response.json(), false, conflictIsBusiness);
        } else {
            co_return read(verdaneSuccessData(response.json(), true));
        }
    } catch (...) {
        // The handler surrounds the await and the parsing, so a body that does not fit the result
        // type gets the prefix too.
        rethrowVerdaneFailure(prefix);
    }
}

// Fills the `read` parameter of posts without a result; the void branch does not call it.
struct VerdaneNoData {
    void operator()(const Json&) const {}
};

Json verdaneIdBody(const char* key, const QString& id) { return Json{{key, json::toStd(id)}}; }

// A page number as the envelope gave it under `key`: null reads as `whenNull`, a real number is truncated.
qint64 verdanePageNumber(const Json& value, std::string_view key, qint64 whenNull) {
    // For example, null gives `whenNull`, 2.9 gives 2, and the string "2" throws a TypeError that
    // names the key.
    if (value.is_null()) {
        return whenNull;
    }
    if (!value.is_number()) {
        throw TypeError(QStringLiteral("type '%1' is not a subtype of type 'num' of '%2'")
                            .arg(json::jsonKindName(value), QString::fromLatin1(key.data(), qsizetype(key.size()))));
    }
    return value.is_number_float() ? qint64(std::trunc(value.get<double>())) : value.get<qint64>();
}

// One page of commitments as the transport's worker read it: its records, and
// its page numbers as they came, which the walk checks in its own order.
struct CommitmentPageRead {
    QList<CommitmentEntity> items;
    Json currentPage;
    Json totalPages;
    Json totalItems;
};

CommitmentPageRead readCommitmentPage(const Json& body) {
    const ServiceEnvelope envelope = ServiceEnvelope::read(body);
    // Data that is missing or no object fails with the envelope's message even when the code is
    // 200.
    if (envelope.code != 200 || !envelope.data.is_object()) {
        throw ServerException(envelope.message);
    }
    const Json& data = envelope.data;
    const Json& items = fields::at(data, "items");
    if (!items.is_array()) {
        throw TypeError(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>' of 'items'")
                            .arg(json::jsonKindName(items)));
    }
    CommitmentPageRead page;
    page.items.reserve(qsizetype(items.size()));
    for (const Json& item : items) {
        // One bad item fails the whole page, because a skipped one would leave a gap in the
        // snapshot.
        if (!item.is_object()) {
            throw DataFormatException(QStringLiteral("缺少对象数据"), DataOperation::apiObject);
        }
        page.items.append(CommitmentEntity::fromJson(item));
    }
    // Copied out, because the document they come from is released once the page has been read.
    page.currentPage = fields::at(data, "currentPage");
    page.totalPages = fields::at(data, "totalPages");
    page.totalItems = fields::at(data, "totalItems");
    return page;
}

// Every page of commitments, refused as a whole when the list changed while it was read.
QCoro::Task<QList<CommitmentEntity>> downloadCommitmentPages(VerdaneServiceCall call, CompleteReadCheck check) {
    QList<CommitmentEntity> commitments;
    QSet<QString> seen;
    std::optional<qint64> expectedTotal;
    // One reader serves all pages, as it keeps no state between them.
    const auto reader = answerReader(
        [](const Json& body) { return std::make_shared<CommitmentPageRead>(readCommitmentPage(body)); });
    for (int page = 1; page <= kMaxCommitmentPages; ++page) {
        // Asked before each request. Its result is not used, so it can end the walk only by
        // throwing.
        check();
        auto reading = verdaneBoundedRead(call, QStringLiteral("/commitments/all"),
                                          verdanePageQuery(page, kCommitmentPageSize), reader);
        HttpResponse response = co_await std::move(reading);
        const auto read = response.readAnswer<std::shared_ptr<CommitmentPageRead>>();
        releaseDocumentOffThread(response);
        // Without a total, the number of items on this page stands in for it, so a single page
        // with 3 items expects 3.
        const qint64 total = verdanePageNumber(read->totalItems, "totalItems", qint64(read->items.size()));
        if (!expectedTotal) {
            // The first page sets the total that the later ones must repeat. If page 1 says 250
            // and page 2 says 249, the list changed in between and the walk is refused.
            expectedTotal = total;
        }
        if (total != *expectedTotal) {
            throw ServerException(kCommitmentListChanged);
        }
        // A missing page number is accepted; one that is given must match the page asked for.
        if (!read->currentPage.is_null() && verdanePageNumber(read->currentPage, "currentPage", page) != page) {
            throw ServerException(kCommitmentListChanged);
        }
        for (CommitmentEntity& commitment : read->items) {
            // A commitment can show up twice when the list shifts between two requests, for
            // example when a new one at the front pushes the last of page 1 onto page 2. The total
            // alone might not reveal that.
            if (seen.contains(commitment.id)) {
                throw ServerException(QStringLiteral("承诺分页重复，请重试"));
            }
            seen.insert(commitment.id);
            commitments.append(std::move(commitment));
        }
        // A missing page count reads as 1 and ends the walk after this page. With 250 commitments
        // and 3 pages, page 3 brings the list to 100 + 100 + 50 = 250, which matches the total;
        // 249 would be refused as incomplete.
        if (page >= verdanePageNumber(read->totalPages, "totalPages", 1)) {
            if (commitments.size() != *expectedTotal) {
                throw ServerException(QStringLiteral("承诺分页不完整"));
            }
            co_return commitments;
        }
    }
    // Reached only when the last permitted page still announces more pages.
    throw ServerException(QStringLiteral("承诺分页超出范围"));
}

QCoro::Task<QList<CommitmentEntity>> fetchCommitmentSnapshot(VerdaneServiceCall call, std::chrono::milliseconds limit) {
    try {
        // The call is captured by value and the download takes its arguments by value, so the
        // running walk refers to neither this frame nor the lambda.
        auto snapshot = readCompleteSnapshot(
            [call](CompleteReadCheck check) { return downloadCommitmentPages(call, std::move(check)); }, limit);
        // Awaited here rather than passed on as a task, so that failures of the walk reach the
        // handler below.
        co_return co_await std::move(snapshot);
    } catch (...) {
        rethrowVerdaneFailure(QStringLiteral("获取承诺列表失败: "));
    }
}

}  // namespace

VerdaneApiService::VerdaneApiService(std::shared_ptr<HttpClient> client, std::optional<QString> expectedUserId,
                                     VerdaneApiServiceOptions options)
    : client_(std::move(client)), expectedUserId_(std::move(expectedUserId)), options_(options) {}

namespace {
VerdaneServiceCall verdaneServiceCall(const std::shared_ptr<HttpClient>& client, const std::optional<QString>& userId,
                                      const VerdaneApiServiceOptions& options) {
    VerdaneServiceCall call{client, {}, options.boundedReadLimit};
    // Without an expected user id, the request's extras name no account.
    if (userId) {
        call.options.extra.insert(requestExtra::expectedUserId, *userId);
    }
    return call;
}
}  // namespace

QCoro::Task<ActionsPageResponse> VerdaneApiService::getActions(int page, int size) const {
    return fetchActionsPage(verdaneServiceCall(client_, expectedUserId_, options_), page, size);
}

QCoro::Task<ActionEntity> VerdaneApiService::getActionDetail(QString actionId) const {
    return fetchActionDetail(verdaneServiceCall(client_, expectedUserId_, options_), std::move(actionId));
}

QCoro::Task<CreateActionResponse> VerdaneApiService::createAction(CreateActionRequest request) const {
    return verdanePost<CreateActionResponse>(
        verdaneServiceCall(client_, expectedUserId_, options_), QStringLiteral("/actions/create"), request.toJson(),
        QStringLiteral("创建行为失败: "), false, [](const Json& data) { return CreateActionResponse::fromJson(data); });
}

QCoro::Task<> VerdaneApiService::updateAction(UpdateActionRequest request) const {
    return verdanePost<void>(verdaneServiceCall(client_, expectedUserId_, options_), QStringLiteral("/actions/update"),
                             request.toJson(), QStringLiteral("更新行为失败: "), false, VerdaneNoData{});
}

QCoro::Task<> VerdaneApiService::deleteAction(QString actionId) const {
    // The one call that asks for a 409 as a BusinessException; the others report it as a
    // ServerException.
    return verdanePost<void>(verdaneServiceCall(client_, expectedUserId_, options_), QStringLiteral("/actions/delete"),
                             verdaneIdBody("actionId", actionId), QStringLiteral("删除行为失败: "), true,
                             VerdaneNoData{});
}

QCoro::Task<QList<CommitmentEntity>> VerdaneApiService::getCommitments() const {
    // The snapshot limit goes to the walk as a whole, while the bounded read limit inside the call
    // applies to each page.
    return fetchCommitmentSnapshot(verdaneServiceCall(client_, expectedUserId_, options_), options_.snapshotLimit);
}

QCoro::Task<CreateCommitmentResponse> VerdaneApiService::createCommitment(CreateCommitmentRequest request) const {
    return verdanePost<CreateCommitmentResponse>(
        verdaneServiceCall(client_, expectedUserId_, options_), QStringLiteral("/commitments/create"), request.toJson(),
        QStringLiteral("创建承诺失败: "), false,
        [](const Json& data) { return CreateCommitmentResponse::fromJson(data); });
}

QCoro::Task<> VerdaneApiService::completeCommitment(QString commitmentId) const {
    return verdanePost<void>(verdaneServiceCall(client_, expectedUserId_, options_),
                             QStringLiteral("/commitments/complete"), verdaneIdBody("commitmentId", commitmentId),
                             QStringLiteral("完成承诺失败: "), false, VerdaneNoData{});
}

QCoro::Task<> VerdaneApiService::deleteCommitment(QString commitmentId) const {
    return verdanePost<void>(verdaneServiceCall(client_, expectedUserId_, options_),
                             QStringLiteral("/commitments/delete"), verdaneIdBody("commitmentId", commitmentId),
                             QStringLiteral("删除承诺失败: "), false, VerdaneNoData{});
}

}  // namespace verdane::domain
