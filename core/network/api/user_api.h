#pragma once
// The client of the service's REST API on behalf of one user. Every answer is
// the envelope {code, message, data, errorCode}; success is only the number
// 200 and returns `data` (null when absent). Reads are bounded reads, writes
// are never retried, and every failure becomes a UserApiException.
#include "core/json/json.h"
#include "core/network/http/cancel_token.h"
#include "core/network/http/http_client.h"
#include "core/network/http/http_headers.h"
#include "core/network/http/multipart_form.h"
#include "core/network/api/user_api_exception.h"
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

struct UserApiRequest {
    std::optional<Json> body = std::nullopt;
    // Sent as multipart/form-data instead of `body` (a write only).
    std::optional<MultipartForm> form = std::nullopt;
    QueryParameters query = {};
    HttpHeaders headers = {};
    std::shared_ptr<CancelToken> cancelToken = nullptr;
    // The caller reads nothing of a successful answer: its "data" is not
    // decoded and the request gives null (a refusal keeps its details).
    bool dataUnread = false;
};

class UserApi {
public:
    UserApi(std::shared_ptr<HttpClient> client, QString userId);

    const QString& userId() const { return userId_; }
    // The shared HTTP client, for the few reads that bypass the envelope (raw bytes).
    const std::shared_ptr<HttpClient>& client() const { return client_; }

    // The request runs on copies of the client and user id, so it may outlive this object.
    QCoro::Task<Json> request(QString method, QString path, UserApiRequest arguments = {}) const;
    QCoro::Task<Json> get(QString path, QueryParameters query = {}) const;
    QCoro::Task<Json> post(QString path, std::optional<Json> body = std::nullopt, HttpHeaders headers = {}) const;
    QCoro::Task<Json> put(QString path, std::optional<Json> body = std::nullopt, HttpHeaders headers = {},
                          QueryParameters query = {}) const;
    QCoro::Task<Json> deleteRequest(QString path, HttpHeaders headers = {}) const;

    // The refusal for a signed-out user and the failure of an answer of the wrong shape.
    static const UserApiException& signedOut();
    static const UserApiException& badResponseShape();

    // The service's message when it is safe to show, else the generic text.
    static QString _safeApiMessage(const Json* message);

private:
    std::shared_ptr<HttpClient> client_;
    QString userId_;
};

// A copy of an object value; DataFormatException "缺少对象数据" for anything else.
Json objectJson(const Json& value);
// objectJson of every element of an array; DataFormatException "缺少列表数据" for anything else.
std::vector<Json> objectList(const Json& value);

qint64 dateTimeToEpochMillis(const QDateTime& time);
std::optional<qint64> nullableDateTimeToEpochMillis(const std::optional<QDateTime>& time);
// An epoch-ms count (number or text), or an ISO-8601 date-time with "T" or a blank.
QDateTime dateTimeFromEpochMillis(const Json& value);
std::optional<QDateTime> nullableDateTimeFromEpochMillis(const Json& value);

}  // namespace verdane
